/*
 * Decodes, repairs and writes UTF-8, and maps code points to the capitals that licence categories
 * are compared in. The loops here step through text by the length decode_utf8 returns, which is at
 * least 1 even for damaged bytes, so they end on any input. valid_utf8 has to run before text
 * reaches a TextPattern, which does not check its subject.
 */
#include "dee/unicode_text.h"

namespace korvel::dee_detail {

namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

bool continuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

} // namespace

// `at` must be below text.size(), since the lead byte is read unchecked. Malformed input gives
// U+FFFD with length 1, so decoding resumes at the very next byte: E2 41 yields U+FFFD and then
// "A".
Decoded decode_utf8(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        return {lead, 1};
    }
    std::size_t length = 0;
    char32_t code_point = 0;
    // The lowest value that needs this many bytes; anything below it is an overlong form. E0 80 AF
    // would give 0x2F, under 0x800, and is refused.
    char32_t smallest = 0;
    // C0 and C1 could only begin overlong forms, and bytes from F5 up would pass U+10FFFF, so
    // neither counts as a lead byte.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code_point = lead & 0x1F;
        smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code_point = lead & 0x0F;
        smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code_point = lead & 0x07;
        smallest = 0x10000;
    } else {
        return {REPLACEMENT, 1};
    }
    // Must come before the loop, which would otherwise read past the end of a sequence cut short.
    if (at + length > text.size()) {
        return {REPLACEMENT, 1};
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (!continuation(byte(i))) {
            return {REPLACEMENT, 1};
        }
        // Each continuation byte adds six bits: for CE 92 the lead leaves 0x0E, and 0x0E << 6 |
        // 0x12 is 0x392, the Greek capital beta.
        code_point = (code_point << 6) | (byte(i) & 0x3F);
    }
    // Overlong forms, surrogates and values past Unicode are not UTF-8.
    if (code_point < smallest || (code_point >= 0xD800 && code_point <= 0xDFFF) || code_point > 0x10FFFF) {
        return {REPLACEMENT, 1};
    }
    return {code_point, length};
}

// The reverse of decode_utf8, without its checks: a surrogate or a value past U+10FFFF would be
// written as invalid UTF-8.
void append_utf8(std::string& text, char32_t code_point) {
    if (code_point < 0x80) {
        text += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        text += static_cast<char>(0xC0 | (code_point >> 6));
        text += static_cast<char>(0x80 | (code_point & 0x3F));
    } else if (code_point < 0x10000) {
        text += static_cast<char>(0xE0 | (code_point >> 12));
        text += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (code_point >> 18));
        text += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code_point & 0x3F));
    }
}

std::string valid_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const Decoded decoded = decode_utf8(text, at);
        // The length tells damage from a genuine U+FFFD in the text, which takes three bytes and
        // is copied as it stands. Each bad byte becomes three, so the result can outgrow the
        // reserved size.
        if (decoded.code_point == REPLACEMENT && decoded.length == 1 && static_cast<unsigned char>(text[at]) >= 0x80) {
            append_utf8(out, REPLACEMENT);
        } else {
            out.append(text.substr(at, decoded.length));
        }
        at += decoded.length;
    }
    return out;
}

bool is_space(char32_t c) {
    if (c == 0x20 || (c >= 0x09 && c <= 0x0D)) {
        return true;
    }
    if (c < 0x80) {
        return false;
    }
    return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string without_outer_spaces(std::string_view text) {
    return without_outer(text, is_space);
}

namespace {

// The capital of each code point a caseless [A-ZΑ-Ω0-9+] can match; itself when none.
char32_t category_capital(char32_t c) {
    if (c >= U'a' && c <= U'z') {
        return c - 0x20;
    }
    if (c >= 0x03B1 && c <= 0x03C9) {
        // Capitals lie 0x20 below their small letters, but for final sigma that would be 0x03A2,
        // which is unassigned, so it takes the ordinary capital sigma.
        return c == 0x03C2 ? 0x03A3 : c - 0x20; // final sigma
    }
    // Caseless matching also lets these compatibility forms through, and they lie outside the two
    // ranges above.
    switch (c) {
    case 0x017F: // long s
        return U'S';
    case 0x00B5: // micro sign
        return 0x039C;
    case 0x0345: // combining ypogegrammeni
    case 0x1FBE: // prosgegrammeni
        return 0x0399;
    case 0x03D0:
        return 0x0392; // beta symbol
    case 0x03D1:
        return 0x0398; // theta symbol
    case 0x03D5:
        return 0x03A6; // phi symbol
    case 0x03D6:
        return 0x03A0; // pi symbol
    case 0x03F0:
        return 0x039A; // kappa symbol
    case 0x03F1:
        return 0x03A1; // rho symbol
    case 0x03F5:
        return 0x0395; // lunate epsilon
    default:
        return c;
    }
}

} // namespace

// Letters keep their script: a Greek small beta becomes the Greek capital, never the Latin "B",
// and digits and "+" pass unchanged.
std::string category_upper(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const Decoded decoded = decode_utf8(text, at);
        append_utf8(out, category_capital(decoded.code_point));
        at += decoded.length;
    }
    return out;
}

// Returns a string because one character can have several capitals, as the "fi" ligature gives
// "FI". Whatever has no ASCII letter or digit in its capital form gives an empty string and so
// vanishes from the code being built: "C1+E" becomes "C1E", while a lone Greek beta leaves
// nothing.
std::string ascii_capitals_of_upper(char32_t c) {
    if ((c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9')) {
        return std::string(1, static_cast<char>(c));
    }
    if (c >= U'a' && c <= U'z') {
        return std::string(1, static_cast<char>(c - 0x20));
    }
    switch (c) {
    case 0x00DF: // sharp s
        return "SS";
    case 0x0131: // dotless i
        return "I";
    case 0x017F: // long s
        return "S";
    // The full capital is an apostrophe and "N"; only the ASCII part is kept. The cases from
    // 0x01F0 to 0x1E9A likewise lose their marks.
    case 0x0149: // n preceded by apostrophe
        return "N";
    case 0x01F0: // j with caron
        return "J";
    case 0x1E96:
        return "H";
    case 0x1E97:
        return "T";
    case 0x1E98:
        return "W";
    case 0x1E99:
        return "Y";
    case 0x1E9A:
        return "A";
    case 0xFB00:
        return "FF";
    case 0xFB01:
        return "FI";
    case 0xFB02:
        return "FL";
    case 0xFB03:
        return "FFI";
    case 0xFB04:
        return "FFL";
    case 0xFB05:
    case 0xFB06:
        return "ST";
    default:
        return {};
    }
}

} // namespace korvel::dee_detail
