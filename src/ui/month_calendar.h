#pragma once

// The month of day buttons that both date pickers show: a title with the month's Greek name,
// arrows to the previous and next month (across years), and weeks that begin on Monday.

#include <QDate>
#include <QWidget>

#include <functional>

class QGridLayout;
class QLabel;

namespace korvel::ui {

class MonthCalendar : public QWidget {
    Q_OBJECT
public:
    using DayAction = std::function<void(const QDate& date)>;

    // `mark_today`: today's button reads "•" before its number.
    MonthCalendar(QWidget* parent, bool mark_today, DayAction on_day);

    int year() const { return shown_.year(); }
    int month() const { return shown_.month(); }
    void show_month(int year, int month);
    void choose_day(int day);

    static QString month_name(int month);

private:
    void rebuild_days();

    bool mark_today_;
    DayAction on_day_;
    QDate shown_; // first day of the month shown
    QLabel* title_ = nullptr;
    QGridLayout* days_ = nullptr;
};

} // namespace korvel::ui
