#pragma once

// The little of Unicode that reading a card needs, on UTF-8 text, without Qt: a command that
// only reads a card then starts without loading Qt and ICU.

#include <cstddef>
#include <string>
#include <string_view>

namespace korvel::dee_detail {

// One code point and the bytes it took; invalid bytes decode one at a time as U+FFFD.
struct Decoded {
    char32_t code_point;
    std::size_t length;
};
Decoded decode_utf8(std::string_view text, std::size_t at);
void append_utf8(std::string& text, char32_t code_point);

// The text with every byte that is not part of well-formed UTF-8 replaced by U+FFFD.
std::string valid_utf8(std::string_view text);

// White space as Qt's QChar::isSpace has it: tab to carriage return, the space, the next-line
// and no-break spaces, and the Unicode space, line and paragraph separators.
bool is_space(char32_t code_point);

// Without the code points at both ends for which `outer` holds.
template <typename Predicate>
std::string without_outer(std::string_view text, Predicate outer);

// Without the white space at both ends.
std::string without_outer_spaces(std::string_view text);

// The upper case of text that a card's category pattern matched (Latin and Greek letters of
// either case and their case-equivalent signs, digits, "+"); other code points stay as they are.
std::string category_upper(std::string_view text);

// The Latin capitals and digits that the upper case of the code point consists of ("ß" gives
// "SS", "ﬁ" gives "FI"); empty when it has none.
std::string ascii_capitals_of_upper(char32_t code_point);

template <typename Predicate>
std::string without_outer(std::string_view text, Predicate outer) {
    std::size_t start = 0;
    while (start < text.size()) {
        const Decoded decoded = decode_utf8(text, start);
        if (!outer(decoded.code_point)) {
            break;
        }
        start += decoded.length;
    }
    std::size_t end = start;
    for (std::size_t at = start; at < text.size();) {
        const Decoded decoded = decode_utf8(text, at);
        at += decoded.length;
        if (!outer(decoded.code_point)) {
            end = at;
        }
    }
    return std::string(text.substr(start, end - start));
}

} // namespace korvel::dee_detail
