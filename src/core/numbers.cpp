/*
 * Converts between doubles and decimal text with std::to_chars and std::from_chars, which ignore
 * the locale, and narrows what they accept and produce.
 */
#include "core/numbers.h"

#include "core/text_trim.h"

#include <charconv>
#include <cmath>

namespace korvel {

std::string fixed_decimals(double value, int decimals) {
    if (!std::isfinite(value)) {
        value = 0;
    }
    char buffer[400]; // the largest double has 309 digits before the point
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (error != std::errc()) {
        return "0";
    }
    std::string text(buffer, end);
    // Only a zero loses its sign: -0.004 with two decimals becomes "0.00", while "-0.01" stays.
    if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) {
        text.erase(0, 1);
    }
    return text;
}

std::optional<double> read_decimal(std::string_view text) {
    text = trim_view(text);
    if (!text.empty() && text.front() == '+') {
        // from_chars takes no leading plus, so one is dropped here; "+-5" is refused, as it would
        // otherwise read as -5.
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') {
            return std::nullopt;
        }
    }
    // from_chars reads no hexadecimal without being asked, but does read "inf" and "nan".
    if (text.empty() || text.find_first_not_of("0123456789.eE+-") != std::string_view::npos) {
        return std::nullopt;
    }
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses leftovers, such as the "-2" of "1.5-2".
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

} // namespace korvel
