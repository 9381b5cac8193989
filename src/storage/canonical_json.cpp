/*
 * Turns a Json value into one fixed text by walking it recursively: write_value picks the form by
 * the value's type and appends to a single output string that the whole recursion shares. Strings
 * and object keys go through the same escaping, and floating-point numbers through
 * canonical_double. Fingerprints are hashes of this text, so a change of one byte in the form
 * changes the fingerprints of the records it touches.
 */
#include "storage/canonical_json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace korvel {

namespace {

// Works byte by byte, so the bytes of a multi-byte UTF-8 character pass through the default branch
// unchanged.
void write_string(const std::string& text, std::string& out) {
    out += '"';
    for (const char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            // Where char is signed, a byte from 0x80 up is negative; without the cast it would
            // pass for a control character and be escaped.
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[7];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

void write_value(const Json& value, std::string& out) {
    switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
        out += "null";
        break;
    case Json::value_t::boolean:
        out += value.get<bool>() ? "true" : "false";
        break;
    case Json::value_t::number_integer:
        out += std::to_string(value.get<std::int64_t>());
        break;
    case Json::value_t::number_unsigned:
        out += std::to_string(value.get<std::uint64_t>());
        break;
    case Json::value_t::number_float:
        out += canonical_double(value.get<double>());
        break;
    case Json::value_t::string:
        write_string(value.get_ref<const std::string&>(), out);
        break;
    case Json::value_t::array: {
        out += '[';
        bool first = true;
        for (const Json& item : value) {
            if (!first) {
                out += ',';
            }
            first = false;
            write_value(item, out);
        }
        out += ']';
        break;
    }
    case Json::value_t::object: {
        // UTF-8 byte order is code-point order; std::string compares bytes as unsigned.
        std::vector<std::pair<const std::string*, const Json*>> members;
        // The pointers refer into value, which stays unchanged while they are in use, so no key or
        // member is copied for the sorting.
        for (auto it = value.begin(); it != value.end(); ++it) {
            members.emplace_back(&it.key(), &it.value());
        }
        std::sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return *a.first < *b.first; });
        out += '{';
        bool first = true;
        for (const auto& [key, member] : members) {
            if (!first) {
                out += ',';
            }
            first = false;
            write_string(*key, out);
            out += ':';
            write_value(*member, out);
        }
        out += '}';
        break;
    }
    case Json::value_t::binary:
        // Never produced by parsing JSON text; the records hold none.
        out += "null";
        break;
    }
}

} // namespace

std::string canonical_double(double value) {
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-Infinity" : "Infinity";
    }
    // The shortest round-trip digits, in scientific form: "-1.2345e+16", "5e-324", "0e+00".
    char buffer[64];
    // For 1234.5 this gives 1.2345e+03: the digits become 12345, the exponent 3 and point 4, and
    // the last plain branch puts the decimal point after 1234.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string scientific(buffer, result.ptr);
    const std::size_t e = scientific.find('e');
    std::string mantissa = scientific.substr(0, e);
    const int exponent = std::atoi(scientific.c_str() + e + 1);
    std::string sign;
    if (!mantissa.empty() && mantissa.front() == '-') {
        sign = "-";
        mantissa.erase(0, 1);
    }
    std::string digits;
    for (const char c : mantissa) {
        if (c != '.') {
            digits += c;
        }
    }
    const int count = static_cast<int>(digits.size());
    const int point = exponent + 1; // digits before the decimal point
    // The smallest plain power of ten is 0.0001 (exponent -4, point -3) and the largest 1e15
    // (point 16); 0.00001 has point -4 and 1e16 has point 17, so both take the exponent form.
    if (point > -4 && point <= 16) {
        if (point <= 0) {
            return sign + "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
        }
        // Whole values: 1200 has the digits 12 and point 4, so two zeros and .0 follow. Zero has
        // the digit 0 and point 1 and gives 0.0.
        if (point >= count) {
            return sign + digits + std::string(static_cast<std::size_t>(point - count), '0') + ".0";
        }
        return sign + digits.substr(0, point) + "." + digits.substr(point);
    }
    std::string text = sign + digits.substr(0, 1);
    if (count > 1) {
        text += "." + digits.substr(1);
    }
    char exponent_text[16];
    // The sign is written separately, so the number is passed without it: 1.5e-7 becomes 1.5e-07.
    std::snprintf(exponent_text, sizeof exponent_text, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return text + exponent_text;
}

std::string canonical_json(const Json& value) {
    std::string out;
    write_value(value, out);
    return out;
}

} // namespace korvel
