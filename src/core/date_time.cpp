/*
 * Turns typed or printed dates and times into checked values and writes them back in fixed forms.
 * The parsers trim the text and hand it to small readers that share a position: each reader moves
 * it over what it accepts, and a form counts only when the position ends at the end of the text.
 * Failure travels back as an empty optional, so a caller can try the next form. Typed times of day
 * pass through normalize_time, whose exact output shape parse_time relies on, while the DEE moment
 * has its own stricter clock reader.
 */
#include "core/date_time.h"

#include "core/text_trim.h"

#include <algorithm>
#include <array>

namespace korvel {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Reads a run of `min`..`max` digits at `pos`, advancing it. Never overflows: runs are short.
std::optional<int> read_number(std::string_view text, std::size_t& pos, int min, int max) {
    int value = 0;
    int count = 0;
    while (pos < text.size() && is_digit(text[pos]) && count < max) {
        value = value * 10 + (text[pos] - '0');
        ++pos;
        ++count;
    }
    // A digit left over after `max` digits fails the read, so "123" with a maximum of 2 gives none
    // instead of 12 and a stray 3. The position has moved by then, so the caller must drop the
    // whole form.
    if (count < min || (pos < text.size() && is_digit(text[pos]))) {
        return std::nullopt;
    }
    return value;
}

bool read_char(std::string_view text, std::size_t& pos, char c) {
    if (pos < text.size() && text[pos] == c) {
        ++pos;
        return true;
    }
    return false;
}

enum class DateOrder { DayFirst, YearFirst };

// One date form over the whole of `text`: day/month/year or year-month-day with `separator`.
std::optional<QDate> read_date(std::string_view text, DateOrder order, char separator) {
    std::size_t pos = 0;
    std::optional<int> first;
    std::optional<int> second;
    std::optional<int> third;
    if (order == DateOrder::DayFirst) {
        first = read_number(text, pos, 1, 2);
    } else {
        first = read_number(text, pos, 4, 4);
    }
    // Each read starts where the one before stopped, and || ends the chain at the first failure,
    // so `second` holds a value once the code gets past this test.
    if (!first || !read_char(text, pos, separator) || !(second = read_number(text, pos, 1, 2)) ||
        !read_char(text, pos, separator)) {
        return std::nullopt;
    }
    third = order == DateOrder::DayFirst ? read_number(text, pos, 4, 4) : read_number(text, pos, 1, 2);
    if (!third || pos != text.size()) {
        return std::nullopt;
    }
    const int year = order == DateOrder::DayFirst ? *third : *first;
    const int day = order == DateOrder::DayFirst ? *first : *third;
    // QDate does the calendar check: 29/2/2024 is valid, 29/2/2025 is not.
    const QDate date(year, *second, day);
    if (!date.isValid() || year < 1) {
        return std::nullopt;
    }
    return date;
}

// H:M or H:M:S (one or two digits each) over the whole of `text`, as seconds after midnight.
std::optional<int> read_clock(std::string_view text) {
    std::size_t pos = 0;
    const auto hour = read_number(text, pos, 1, 2);
    if (!hour || !read_char(text, pos, ':')) {
        return std::nullopt;
    }
    const auto minute = read_number(text, pos, 1, 2);
    if (!minute) {
        return std::nullopt;
    }
    int second = 0;
    // Seconds are optional, but whatever follows the minutes must be a colon and a number that
    // ends the text: "14:30:" gives none.
    if (pos < text.size()) {
        const auto s = read_char(text, pos, ':') ? read_number(text, pos, 1, 2) : std::nullopt;
        if (!s || pos != text.size()) {
            return std::nullopt;
        }
        second = *s;
    }
    if (*hour > 23 || *minute > 59 || second > 59) {
        return std::nullopt;
    }
    // 14:30:12 gives (14 * 60 + 30) * 60 + 12 = 52212.
    return (*hour * 60 + *minute) * 60 + second;
}

// Takes 0 to 99; a larger value would give a first character that is no digit.
std::string two_digits(int value) {
    return {static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
}

std::string four_digits(int value) {
    return two_digits(value / 100 % 100) + two_digits(value % 100);
}

bool is_time_separator(std::string_view text, std::size_t pos, std::size_t* length) {
    const char c = text[pos];
    if (c == ':' || c == '.' || c == '-') {
        *length = 1;
        return true;
    }
    return is_space_at(text, pos, length);
}

std::optional<std::string> time_form(int hour, int minute) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59) {
        return std::nullopt;
    }
    return two_digits(hour) + ":" + two_digits(minute);
}

} // namespace

std::optional<QDate> parse_date(std::string_view text) {
    const std::string_view value = trim_view(text);
    if (auto date = read_date(value, DateOrder::DayFirst, '/')) {
        return date;
    }
    return read_date(value, DateOrder::YearFirst, '-');
}

// The rules format a date for many messages; QDate::toString parses its format every time.
std::string format_date(const QDate& date) {
    int year = 0;
    int month = 0;
    int day = 0;
    // An invalid date sets all three to 0 and comes out as "00/00/0000".
    date.getDate(&year, &month, &day);
    return two_digits(day) + "/" + two_digits(month) + "/" + four_digits(year);
}

