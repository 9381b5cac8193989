/*
 * Checks how an undated theory program gets its dates and times. The holiday tests come first,
 * because the choice of the next lesson date rests on them, and schedule_program then applies that
 * choice day by day. Rows and day numbers travel as two parallel lists: the helpers build them
 * together, and every day's rows stand next to each other. The scheduler returns its rows in the
 * result, so a test can schedule the same input several times and compare. Finished programs also
 * go through the project validation, which ties the scheduler to the rules for declaring a
 * program.
 */
#include "core/date_time.h"
#include "core/lesson_schedule.h"
#include "core/theory_rules.h"

#include <gtest/gtest.h>

using namespace korvel;

namespace {

const std::string B = "ΕΡΑΣΙΤΕΧΝΙΚΗ Β";
// The days begin at rows 0, 4, 8, 12, 15 and 18. The tests below use these positions directly, so
// a change of sizes here means changing their indexes and totals too.
const std::vector<int> B_DAYS = {4, 4, 4, 3, 3, 3}; // 21 units over 6 days, as the shipped catalogue has them

// The result is dereferenced without a check, so the text must be a valid DD/MM/YYYY date. An
// invalid date for a test has to be set on the request directly.
QDate d(const char* text) {
    return *parse_date(text);
}

// Undated rows of a program whose catalogue days have these sizes, each row with the kind of
// its day; `days` receives the day number of every row.
std::vector<TheoryLesson> undated_rows(const std::vector<int>& sizes, std::vector<int>& days) {
    std::vector<TheoryLesson> rows;
    // Cleared so that a list used before cannot put the day numbers out of step with the rows.
    days.clear();
    for (std::size_t k = 0; k < sizes.size(); ++k) {
        for (int i = 0; i < sizes[k]; ++i) {
            TheoryLesson row;
            // Kinds and day numbers both count from 1: with B_DAYS, row 12 is the first of day 4
            // and gets "ΚΟΚ 4". Date, start and end are not set, which is what makes the row
            // undated.
            row.kind = "ΚΟΚ " + std::to_string(k + 1);
            row.hours = "1";
            row.instructor = "12 / Ιωάννου Ιωάννης / ΙΚΑ";
            rows.push_back(row);
            days.push_back(static_cast<int>(k) + 1);
        }
    }
    return rows;
}

// The date of the first row of each lesson day.
std::vector<std::string> day_dates(const std::vector<TheoryLesson>& rows, const std::vector<int>& days) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // A day begins where the number differs from the row before, so `days` must be at least as
        // long as `rows`. Only the first row speaks for its day; a day dated in part shows just
        // that row's date.
        if (i == 0 || days[i] != days[i - 1]) {
            out.push_back(rows[i].date);
        }
    }
    return out;
}

// The range leaves out `end`: rows 12 to 15 are the three rows of day 4. Rows without times would
// give "-".
std::vector<std::string> times_of(const std::vector<TheoryLesson>& rows, std::size_t begin, std::size_t end) {
    std::vector<std::string> out;
    for (std::size_t i = begin; i < end; ++i) {
        out.push_back(rows[i].start + "-" + rows[i].end);
    }
    return out;
}

// The theory check of a project that holds only these rows, for a candidate whose DEE was made
// on 01/01/2024; empty when the scheduled program could be declared as it is.
std::vector<std::string> check(const std::vector<TheoryLesson>& rows) {
    Project project;
    project.student.last_name = "Νικολάου";
    project.student.first_name = "Μαρία";
    // Earlier than every lesson date the tests pass in, which all fall in 2025 or January 2026.
    project.student.created_at = "01/01/2024 10:00:00";
    project.theory_programs.push_back(TheoryProgram::make("111/2025", "B", "", B, "", true, rows));
    return validate_project(project);
}

// The start is in minutes after midnight, so 8 * 60 is 08:00. `replace_dated` is left at its
// default, and the tests that keep dated rows rely on that default being off.
ScheduleRequest request(const char* first_date, WeekdaySet weekdays = MONDAY_TO_FRIDAY, int first_start = 8 * 60) {
    ScheduleRequest r;
    r.first_date = d(first_date);
    r.weekdays = weekdays;
    r.first_start = first_start;
    return r;
}

} // namespace

