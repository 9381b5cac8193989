#pragma once

// The one date picker of the lesson rows: a month of day buttons and, below it, how many
// teaching hours the chosen date is for. Application-modal while open; Esc closes it without a
// choice. It never blocks its caller: the choice arrives through the choice action.
//
// Its forms differ only in words and in the hours offered: a theory row's date goes onto 1-4
// consecutive rows, a practice lesson lasts 1-3 teaching hours, and a date alone (the first
// lesson date of a whole program) asks for no hours.

#include <QDate>
#include <QDialog>

#include <functional>
#include <optional>

class QButtonGroup;

namespace korvel::ui {

class MonthCalendar;

struct DatePickerForm {
    const char* object_name;
    const char* title;
    int max_hours;             // 0: a date alone, no hours choice
    const char* hours_title;   // the frame around the hours choice
    const char* hours_caption; // before the choices; null for none
    const char* note;          // under the choices, in grey
    bool mark_today;           // today's button reads "•" before its number
    bool cancel_button;        // "Ακύρωση" beside "Σήμερα"

    // A theory row: the date goes onto 1-4 consecutive rows.
    static const DatePickerForm& theory();
    // A practice lesson of 1-3 teaching hours. A practice date is chosen for the lesson, not
    // relative to today: today is not marked, and Esc is the only way out without a choice.
    static const DatePickerForm& practice();
    // A date alone.
    static const DatePickerForm& date_only();
};

class DatePickerDialog : public QDialog {
    Q_OBJECT
public:
    using ChoiceAction = std::function<void(const QString& date_text, int hours)>;

    // `start`: the month shown first (today's when none or invalid). `default_hours`: the
    // preset choice, clamped to the form's hours (1 when none).
    DatePickerDialog(QWidget* parent, const DatePickerForm& form, std::optional<QDate> start,
                     std::optional<int> default_hours, ChoiceAction on_choice);
    // The theory row's picker.
    DatePickerDialog(QWidget* parent, std::optional<QDate> start, std::optional<int> default_hours,
                     ChoiceAction on_choice);

    int year() const;
    int month() const;
    // The hours chosen, within the form's range (0 for a date alone).
    int chosen_hours() const;
    void show_month(int year, int month);
    void choose_day(int day);

private:
    void choose(const QDate& date);

    const DatePickerForm& form_;
    ChoiceAction on_choice_;
    MonthCalendar* calendar_ = nullptr;
    QButtonGroup* hours_ = nullptr;
};

} // namespace korvel::ui
