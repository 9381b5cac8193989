#pragma once

// Reading and writing the dates and times that lesson rows hold. Rows keep text; these rules
// read it without ever throwing, and write the canonical forms (dd/MM/yyyy, HH:mm).
// Times of day are minutes after midnight; lessons never span midnight, so no rule needs more.

#include <QDate>

#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace korvel {

// The date rule: day/month/four-digit year (day and month of one or two digits), or
// year-month-day with "-"; the date must exist. Surrounding blanks are ignored.
std::optional<QDate> parse_date(std::string_view text);

// dd/MM/yyyy
std::string format_date(const QDate& date);
// yyyy-MM-dd, the form the rule messages name a day in.
std::string format_iso_date(const QDate& date);

// The time field's normalisation. Returns "HH:MM", an empty text (nothing that could be a
// time), or none for a time that cannot exist. A partial normalisation (while typing) leaves
// one or two bare digits as they are, since the user may still be typing the minutes; a final
// one (on leaving the field) reads them as the hour.
std::optional<std::string> normalize_time(std::string_view text, bool final);

// The time rule: the final normalisation, read as minutes after midnight; empty or invalid
// gives none.
std::optional<int> parse_time(std::string_view text);

// HH:MM of a count of minutes, running on the clock (24 * 60 + 15 is 00:15).
std::string format_time(int minutes);

// A moment of the calendar and the clock, without time zone: the DEE creation moment and the
// lesson starts it is compared with. Local-time date-times would lose the hour that a
// daylight-saving change skips.
struct Moment {
    QDate date;
    int seconds = 0; // after midnight

    friend bool operator==(const Moment&, const Moment&) = default;
    friend std::strong_ordering operator<=>(const Moment& a, const Moment& b) {
        if (const auto order = a.date.toJulianDay() <=> b.date.toJulianDay(); order != 0) {
            return order;
        }
        return a.seconds <=> b.seconds;
    }
};

// The DEE's creation moment as printed or typed: "T" and "," count as blanks; then
// d/m/yyyy H:M[:S], yyyy-m-d H:M[:S] or d-m-yyyy H:M[:S].
std::optional<Moment> parse_dee_datetime(std::string_view text);

// dd/MM/yyyy HH:mm (seconds are not shown).
std::string format_moment(const Moment& moment);

} // namespace korvel