// The expected dates are in the Gregorian calendar, although Orthodox Easter is reckoned by the
// Julian one. The movable holidays of the next test are counted from this Sunday.
TEST(GreekHolidays, OrthodoxEasterOfKnownYears) {
    EXPECT_EQ(orthodox_easter(2000), QDate(2000, 4, 30));
    EXPECT_EQ(orthodox_easter(2021), QDate(2021, 5, 2));
    EXPECT_EQ(orthodox_easter(2024), QDate(2024, 5, 5));
    EXPECT_EQ(orthodox_easter(2025), QDate(2025, 4, 20)); // the same Sunday as the Western Easter
    EXPECT_EQ(orthodox_easter(2026), QDate(2026, 4, 12));
    EXPECT_EQ(orthodox_easter(2027), QDate(2027, 5, 2));
}

// Four entries move with Easter: in 2025 it falls on 20 April, so Clean Monday is 48 days earlier
// (3 March), Good Friday 2 days earlier, Easter Monday the day after and Whit Monday 50 days later
// (9 June). The list is compared unsorted, so the function itself must return the days in date
// order.
TEST(GreekHolidays, FixedAndMovableDaysOfAYear) {
    std::vector<std::string> shown;
    for (const QDate& day : greek_public_holidays(2025)) {
        shown.push_back(format_date(day));
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"01/01/2025", "06/01/2025", "03/03/2025", "25/03/2025", "18/04/2025",
                                               "20/04/2025", "21/04/2025", "01/05/2025", "09/06/2025", "15/08/2025",
                                               "28/10/2025", "25/12/2025", "26/12/2025"}));
    EXPECT_TRUE(is_greek_public_holiday(QDate(2026, 2, 23)));  // Clean Monday 2026
    EXPECT_TRUE(is_greek_public_holiday(QDate(2026, 6, 1)));   // Whit Monday 2026
    EXPECT_FALSE(is_greek_public_holiday(QDate(2026, 4, 11))); // Holy Saturday is a working day
    // A null date is answered with false, so callers may ask before they have checked the date.
    EXPECT_FALSE(is_greek_public_holiday(QDate()));
}

// The search includes the date it starts from: 24/03/2025 is a free Monday and comes back
// unchanged, while the holiday on the 25th moves on to the 26th. Taken dates are passed as Julian
// day numbers, not as QDate.
TEST(GreekHolidays, NextLessonDateSkipsOtherWeekdaysHolidaysAndTakenDates) {
    EXPECT_EQ(next_lesson_date(d("24/03/2025"), MONDAY_TO_FRIDAY), d("24/03/2025"));
    EXPECT_EQ(next_lesson_date(d("25/03/2025"), MONDAY_TO_FRIDAY), d("26/03/2025"));
    EXPECT_EQ(next_lesson_date(d("17/05/2025"), MONDAY_TO_FRIDAY), d("19/05/2025")); // Saturday
    EXPECT_EQ(next_lesson_date(d("19/05/2025"), MONDAY_TO_FRIDAY, {d("19/05/2025").toJulianDay()}), d("20/05/2025"));
    EXPECT_EQ(next_lesson_date(d("19/05/2025"), weekday_bit(Qt::Saturday)), d("24/05/2025"));
    // With no weekday chosen no date can ever match, so the answer is empty instead of an endless
    // search.
    EXPECT_EQ(next_lesson_date(d("19/05/2025"), 0), std::nullopt);
}

