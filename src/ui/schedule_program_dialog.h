#pragma once

// "Όλο το πρόγραμμα": the few choices that date a whole theory program at once — the first
// lesson date, the weekdays the school teaches and the first start of every day. It only
// gathers them; the apply action schedules (schedule_program) and says whether the dialog may
// close. Application-modal while open; it never blocks its caller.

#include "core/lesson_schedule.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace korvel::ui {

class SmartTimeEntry;

class ScheduleProgramDialog : public QDialog {
    Q_OBJECT
public:
    // Returns true when the request was applied; false keeps the dialog open as it is.
    using ApplyAction = std::function<bool(const ScheduleRequest& request)>;

    struct Defaults {
        QDate first_date;
        WeekdaySet weekdays = MONDAY_TO_FRIDAY;
        QString first_start; // as the user typed it last; may be empty
    };

    ScheduleProgramDialog(QWidget* parent, const Defaults& defaults, ApplyAction on_apply);

    QLineEdit* first_date_entry() const { return first_date_; }
    QCheckBox* weekday_box(int day_of_week) const; // 1 Monday ... 7 Sunday
    SmartTimeEntry* first_start_entry() const { return first_start_; }
    QPushButton* apply_button() const { return apply_; }

    // The request the fields give: an unreadable date is an invalid date and an unreadable
    // time a negative one, for the schedule to refuse in words.
    ScheduleRequest request() const;
    void apply();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void pick_first_date();

    ApplyAction on_apply_;
    QLineEdit* first_date_ = nullptr;
    QCheckBox* weekdays_[7] = {};
    SmartTimeEntry* first_start_ = nullptr;
    QPushButton* apply_ = nullptr;
};

} // namespace korvel::ui