std::string format_iso_date(const QDate& date) {
    int year = 0;
    int month = 0;
    int day = 0;
    date.getDate(&year, &month, &day);
    return four_digits(year) + "-" + two_digits(month) + "-" + two_digits(day);
}

std::optional<std::string> normalize_time(std::string_view text, bool final) {
    const std::string_view value = trim_view(text);
    if (value.empty()) {
        return std::string();
    }

    // With a separator the digit runs are hour and minute, so "9:5" is 09:05. Without one the
    // digits are split by their count, so a final "95" is hour 95 and gives none.
    bool has_separator = false;
    for (std::size_t pos = 0, length = 1; pos < value.size() && !has_separator; pos += length) {
        has_separator = is_time_separator(value, pos, &length);
    }
    if (has_separator) {
        // Hour and minute are the first two runs of digits; further runs (seconds) are ignored.
        // Values are capped so that a long run cannot overflow; anything capped is invalid anyway.
        std::array<int, 2> pieces{};
        int count = 0;
        for (std::size_t pos = 0; pos < value.size() && count < 2;) {
            if (!is_digit(value[pos])) {
                ++pos;
                continue;
            }
            int number = 0;
            for (; pos < value.size() && is_digit(value[pos]); ++pos) {
                number = std::min(number * 10 + (value[pos] - '0'), 100000);
            }
            pieces[count++] = number;
        }
        // A separator with fewer than two runs of digits, such as "9:", falls through to the
        // bare-digit rules, where a final pass gives 09:00.
        if (count == 2) {
            return time_form(pieces[0], pieces[1]);
        }
    }

    // Keeps the first four digits and skips everything else: "930" and "0930" are both 09:30, and
    // "093045" loses its last two.
    std::string digits;
    for (const char c : value) {
        if (is_digit(c) && digits.size() < 4) {
            digits.push_back(c);
        }
    }
    switch (digits.size()) {
    case 0:
        return std::string();
    case 1:
    case 2:
        // A partial pass returns "25" unchanged; the final pass reads it as an hour and gives
        // none.
        if (!final) {
            return digits;
        }
        return time_form(std::stoi(digits), 0);
    case 3:
        return time_form(digits[0] - '0', std::stoi(digits.substr(1)));
    default:
        return time_form(std::stoi(digits.substr(0, 2)), std::stoi(digits.substr(2)));
    }
}

std::optional<int> parse_time(std::string_view text) {
    const auto normalized = normalize_time(text, true);
    if (!normalized || normalized->empty()) {
        return std::nullopt;
    }
    // The text is exactly "HH:MM" here, so the digits sit at 0, 1, 3 and 4: "9.30" becomes "09:30"
    // and then 570.
    const std::string& t = *normalized;
    return ((t[0] - '0') * 10 + (t[1] - '0')) * 60 + (t[3] - '0') * 10 + (t[4] - '0');
}

std::string format_time(int minutes) {
    // % keeps the sign, so -15 stays -15 and the next step makes it 1425, which is 23:45.
    minutes %= 24 * 60;
    if (minutes < 0) {
        minutes += 24 * 60;
    }
    return two_digits(minutes / 60) + ":" + two_digits(minutes % 60);
}

std::optional<Moment> parse_dee_datetime(std::string_view text) {
    // "2025-05-10T14:30:12" and "10/05/2025, 14:30" are both seen: T and the comma are blanks.
    const std::string_view trimmed_text = trim_view(text);
    std::string value;
    value.reserve(trimmed_text.size());
    bool pending_blank = false;
    for (std::size_t pos = 0, length = 1; pos < trimmed_text.size(); pos += length) {
        const char c = trimmed_text[pos];
        // Reset in each pass, since the pass before may have left the length of a longer blank.
        length = 1;
        if (c == 'T' || c == ',' || is_space_at(trimmed_text, pos, &length)) {
            pending_blank = true;
            continue;
        }
        // A run of blanks is written as one, and only once more text follows, so ", " in
        // "10/05/2025, 14:30" gives a single blank.
        if (pending_blank && !value.empty()) {
            value.push_back(' ');
        }
        pending_blank = false;
        value.append(trimmed_text.substr(pos, length));
    }

    // Exactly one blank must remain, between date and clock; a third part such as "PM" gives none.
    const std::size_t blank = value.find(' ');
    if (blank == std::string::npos || value.find(' ', blank + 1) != std::string::npos) {
        return std::nullopt;
    }
    const std::string_view date_part = std::string_view(value).substr(0, blank);
    const auto clock = read_clock(std::string_view(value).substr(blank + 1));
    if (!clock) {
        return std::nullopt;
    }
    // At most one of the three forms can fit: the separator sets the first apart, and the number
    // of digits before the first "-" tells the other two from each other.
    std::optional<QDate> date = read_date(date_part, DateOrder::DayFirst, '/');
    if (!date) {
        date = read_date(date_part, DateOrder::YearFirst, '-');
    }
    if (!date) {
        date = read_date(date_part, DateOrder::DayFirst, '-');
    }
    if (!date) {
        return std::nullopt;
    }
    return Moment{*date, *clock};
}

std::string format_moment(const Moment& moment) {
    // Seconds are cut, not rounded: 14:30:59 is written as 14:30.
    return format_date(moment.date) + " " + format_time(moment.seconds / 60);
}

} // namespace korvel
