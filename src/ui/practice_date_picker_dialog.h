#pragma once

// The date picker of a practice row: a month of day buttons and the length of the lesson in
// teaching hours (1-3). Application-modal while open; Escape or closing the window leaves the
// row as it was. It has no cancel button and does not mark today: a practice date is chosen
// for the lesson, not relative to today. The choice arrives through the choice action.

#include <QDate>
#include <QDialog>

#include <functional>

class QButtonGroup;
class QGridLayout;
class QLabel;

namespace korvel::ui {

class PracticeDatePickerDialog : public QDialog {
    Q_OBJECT
public:
    using ChoiceAction = std::function<void(const QString& date_text, int hours)>;

    // `start`: a day of the month shown first. `hours`: the preset length, clamped to 1-3.
    PracticeDatePickerDialog(QWidget* parent, const QDate& start, int hours, ChoiceAction on_choice);

    int year() const { return shown_.year(); }
    int month() const { return shown_.month(); }
    int chosen_hours() const;
    void show_month(int year, int month);
    void choose_day(int day);

private:
    void rebuild_days();
    void choose(const QDate& date);

    ChoiceAction on_choice_;
    QDate shown_;
    QLabel* title_ = nullptr;
    QGridLayout* days_ = nullptr;
    QButtonGroup* hours_ = nullptr;
};

} // namespace korvel::ui
