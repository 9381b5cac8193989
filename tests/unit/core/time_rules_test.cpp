/*
 * Pins down how typed times, dates and creation moments are read and written back. Typed times are
 * normalised either as finished values or as text still being typed, and one table checks both
 * readings of every input. The parsing functions give no value for what they refuse, while the
 * formatting functions turn minutes, dates and moments back into text.
 */
#include "core/date_time.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

using namespace korvel;

namespace {

// "∅" stands for none (an invalid time) in the tables below.
std::string shown(const std::optional<std::string>& value) {
    // An empty string is a valid result, meaning that nothing usable was typed, so it must look
    // different from a refused time.
    return value ? *value : "∅";
}

} // namespace

// The two readings differ for an hour without minutes: "8" is 08:00 when final but stays "8" while
// typing, and "24" is refused only when final. Three digits are one for the hour and two for the
// minutes, and the last two of six digits are dropped.
TEST(TimeNormalisation, FinalAndPartialTable) {
    const struct {
        const char* input;
        const char* final_result;
        const char* partial_result;
    } cases[] = {
        {"8", "08:00", "8"},
        {"08", "08:00", "08"},
        {"830", "08:30", "08:30"},
        {"0830", "08:30", "08:30"},
        {"083015", "08:30", "08:30"},
        {"8:30", "08:30", "08:30"},
        {"8.30", "08:30", "08:30"},
        {"8-30", "08:30", "08:30"},
        {"8 30", "08:30", "08:30"},
        {"8:5", "08:05", "08:05"},
        {"8:", "08:00", "8"},
        {"1:2:3", "01:02", "01:02"},
        {"2400", "∅", "∅"},
        {"24", "∅", "24"},
        {"0860", "∅", "∅"},
        {"12:345", "∅", "∅"},
        {"abc", "", ""},
        {":-.", "", ""},
        {"", "", ""},
        {"  \t ", "", ""},
        {" 0830 ", "08:30", "08:30"},
        {"23:59", "23:59", "23:59"},
        {"0:0", "00:00", "00:00"},
        {"8h30", "08:30", "08:30"},             // letters are no separator: the digits 830 remain
        {"\u00a08:30\u00a0", "08:30", "08:30"}, // a pasted no-break space is trimmed
        {"99999999999:1", "∅", "∅"},            // a huge hour is refused, never overflows
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shown(normalize_time(c.input, true)), c.final_result) << "final: " << c.input;
        EXPECT_EQ(shown(normalize_time(c.input, false)), c.partial_result) << "partial: " << c.input;
    }
}

TEST(TimeRule, ReadsMinutesAfterMidnightAndRefusesEmptyOrInvalid) {
    EXPECT_EQ(parse_time("8"), 8 * 60);
    EXPECT_EQ(parse_time("0830"), 8 * 60 + 30);
    EXPECT_EQ(parse_time("23:59"), 23 * 60 + 59);
    // Normalising gives an empty string here and no error, but there is no minute to return, so
    // parsing has no value.
    EXPECT_EQ(parse_time(""), std::nullopt);
    EXPECT_EQ(parse_time("abc"), std::nullopt);
    EXPECT_EQ(parse_time("24:00"), std::nullopt);
}

TEST(TimeRule, FormatRunsOnTheClock) {
    EXPECT_EQ(format_time(0), "00:00");
    // 1410 + 45 = 1455 minutes; less a day of 1440 that leaves 15, shown as 00:15.
    EXPECT_EQ(format_time(23 * 60 + 30 + 45), "00:15");
    EXPECT_EQ(format_time(8 * 60 + 5), "08:05");
}

// Slashes mean day first and dashes year first, and the two may not be swapped. Anything after the
// date is refused, while a no-break space before it is trimmed.
TEST(DateRule, SameDayInBothFormsAndTwoDigitYearsRefused) {
    EXPECT_EQ(parse_date("5/3/2025"), QDate(2025, 3, 5));
    EXPECT_EQ(parse_date("2025-03-05"), QDate(2025, 3, 5));
    EXPECT_EQ(parse_date("05/03/25"), std::nullopt);
    EXPECT_EQ(parse_date("2025/03/05"), std::nullopt);
    EXPECT_EQ(parse_date("05-03-2025"), std::nullopt);
    EXPECT_EQ(parse_date("5/3/2025 10:00"), std::nullopt);
    EXPECT_EQ(parse_date("30/04/2025x"), std::nullopt);
    EXPECT_EQ(parse_date("\u00a05/3/2025"), QDate(2025, 3, 5));
    EXPECT_EQ(format_iso_date(QDate(2025, 3, 5)), "2025-03-05");
}

TEST(DeeMoment, ReadsEveryFormWithOrWithoutSeconds) {
    const struct {
        const char* text;
        const char* expected; // dd/MM/yyyy HH:mm:ss, or "" for none
    } cases[] = {
        {"10/05/2025 14:30", "10/05/2025 14:30:00"},
        {"10/5/2025 9:05:07", "10/05/2025 09:05:07"},
        {"2025-05-10 14:30:12", "10/05/2025 14:30:12"},
        {"2025-05-10T14:30:12", "10/05/2025 14:30:12"},
        {"10-05-2025 14:30", "10/05/2025 14:30:00"},
        {" 10/05/2025,   14:30 ", "10/05/2025 14:30:00"},
        {"10/05/2025, 14:30:12", "10/05/2025 14:30:12"},
        {"10/05/2025", ""},
        {"10/05/25 14:30", ""},
        {"31/02/2025 10:00", ""},
        {"10/05/2025 24:00", ""},
        {"10/05/2025 14:30:60", ""},
        {"10/05/2025 14:30 extra", ""},
        {"10/05/2025 14:300", ""},
        {"", ""},
        {"χθες 14:30", ""},
    };
    for (const auto& c : cases) {
        const auto moment = parse_dee_datetime(c.text);
        std::string text;
        if (moment) {
            // Seconds run from midnight: 14:30:12 is 52212, which splits into 52212 / 3600 = 14,
            // 870 % 60 = 30 and a rest of 12.
            const int s = moment->seconds;
            text = moment->date.toString("dd/MM/yyyy").toStdString() + " " +
                   QStringLiteral("%1:%2:%3")
                       .arg(s / 3600, 2, 10, QChar('0'))
                       .arg(s / 60 % 60, 2, 10, QChar('0'))
                       .arg(s % 60, 2, 10, QChar('0'))
                       .toStdString();
        }
        EXPECT_EQ(text, c.expected) << c.text;
    }
    EXPECT_EQ(format_moment(*parse_dee_datetime("10/05/2025 14:30:12")), "10/05/2025 14:30");
}
