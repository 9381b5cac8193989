#include "core/text_trim.h"

namespace korvel {

namespace {

bool is_ascii_space(unsigned char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Decodes the UTF-8 sequence at `pos` (no validation beyond the lead byte and the length).
char32_t decode_at(std::string_view text, std::size_t pos, std::size_t* length) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    std::size_t n = 1;
    char32_t value = lead;
    if (lead >= 0xF0) {
        n = 4;
        value = lead & 0x07;
    } else if (lead >= 0xE0) {
        n = 3;
        value = lead & 0x0F;
    } else if (lead >= 0xC0) {
        n = 2;
        value = lead & 0x1F;
    }
    if (pos + n > text.size()) {
        *length = 1;
        return 0xFFFD;
    }
    for (std::size_t i = 1; i < n; ++i) {
        value = (value << 6) | (static_cast<unsigned char>(text[pos + i]) & 0x3F);
    }
    *length = n;
    return value;
}

// The start of the UTF-8 sequence that ends at `end` (exclusive).
std::size_t sequence_start_before(std::string_view text, std::size_t end) {
    std::size_t pos = end - 1;
    while (pos > 0 && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80 && end - pos < 4) {
        --pos;
    }
    return pos;
}

} // namespace

bool is_space_at(std::string_view text, std::size_t pos, std::size_t* length) {
    const auto c = static_cast<unsigned char>(text[pos]);
    if (c < 0x80) {
        *length = 1;
        return is_ascii_space(c);
    }
    switch (decode_at(text, pos, length)) {
    // The Unicode white space beyond ASCII (the code points QChar::isSpace accepts).
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2000:
    case 0x2001:
    case 0x2002:
    case 0x2003:
    case 0x2004:
    case 0x2005:
    case 0x2006:
    case 0x2007:
    case 0x2008:
    case 0x2009:
    case 0x200A:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
        return true;
    default:
        return false;
    }
}

std::string_view trim_view(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    std::size_t length = 0;
    while (begin < end && is_space_at(text, begin, &length)) {
        begin += length;
    }
    while (end > begin) {
        const std::size_t start = sequence_start_before(text, end);
        if (start < begin || !is_space_at(text, start, &length)) {
            break;
        }
        end = start;
    }
    return text.substr(begin, end - begin);
}

} // namespace korvel
