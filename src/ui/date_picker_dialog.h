#pragma once

// The date picker of a lesson row: a month of day buttons and the number of teaching hours
// (1-4) the chosen date goes onto. Application-modal while open; Esc or "Ακύρωση" closes it
// without a choice. It never blocks its caller: the choice arrives through the choice action.

#include <QDate>
#include <QDialog>

#include <functional>
#include <optional>

class QButtonGroup;
class QPushButton;

namespace korvel::ui {

class MonthCalendar;

class DatePickerDialog : public QDialog {
    Q_OBJECT
public:
    using ChoiceAction = std::function<void(const QString& date_text, int hours)>;

    // `start`: the month shown first (today's when none). `default_hours`: the preset choice,
    // clamped to 1-4.
    DatePickerDialog(QWidget* parent, std::optional<QDate> start, std::optional<int> default_hours,
                     ChoiceAction on_choice);

    int year() const;
    int month() const;
    int chosen_hours() const;
    void show_month(int year, int month);
    void choose_day(int day);

private:
    void choose(const QDate& date);

    ChoiceAction on_choice_;
    MonthCalendar* calendar_ = nullptr;
    QButtonGroup* hours_ = nullptr;
};

} // namespace korvel::ui
