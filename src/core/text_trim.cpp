#include "core/text_trim.h"

#include <QChar>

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
    const char32_t value = decode_at(text, pos, length);
    return QChar::isSpace(static_cast<char32_t>(value));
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
