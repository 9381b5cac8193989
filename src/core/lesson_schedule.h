#pragma once

// Dating a whole theory program at once: its catalogue days, one after another, on the weekdays
// the school teaches, skipping Greek public holidays, each day's times filled from one first
// start by the day rule. Dates in, rows out: the windows only ask and show.

#include "core/records.h"

#include <QDate>

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace korvel {

// Orthodox Easter Sunday of `year`, as a date of the civil (Gregorian) calendar.
QDate orthodox_easter(int year);

// The public holidays of Greece: New Year, Epiphany, 25 March, 1 May, the Dormition (15 August),
// 28 October, Christmas and the day after, and those that move with Orthodox Easter: Clean
// Monday, Good Friday, Easter Sunday and Monday, and Whit Monday.
bool is_greek_public_holiday(const QDate& date);
std::vector<QDate> greek_public_holidays(int year); // in calendar order

// A set of weekdays: bit (d - 1) stands for Qt's day of the week d (1 Monday ... 7 Sunday).
using WeekdaySet = unsigned;
constexpr WeekdaySet weekday_bit(int day_of_week) {
    return 1u << (day_of_week - 1);
}
inline constexpr WeekdaySet MONDAY_TO_FRIDAY = 0b0011111;
inline constexpr WeekdaySet ALL_WEEKDAYS = 0b1111111;

// The first date on or after `from` that falls on one of `weekdays`, is no public holiday and is
// not in `taken` (Julian day numbers). None when `weekdays` is empty or `from` is invalid.
std::optional<QDate> next_lesson_date(const QDate& from, WeekdaySet weekdays, const std::set<qint64>& taken = {});

// The preset hours of the date picker for a row from the rows' catalogue days (one number per
// row, as LessonRow::catalogue_day): the rows left in the row's catalogue day from it on, so a
// row that begins a day gets the whole day. None when the row has no known day (a day number
// of 0 or a list that does not reach it), where the picker's own default applies.
std::optional<int> catalogue_day_hours(const std::vector<int>& catalogue_days, std::size_t index);

struct ScheduleRequest {
    QDate first_date;
    WeekdaySet weekdays = MONDAY_TO_FRIDAY;
    int first_start = 8 * 60; // minutes after midnight; outside 0-1439: no time was given
    // Rows that hold a date get new dates too. Without it a catalogue day that holds any date
    // (even one that does not read) is left exactly as it is, and the days after it come after
    // it.
    bool replace_dated = false;
};

struct ScheduleResult {
    std::vector<TheoryLesson> rows; // the program's rows, dated and timed; unchanged on an error
    std::string error;              // why nothing was scheduled, in Greek; empty on success
    std::string status;             // what was filled, for the status line
    int days = 0;                   // lesson days given a date
    int rows_filled = 0;            // rows given a date and times
    int rows_kept = 0;              // rows that held a date and were left as they were
    QDate first_day;                // the first and last day given a date (invalid when none)
    QDate last_day;
    std::vector<QDate> skipped_holidays; // holidays on a teaching weekday that the days went around
    // A row that held a date gets another date or other times: the window asks before applying.
    bool changes_dated_rows = false;
};

// Dates the rows of a program day by day. `catalogue_days` gives each row's catalogue day (as
// LessonRow::catalogue_day); rows of one day stay together, at most four to a day, and rows
// without a day number are taken four at a time. Each day gets the next free lesson date (on
// or after the first date and after the day before it; no date another row of the program
// holds), its first row the first start, and the rest of its times from the day rule
// (auto_fill_day_times). Kinds are then renumbered by date for `category`. Instructors are
// left alone.
ScheduleResult schedule_program(const std::vector<TheoryLesson>& rows, const std::vector<int>& catalogue_days,
                                std::string_view category, const ScheduleRequest& request);

} // namespace korvel
