#pragma once

// The date picker of a practice row: a month of day buttons and the length of the lesson in
// teaching hours (1-3). Application-modal while open; Escape or closing the window leaves the
// row as it was. It has no cancel button and does not mark today: a practice date is chosen
// for the lesson, not relative to today. The choice arrives through the choice action.

#include <QDate>
#include <QDialog>

#include <functional>

class QButtonGroup;

namespace korvel::ui {

class MonthCalendar;

class PracticeDatePickerDialog : public QDialog {
    Q_OBJECT
public:
    using ChoiceAction = std::function<void(const QString& date_text, int hours)>;

    // `start`: a day of the month shown first. `hours`: the preset length, clamped to 1-3.
    PracticeDatePickerDialog(QWidget* parent, const QDate& start, int hours, ChoiceAction on_choice);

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
