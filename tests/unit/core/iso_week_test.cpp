// ISO weeks as `korvel-cli agenda --week` and the week window name them: the week of a date, the
// text of a week, and the weeks a year has (52 or 53) across the change of year.
#include "core/iso_week.h"

#include <gtest/gtest.h>

using namespace korvel;

namespace {

QDate d(int year, int month, int day) {
    return QDate(year, month, day);
}

} // namespace

TEST(IsoWeek, ParsesWeeksAcrossYearChangesAndRefusesWeeksAYearDoesNotHave) {
    struct Case {
        const char* text;
        std::optional<DateRange> week;
    };
    const std::vector<Case> cases = {
        {"2026-W06", DateRange{d(2026, 2, 2), d(2026, 2, 8)}},
        // Week 1 holds 4 January: it may begin in December.
        {"2026-W01", DateRange{d(2025, 12, 29), d(2026, 1, 4)}},
        {"2021-W01", DateRange{d(2021, 1, 4), d(2021, 1, 10)}},
        // Years of 53 weeks (a year that begins on Thursday, a leap year that begins on Wednesday).
        {"2026-W53", DateRange{d(2026, 12, 28), d(2027, 1, 3)}},
        {"2020-W53", DateRange{d(2020, 12, 28), d(2021, 1, 3)}},
        {"2025-W52", DateRange{d(2025, 12, 22), d(2025, 12, 28)}},
        {"2025-W53", std::nullopt},
        {"2025-W00", std::nullopt},
        {"2025-W54", std::nullopt},
        {"2025-W1", std::nullopt},
        {"2025-w01", std::nullopt},
        {"2025W01", std::nullopt},
        {"25-W01", std::nullopt},
        {"2025-W+1", std::nullopt},
        {" 2025-W01", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_iso_week(c.text), c.week);
    }
}

TEST(IsoWeek, WeekOfADateRunsFromMondayToSundayAndIsNamedByItsThursday) {
    struct Case {
        QDate date;
        DateRange week;
        const char* text;
    };
    const std::vector<Case> cases = {
        {d(2026, 2, 2), {d(2026, 2, 2), d(2026, 2, 8)}, "2026-W06"},  // a Monday
        {d(2026, 2, 8), {d(2026, 2, 2), d(2026, 2, 8)}, "2026-W06"},  // a Sunday
        {d(2027, 1, 1), {d(2026, 12, 28), d(2027, 1, 3)}, "2026-W53"}, // New Year in the last week
        {d(2025, 12, 31), {d(2025, 12, 29), d(2026, 1, 4)}, "2026-W01"},
        {d(2024, 2, 29), {d(2024, 2, 26), d(2024, 3, 3)}, "2024-W09"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(iso_week_of(c.date), c.week);
        EXPECT_EQ(iso_week_text(c.date), c.text);
        EXPECT_EQ(parse_iso_week(c.text), c.week);
    }
}
