/*
 * Splits a program's rows into lesson days and gives each day a date and times. lesson_days makes
 * the runs of rows; schedule_program walks them in order with a cursor date that only moves
 * forward, and next_free_date searches from that cursor using the weekday set and the dates
 * already taken. The holiday test looks a date up in the list built for its year around
 * orthodox_easter. Input problems come back as Greek text in the result, beside the untouched
 * rows.
 */
#include "core/lesson_schedule.h"

#include "core/catalogue.h"
#include "core/date_time.h"
#include "core/text_trim.h"
#include "core/theory_rules.h"

#include <QCalendar>

#include <algorithm>
#include <utility>

namespace korvel {

namespace {

constexpr int MINUTES_PER_DAY = 24 * 60;
// Enough to cross any run of holidays and taken dates; a search that goes further has no
// date to give (a date beyond the calendar's range).
constexpr int MAX_SEARCH_DAYS = 3700;

// A run of rows [begin, end) that make one lesson day.
struct DayRows {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// A row past the end of the list and a negative number both count as 0, the mark of a row without
// a catalogue day.
int day_number(const std::vector<int>& catalogue_days, std::size_t index) {
    return index < catalogue_days.size() ? std::max(0, catalogue_days[index]) : 0;
}

// Rows of one catalogue day stay together, at most four to a day; rows without a day number
// are taken four at a time.
std::vector<DayRows> lesson_days(std::size_t row_count, const std::vector<int>& catalogue_days) {
    std::vector<DayRows> days;
    for (std::size_t begin = 0; begin < row_count;) {
        const int number = day_number(catalogue_days, begin);
        // Starting at begin + 1 gives each run at least one row, so the outer loop always
        // advances. Numbers 1, 1, 1, 1, 1, 2 give the runs [0, 4), [4, 5) and [5, 6): the fifth
        // row of day 1 opens a lesson day of its own.
        std::size_t end = begin + 1;
        while (end < row_count && end - begin < static_cast<std::size_t>(MAX_HOURS_PER_DAY) &&
               day_number(catalogue_days, end) == number) {
            ++end;
        }
        days.push_back({begin, end});
        begin = end;
    }
    return days;
}

// Whether a day of `hours` teaching hours starting at `first_start` ends before midnight under
// the day rule: the rule runs on the clock, and a day that wraps fails the export check.
bool day_fits(int hours, int first_start) {
    std::vector<TheoryLesson> day(static_cast<std::size_t>(hours));
    for (TheoryLesson& row : day) {
        row.date = "01/01/2001";
    }
    // front() needs at least one row; schedule_program turns away an empty program before it calls
    // this.
    day.front().start = format_time(first_start);
    auto_fill_day_times(day, 0);
    int previous_end = first_start;
    for (const TheoryLesson& row : day) {
        const auto start = parse_time(row.start);
        const auto end = parse_time(row.end);
        // A wrap past midnight shows as a time that goes backwards: a lesson from 23:30 to 00:15
        // reads as 1410 to 15 and fails.
        if (!start || !end || *start < previous_end || *end <= *start) {
            return false;
        }
        previous_end = *end;
    }
    return true;
}

std::string hours_text(int n) {
    return n == 1 ? "1 ώρα" : std::to_string(n) + " ώρες";
}

std::string dates_text(const std::vector<QDate>& dates) {
    std::string text;
    for (const QDate& date : dates) {
        if (!text.empty()) {
            text += ", ";
        }
        text += format_date(date);
    }
    return text;
}

std::optional<QDate> next_free_date(const QDate& from, WeekdaySet weekdays, const std::set<qint64>& taken,
                                    std::vector<QDate>* skipped_holidays) {
    if (!from.isValid() || (weekdays & ALL_WEEKDAYS) == 0) {
        return std::nullopt;
    }
    QDate date = from;
    for (int step = 0; step < MAX_SEARCH_DAYS && date.isValid(); ++step, date = date.addDays(1)) {
        // These tests come before the holiday test, so only holidays that fall on a teaching
        // weekday and an untaken date are recorded as skipped.
        if ((weekdays & weekday_bit(date.dayOfWeek())) == 0 || taken.contains(date.toJulianDay())) {
            continue;
        }
        if (is_greek_public_holiday(date)) {
            if (skipped_holidays != nullptr) {
                skipped_holidays->push_back(date);
            }
            continue;
        }
        return date;
    }
    return std::nullopt;
}

std::string status_text(const ScheduleResult& result, int first_start) {
    if (result.days == 0) {
        return "Όλες οι ημέρες του προγράμματος έχουν ήδη ημερομηνία· δεν άλλαξε καμία γραμμή.";
    }
    std::string text;
    if (result.days == 1) {
        text =
            "Προγραμματίστηκε 1 ημέρα (" + hours_text(result.rows_filled) + ") στις " + format_date(result.first_day);
    } else {
        text = "Προγραμματίστηκαν " + std::to_string(result.days) + " ημέρες (" + hours_text(result.rows_filled) +
               ") από " + format_date(result.first_day) + " έως " + format_date(result.last_day);
    }
    text += ", με πρώτη ώρα " + format_time(first_start) + ".";
    if (result.rows_kept > 0) {
        text += result.rows_kept == 1
                    ? " Έμεινε ως είχε 1 γραμμή με ημερομηνία."
                    : " Έμειναν ως είχαν " + std::to_string(result.rows_kept) + " γραμμές με ημερομηνία.";
    }
    if (!result.skipped_holidays.empty()) {
        text += result.skipped_holidays.size() == 1 ? " Παραλείφθηκε η αργία " : " Παραλείφθηκαν οι αργίες ";
        text += dates_text(result.skipped_holidays) + ".";
    }
    return text;
}

} // namespace

QDate orthodox_easter(int year) {
    // Meeus's algorithm gives the date in the Julian calendar, which the Orthodox Church keeps
    // for Easter; Qt turns it into the civil date.
    const int a = year % 4;
    const int b = year % 7;
    const int c = year % 19;
    const int d = (19 * c + 15) % 30;
    // For a positive year d is at most 29, so adding 34 keeps the dividend above zero and e within
    // 0 to 6.
    const int e = (2 * a + 4 * b - d + 34) % 7;
    // For 2024 d is 25 and e is 6; the sum 145 gives month 4 and day 22, and 22 April in the
    // Julian calendar is 5 May in the civil one.
    const int month = (d + e + 114) / 31;
    const int day = (d + e + 114) % 31 + 1;
    return QDate(year, month, day, QCalendar(QCalendar::System::Julian));
}

std::vector<QDate> greek_public_holidays(int year) {
    std::vector<QDate> days = {
        QDate(year, 1, 1),  QDate(year, 1, 6),   QDate(year, 3, 25),  QDate(year, 5, 1),
        QDate(year, 8, 15), QDate(year, 10, 28), QDate(year, 12, 25), QDate(year, 12, 26),
    };
    const QDate easter = orthodox_easter(year);
    for (const int offset : {-48, -2, 0, 1, 50}) { // Clean Monday, Good Friday, Easter, Easter Monday, Whit Monday
        days.push_back(easter.addDays(offset));
    }
    // The binary search in is_greek_public_holiday needs this order. A movable holiday can fall on
    // a fixed one, as Easter Monday did on 1 May 2000, and is then listed once.
    std::sort(days.begin(), days.end());
    days.erase(std::unique(days.begin(), days.end()), days.end());
    return days;
}

bool is_greek_public_holiday(const QDate& date) {
    if (!date.isValid()) {
        return false;
    }
    const std::vector<QDate> days = greek_public_holidays(date.year());
    return std::binary_search(days.begin(), days.end(), date);
}

std::optional<QDate> next_lesson_date(const QDate& from, WeekdaySet weekdays, const std::set<qint64>& taken) {
    return next_free_date(from, weekdays, taken, nullptr);
}

// Uses the same split as the scheduler, so the four-row limit counts here too: with five rows of
// day 1, index 1 gives 3 and index 4 gives 1.
std::optional<int> catalogue_day_hours(const std::vector<int>& catalogue_days, std::size_t index) {
    if (day_number(catalogue_days, index) == 0) {
        return std::nullopt;
    }
    for (const DayRows& day : lesson_days(catalogue_days.size(), catalogue_days)) {
        if (index >= day.begin && index < day.end) {
            return static_cast<int>(day.end - index);
        }
    }
    return std::nullopt;
}

ScheduleResult schedule_program(const std::vector<TheoryLesson>& rows, const std::vector<int>& catalogue_days,
                                std::string_view category, const ScheduleRequest& request) {
    ScheduleResult result;
    // Copied before any check, so that each early return hands back the rows unchanged.
    result.rows = rows;
    const std::vector<DayRows> days = lesson_days(rows.size(), catalogue_days);
    if (rows.empty()) {
        result.error = "Το πρόγραμμα δεν έχει γραμμές μαθημάτων. Επιλέξτε πρώτα είδος εκπαίδευσης.";
        return result;
    }
    if (!request.first_date.isValid()) {
        result.error = "Η ημερομηνία του πρώτου μαθήματος δεν είναι έγκυρη. Γράψτε την ως ΗΗ/ΜΜ/ΕΕΕΕ.";
        return result;
    }
    if ((request.weekdays & ALL_WEEKDAYS) == 0) {
        result.error = "Επιλέξτε τουλάχιστον μία ημέρα της εβδομάδας για τα μαθήματα.";
        return result;
    }
    std::size_t longest = 0;
    // All days begin at the same time, so if the longest one fits before midnight the shorter ones
    // do too.
    for (const DayRows& day : days) {
        longest = std::max(longest, day.end - day.begin);
    }
    if (request.first_start < 0 || request.first_start >= MINUTES_PER_DAY) {
        result.error = "Γράψτε την πρώτη ώρα κάθε ημέρας ως ΩΩ:ΛΛ, π.χ. 0800.";
        return result;
    }
    if (!day_fits(static_cast<int>(longest), request.first_start)) {
        result.error = "Με πρώτη ώρα " + format_time(request.first_start) +
                       " οι ώρες μιας ημέρας δεν τελειώνουν πριν από τα μεσάνυχτα. Επιλέξτε νωρίτερη ώρα.";
        return result;
    }

    std::vector<TheoryLesson>& out = result.rows;
    std::vector<bool> kept(days.size(), false);
    std::set<qint64> taken; // dates other days of the program hold
    // Held dates are gathered before any day is dated, so an early undated day cannot take the
    // date of a later kept one. A date that does not read still keeps its day but reserves nothing
    // in taken.
    if (!request.replace_dated) {
        for (std::size_t k = 0; k < days.size(); ++k) {
            for (std::size_t i = days[k].begin; i < days[k].end; ++i) {
                if (is_blank(rows[i].date)) {
                    continue;
                }
                kept[k] = true;
                ++result.rows_kept;
                if (const auto date = parse_date(rows[i].date)) {
                    taken.insert(date->toJulianDay());
                }
            }
        }
    }

    QDate cursor = request.first_date;
    for (std::size_t k = 0; k < days.size(); ++k) {
        const DayRows& day = days[k];
        if (kept[k]) {
            // The days after a kept day come after it, so the catalogue's order of days holds.
            for (std::size_t i = day.begin; i < day.end; ++i) {
                // The cursor never moves back: a kept day dated before it leaves it where it is.
                if (const auto date = parse_date(rows[i].date); date && *date >= cursor) {
                    cursor = date->addDays(1);
                }
            }
            continue;
        }
        // With Monday to Friday and a first date of Thursday 2 May 2024, the second day lands on
        // Tuesday 7 May. Good Friday and Easter Monday are recorded as skipped; Easter Sunday is
        // not, since Sunday already fails the weekday test.
        const auto date = next_free_date(cursor, request.weekdays, taken, &result.skipped_holidays);
        if (!date) {
            // Starting from a fresh result drops the counts and dates gathered so far, so a
            // failure leaves no half-filled program.
            result = ScheduleResult{};
            result.rows = rows;
            result.error = "Δεν βρέθηκε διαθέσιμη ημερομηνία για όλες τις ημέρες του προγράμματος.";
            return result;
        }
        const std::string text = format_date(*date);
        for (std::size_t i = day.begin; i < day.end; ++i) {
            out[i].date = text;
        }
        out[day.begin].start = format_time(request.first_start);
        auto_fill_day_times(out, day.begin);
        for (std::size_t i = day.begin; i < day.end; ++i) {
            const TheoryLesson& before = rows[i];
            // Compared with the trimmed old texts, so stray blanks alone do not count as a change.
            // Only replace_dated can lead here with a dated row, because otherwise its whole day
            // was kept.
            if (!is_blank(before.date) &&
                (trim_view(before.date) != out[i].date || trim_view(before.start) != out[i].start ||
                 trim_view(before.end) != out[i].end)) {
                result.changes_dated_rows = true;
            }
        }
        taken.insert(date->toJulianDay());
        cursor = date->addDays(1);
        if (result.days == 0) {
            result.first_day = *date;
        }
        result.last_day = *date;
        ++result.days;
        result.rows_filled += static_cast<int>(day.end - day.begin);
    }
    // Runs after the loop because the numbering goes by date and needs the final dates of all
    // rows, kept ones included.
    recalculate_kinds_by_date(category, out);
    result.status = status_text(result, request.first_start);
    return result;
}

} // namespace korvel
