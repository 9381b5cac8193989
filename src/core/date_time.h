#pragma once

// Reading and writing the dates and times that lesson rows hold. Rows keep text; these rules
// read it without ever throwing, and write the canonical forms (dd/MM/yyyy, HH:mm).

#include <QDate>

#include <optional>
#include <string>
#include <string_view>

namespace korvel {

// The date rule: day/month/four-digit year (day and month of one or two digits), or
// year-month-day with "-"; the date must exist. Surrounding blanks are ignored.
std::optional<QDate> parse_date(std::string_view text);

// dd/MM/yyyy
std::string format_date(const QDate& date);

} // namespace korvel