// The count runs from the given row to the end of its day: from row 2, rows 2 and 3 are left of
// day 1, which gives 2. A row past the end has no answer.
TEST(CatalogueDays, PickerPresetIsWhatIsLeftOfTheRowsDay) {
    const std::vector<int> days = {1, 1, 1, 1, 2, 2, 2, 2, 3, 3};
    EXPECT_EQ(catalogue_day_hours(days, 0), 4);
    EXPECT_EQ(catalogue_day_hours(days, 4), 4);
    EXPECT_EQ(catalogue_day_hours(days, 8), 2);
    EXPECT_EQ(catalogue_day_hours(days, 2), 2); // inside a day: the rows left of it
    EXPECT_EQ(catalogue_day_hours(days, 9), 1);
    EXPECT_EQ(catalogue_day_hours(days, 10), std::nullopt);
    // Day number 0 stands for a row without a catalogue day, so there is nothing to preset.
    EXPECT_EQ(catalogue_day_hours({0, 0, 0}, 0), std::nullopt);
    EXPECT_EQ(catalogue_day_hours({1, 1, 1, 1, 1, 1}, 0), 4); // never more than a day can hold
}

// Every day of an undated program, from a first date on the chosen weekdays.
TEST(ScheduleProgram, DatesEveryDayOnTheNextFreeWeekday) {
    struct Case {
        const char* name;
        const char* first_date;
        WeekdaySet weekdays;
        // One date for each of the six lesson days, followed by the holidays that were passed over
        // on the way.
        std::vector<std::string> dates;
        std::vector<std::string> skipped;
    };
    // A set of weekdays is a bit mask, so days are combined with | and 0 is the empty set.
    const WeekdaySet TUE_THU = weekday_bit(Qt::Tuesday) | weekday_bit(Qt::Thursday);
    const WeekdaySet MON_SAT = MONDAY_TO_FRIDAY | weekday_bit(Qt::Saturday);
    // Only holidays on a chosen weekday count as skipped. In the Easter case Good Friday and
    // Easter Monday are listed, but Easter Sunday, 20/04/2025, is not, because Sundays were never
    // asked for.
    const std::vector<Case> cases = {
        {"a holiday inside the range",
         "24/03/2025",
         MONDAY_TO_FRIDAY,
         {"24/03/2025", "26/03/2025", "27/03/2025", "28/03/2025", "31/03/2025", "01/04/2025"},
         {"25/03/2025"}},
        {"a week boundary",
         "15/05/2025",
         MONDAY_TO_FRIDAY,
         {"15/05/2025", "16/05/2025", "19/05/2025", "20/05/2025", "21/05/2025", "22/05/2025"},
         {}},
        {"Easter week",
         "17/04/2025",
         MONDAY_TO_FRIDAY,
         {"17/04/2025", "22/04/2025", "23/04/2025", "24/04/2025", "25/04/2025", "28/04/2025"},
         {"18/04/2025", "21/04/2025"}},
        {"a first date on a Sunday",
         "18/05/2025",
         MONDAY_TO_FRIDAY,
         {"19/05/2025", "20/05/2025", "21/05/2025", "22/05/2025", "23/05/2025", "26/05/2025"},
         {}},
        {"two weekdays only",
         "12/05/2025",
         TUE_THU,
         {"13/05/2025", "15/05/2025", "20/05/2025", "22/05/2025", "27/05/2025", "29/05/2025"},
         {}},
        {"Saturdays too",
         "16/05/2025",
         MON_SAT,
         {"16/05/2025", "17/05/2025", "19/05/2025", "20/05/2025", "21/05/2025", "22/05/2025"},
         {}},
        {"a year boundary",
         "31/12/2025",
         MONDAY_TO_FRIDAY,
         {"31/12/2025", "02/01/2026", "05/01/2026", "07/01/2026", "08/01/2026", "09/01/2026"},
         {"01/01/2026", "06/01/2026"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> days;
        const std::vector<TheoryLesson> rows = undated_rows(B_DAYS, days);
        const ScheduleResult result = schedule_program(rows, days, B, request(c.first_date, c.weekdays));
        // Stops here on a refusal, since the checks below would only repeat the same failure.
        ASSERT_EQ(result.error, "");
        EXPECT_EQ(day_dates(result.rows, days), c.dates);
        std::vector<std::string> skipped;
        for (const QDate& day : result.skipped_holidays) {
            skipped.push_back(format_date(day));
        }
        EXPECT_EQ(skipped, c.skipped);
        EXPECT_EQ(result.days, 6);
        EXPECT_EQ(result.rows_filled, 21);
        EXPECT_FALSE(result.changes_dated_rows);
        EXPECT_EQ(check(result.rows), std::vector<std::string>{}); // ready to declare
    }
}

TEST(ScheduleProgram, EachDayGetsItsTimesFromTheFirstStartAndItsKind) {
    std::vector<int> days;
    const std::vector<TheoryLesson> rows = undated_rows(B_DAYS, days);
    const ScheduleResult result = schedule_program(rows, days, B, request("15/05/2025", MONDAY_TO_FRIDAY, 17 * 60));
    // Units last 45 minutes, with a break of 15 minutes after the second one: 18:30 is followed by
    // 18:45. Every day starts again at the first start, so the three rows of day 4 also begin at
    // 17:00.
    EXPECT_EQ(times_of(result.rows, 0, 4),
              (std::vector<std::string>{"17:00-17:45", "17:45-18:30", "18:45-19:30", "19:30-20:15"}));
    EXPECT_EQ(times_of(result.rows, 12, 15), (std::vector<std::string>{"17:00-17:45", "17:45-18:30", "18:45-19:30"}));
    EXPECT_EQ(result.rows[20].kind, "ΚΟΚ 6");
    EXPECT_EQ(result.rows[20].instructor, "12 / Ιωάννου Ιωάννης / ΙΚΑ"); // instructors are left alone
    EXPECT_EQ(result.status, "Προγραμματίστηκαν 6 ημέρες (21 ώρες) από 15/05/2025 έως 22/05/2025, με πρώτη ώρα "
                             "17:00.");

    // A skipped holiday is added to the status, so the user can see why the dates have a gap.
    const ScheduleResult holiday = schedule_program(rows, days, B, request("24/03/2025"));
    EXPECT_EQ(holiday.status, "Προγραμματίστηκαν 6 ημέρες (21 ώρες) από 24/03/2025 έως 01/04/2025, με πρώτη ώρα "
                              "08:00. Παραλείφθηκε η αργία 25/03/2025.");
}

// A program dated in part by hand, with 50-minute units on its first two days and its fifth day
// already set: the dated days stay exactly as typed, the others go around them in order.
TEST(ScheduleProgram, HalfFilledProgramKeepsItsDatedDaysUnlessReplaced) {
    std::vector<int> days;
    std::vector<TheoryLesson> rows = undated_rows(B_DAYS, days);
    // Units of 50 minutes differ from the scheduler's own 45, so a dated row that was rewritten by
    // mistake shows up in its times even where its date stays the same.
    const char* fifty[][2] = {{"08:00", "08:50"}, {"08:50", "09:40"}, {"09:55", "10:45"}, {"10:45", "11:35"}};
    // Rows 0 to 3 are day 1 and rows 4 to 7 day 2; i % 4 starts the table of times again for the
    // second day.
    for (int i = 0; i < 8; ++i) {
        rows[i].date = i < 4 ? "12/05/2025" : "13/05/2025";
        rows[i].start = fifty[i % 4][0];
        rows[i].end = fifty[i % 4][1];
    }
    for (int i = 15; i < 18; ++i) { // day 5
        rows[i].date = "16/05/2025";
        rows[i].start = fifty[i - 15][0];
        rows[i].end = fifty[i - 15][1];
    }
    const std::vector<TheoryLesson> before = rows;

    // Days 3, 4 and 6 are open. The 12th, 13th and 16th are taken by dated days, so day 3 gets the
    // 14th, day 4 the 15th, and day 6 passes the 16th and the weekend to land on the 19th.
    const ScheduleResult kept = schedule_program(rows, days, B, request("12/05/2025"));
    ASSERT_EQ(kept.error, "");
    EXPECT_EQ(day_dates(kept.rows, days), (std::vector<std::string>{"12/05/2025", "13/05/2025", "14/05/2025",
                                                                    "15/05/2025", "16/05/2025", "19/05/2025"}));
    for (int i : {0, 3, 7, 15, 17}) {
        EXPECT_EQ(kept.rows[i].start, before[i].start) << i;
        EXPECT_EQ(kept.rows[i].end, before[i].end) << i;
    }
    EXPECT_EQ(times_of(kept.rows, 8, 12),
              (std::vector<std::string>{"08:00-08:45", "08:45-09:30", "09:45-10:30", "10:30-11:15"}));
    EXPECT_EQ(kept.days, 3);
    // The open days have 4 + 3 + 3 = 10 rows, and the dated ones 4 + 4 + 3 = 11. Together they
    // make up the 21 rows of the program.
    EXPECT_EQ(kept.rows_filled, 10);
    EXPECT_EQ(kept.rows_kept, 11);
    EXPECT_FALSE(kept.changes_dated_rows);
    EXPECT_EQ(check(kept.rows), std::vector<std::string>{});
    EXPECT_EQ(kept.status, "Προγραμματίστηκαν 3 ημέρες (10 ώρες) από 14/05/2025 έως 19/05/2025, με πρώτη ώρα "
                           "08:00. Έμειναν ως είχαν 11 γραμμές με ημερομηνία.");

    // A first date after the dated days: the undated days still follow them.
    const ScheduleResult later = schedule_program(rows, days, B, request("20/05/2025"));
    // Day 5 keeps 16/05/2025 although days 3 and 4 now come after it, so the result is not in date
    // order. A dated day is never moved to restore the order.
    EXPECT_EQ(day_dates(later.rows, days), (std::vector<std::string>{"12/05/2025", "13/05/2025", "20/05/2025",
                                                                     "21/05/2025", "16/05/2025", "22/05/2025"}));

    // Replacing: every day from the first date, 45-minute units, and the window must ask first.
    ScheduleRequest replace = request("12/05/2025");
    replace.replace_dated = true;
    const ScheduleResult replaced = schedule_program(rows, days, B, replace);
    // The dated days get the very dates they had, but their units shrink from 50 to 45 minutes. A
    // change of times alone is enough to set this flag.
    EXPECT_TRUE(replaced.changes_dated_rows);
    EXPECT_EQ(replaced.rows_kept, 0);
    EXPECT_EQ(day_dates(replaced.rows, days), (std::vector<std::string>{"12/05/2025", "13/05/2025", "14/05/2025",
                                                                        "15/05/2025", "16/05/2025", "19/05/2025"}));
    EXPECT_EQ(times_of(replaced.rows, 0, 2), (std::vector<std::string>{"08:00-08:45", "08:45-09:30"}));

    // The same days and times again change no dated row: no question is needed.
    ScheduleRequest again = replace;
    // The input is now the scheduler's own output, so replacing writes the same values back. The
    // flag compares contents and does not merely repeat that replacing was asked for.
    const ScheduleResult same = schedule_program(replaced.rows, days, B, again);
    EXPECT_FALSE(same.changes_dated_rows);
}

TEST(ScheduleProgram, DayWithSomeRowsDatedIsLeftAlone) {
    std::vector<int> days;
    std::vector<TheoryLesson> rows = undated_rows(B_DAYS, days);
    rows[0].date = "12/05/2025";
    rows[1].date = "1/13/2025"; // no date, but typed: it is not overwritten either
    // One row with text in its date is enough to close the whole day: row 2 stays blank rather
    // than being completed. 12/05/2025 still counts as taken, so day 2 starts on the 13th.
    const ScheduleResult result = schedule_program(rows, days, B, request("12/05/2025"));
    EXPECT_EQ(result.rows[0].date, "12/05/2025");
    EXPECT_EQ(result.rows[1].date, "1/13/2025");
    EXPECT_EQ(result.rows[2].date, "");
    EXPECT_EQ(result.rows[4].date, "13/05/2025");
    // Only the two rows with text in the date are counted, not the two blank rows of the same day.
    EXPECT_EQ(result.rows_kept, 2);
    EXPECT_EQ(result.days, 5);

    std::vector<TheoryLesson> full = schedule_program(rows, days, B, request("12/05/2025")).rows;
    for (TheoryLesson& row : full) {
        // Fills just the two blank rows left in day 1, so that no day is open any more. The
        // unreadable date in row 1 stays and still counts as filled in.
        row.date = row.date.empty() ? "12/05/2025" : row.date;
    }
    const ScheduleResult nothing = schedule_program(full, days, B, request("12/05/2025"));
    EXPECT_EQ(nothing.days, 0);
    EXPECT_EQ(nothing.rows, full);
    EXPECT_EQ(nothing.status, "Όλες οι ημέρες του προγράμματος έχουν ήδη ημερομηνία· δεν άλλαξε καμία γραμμή.");
}

TEST(ScheduleProgram, RowsWithoutDayNumbersGoFourToADay) {
    std::vector<int> ignored;
    const std::vector<TheoryLesson> rows = undated_rows({10}, ignored);
    // With no day numbers the ten rows are split 4, 4 and 2, which takes three dates. The list
    // given to day_dates spells out that split, because the scheduler received none.
    const ScheduleResult result = schedule_program(rows, {}, "ΑΛΛΟ", request("12/05/2025"));
    EXPECT_EQ(day_dates(result.rows, {1, 1, 1, 1, 2, 2, 2, 2, 3, 3}),
              (std::vector<std::string>{"12/05/2025", "13/05/2025", "14/05/2025"}));
    EXPECT_EQ(result.rows[9].kind, "ΚΟΚ 1"); // a category without day kinds keeps its kinds
}

TEST(ScheduleProgram, RefusesWhatCannotBeScheduledAndChangesNothing) {
    std::vector<int> days;
    const std::vector<TheoryLesson> rows = undated_rows(B_DAYS, days);
    struct Case {
        ScheduleRequest request;
        std::string error;
    };
    ScheduleRequest no_date = request("12/05/2025");
    // Cleared after the call because request() can only build a request from a valid date.
    no_date.first_date = QDate();
    // A full day needs four units of 45 minutes and one break of 15, which is 195 minutes. From
    // 20:45 it would end at exactly 24:00, which is refused; from 20:44 it ends at 23:59, which is
    // accepted.
    const std::vector<Case> cases = {
        {no_date, "Η ημερομηνία του πρώτου μαθήματος δεν είναι έγκυρη. Γράψτε την ως ΗΗ/ΜΜ/ΕΕΕΕ."},
        {request("12/05/2025", 0), "Επιλέξτε τουλάχιστον μία ημέρα της εβδομάδας για τα μαθήματα."},
        {request("12/05/2025", MONDAY_TO_FRIDAY, 20 * 60 + 45),
         "Με πρώτη ώρα 20:45 οι ώρες μιας ημέρας δεν τελειώνουν πριν από τα μεσάνυχτα. Επιλέξτε νωρίτερη ώρα."},
        {request("12/05/2025", MONDAY_TO_FRIDAY, -1), "Γράψτε την πρώτη ώρα κάθε ημέρας ως ΩΩ:ΛΛ, π.χ. 0800."},
    };
    for (const Case& c : cases) {
        const ScheduleResult result = schedule_program(rows, days, B, c.request);
        EXPECT_EQ(result.error, c.error);
        // A refusal returns the rows as they came in, so a caller that shows result.rows loses
        // nothing.
        EXPECT_EQ(result.rows, rows);
        EXPECT_EQ(result.days, 0);
    }
    // The latest start whose four hours still end before midnight.
    EXPECT_EQ(schedule_program(rows, days, B, request("12/05/2025", MONDAY_TO_FRIDAY, 20 * 60 + 44)).error, "");
    EXPECT_EQ(schedule_program({}, {}, B, request("12/05/2025")).error,
              "Το πρόγραμμα δεν έχει γραμμές μαθημάτων. Επιλέξτε πρώτα είδος εκπαίδευσης.");
}
