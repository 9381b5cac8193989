#pragma once

// Trimming for the rules, which run over every row after every edit: ASCII blanks are cut
// without leaving UTF-8, and a Unicode blank (a no-break space pasted from a web page) only
// costs a look at the first or last character.

#include <string>
#include <string_view>

namespace korvel {

// The text without white space at either end, as a view into `text`.
std::string_view trim_view(std::string_view text);

inline bool is_blank(std::string_view text) {
    return trim_view(text).empty();
}

// True for ASCII white space and for the Unicode blanks that QChar::isSpace knows.
bool is_space_at(std::string_view text, std::size_t pos, std::size_t* length);

} // namespace korvel
