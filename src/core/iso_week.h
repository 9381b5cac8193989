#pragma once

// ISO 8601 weeks, as offices and calendars number them: a week runs from Monday to Sunday and
// belongs to the year of its Thursday, so 29/12/2025 is in 2026-W01 and 2026 has 53 weeks.

#include <QDate>

#include <optional>
#include <string>
#include <string_view>

namespace korvel {

struct DateRange {
    QDate first; // both included
    QDate last;
    bool operator==(const DateRange&) const = default;
};

// The Monday to Sunday of the ISO week that holds `date`.
DateRange iso_week_of(const QDate& date);

// "2026-W05": four digits of the year, "-W", two digits of the week. None for any other form and
// for a week the year does not have (W53 of a year of 52 weeks, W00).
std::optional<DateRange> parse_iso_week(std::string_view text);

// "2026-W05" of the week that holds `date`.
std::string iso_week_text(const QDate& date);

} // namespace korvel
