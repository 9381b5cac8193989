/*
 * Converts between dates and ISO weeks by leaving the numbering to QDate: parsing checks the
 * text's shape, counts on from week 1 and then asks QDate whether the Monday it reached has the
 * same week and year.
 */
#include "core/iso_week.h"

#include <charconv>

namespace korvel {

namespace {

std::optional<int> digits(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

bool all_digits(std::string_view text) {
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

} // namespace

DateRange iso_week_of(const QDate& date) {
    // dayOfWeek runs from 1 (Monday) to 7 (Sunday), so a Sunday goes back six days.
    const QDate monday = date.addDays(1 - date.dayOfWeek());
    return {monday, monday.addDays(6)};
}

std::optional<DateRange> parse_iso_week(std::string_view text) {
    // from_chars would accept a minus sign, so the characters are checked first.
    if (text.size() != 8 || text.substr(4, 2) != "-W" || !all_digits(text.substr(0, 4)) ||
        !all_digits(text.substr(6, 2))) {
        return std::nullopt;
    }
    const std::optional<int> year = digits(text.substr(0, 4));
    const std::optional<int> week = digits(text.substr(6, 2));
    if (!year || !week || *year < 1 || *week < 1) {
        return std::nullopt;
    }
    // Week 1 is the week that holds 4 January.
    const DateRange first = iso_week_of(QDate(*year, 1, 4));
    const QDate monday = first.first.addDays(7 * (*week - 1));
    int week_year = 0;
    // 2025-W53 leads to Monday 29/12/2025, which QDate counts as week 1 of 2026, so it is refused.
    if (monday.weekNumber(&week_year) != *week || week_year != *year) {
        return std::nullopt;
    }
    return DateRange{monday, monday.addDays(6)};
}

std::string iso_week_text(const QDate& date) {
    int year = 0;
    // Near New Year the week's year can differ from the date's own.
    const int week = date.weekNumber(&year);
    std::string text = std::to_string(year);
    while (text.size() < 4) {
        text.insert(text.begin(), '0');
    }
    return text + "-W" + (week < 10 ? "0" : "") + std::to_string(week);
}

} // namespace korvel
