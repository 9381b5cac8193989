#include "dee/dee_reader.h"
#include "dee/text_pattern.h"
#include "dee/unicode_text.h"

namespace korvel {

namespace {

using namespace dee_detail;

// Latin letters and digits only: a category typed in Greek capitals (a Greek "Β") is left
// without a training category, so the user picks one by hand.
std::string requested_code(const std::string& requested) {
    std::string code;
    for (std::size_t at = 0; at < requested.size();) {
        const Decoded decoded = decode_utf8(requested, at);
        code += ascii_capitals_of_upper(decoded.code_point);
        at += decoded.length;
    }
    return code;
}

// Whether one of the held categories (separated by commas, semicolons, slashes or blanks, with
// any brackets left out) begins with the Latin capital `letter`, in either case.
bool holds_category_starting_with(const std::string& held, char letter) {
    // Shared by every thread, as the card reader's other patterns.
    static const TextPattern separators("[,;/\\s]+", TextPattern::Case::Sensitive);
    std::string text;
    for (const char c : held) {
        if (c != '[' && c != ']') {
            text += c;
        }
    }
    const char lower = static_cast<char>(letter + ('a' - 'A'));
    std::size_t at = 0;
    while (at <= text.size()) {
        const TextMatch separator = separators.match(text, at);
        const std::size_t end = separator.matched() ? separator.start(0) : text.size();
        if (end > at && (text[at] == letter || text[at] == lower)) {
            return true;
        }
        if (!separator.matched()) {
            break;
        }
        at = separator.end(0);
    }
    return false;
}

} // namespace

std::string infer_training_type(const std::string& requested_category, const std::string& held_categories) {
    const std::string code = requested_code(valid_utf8(requested_category));
    const std::string held = valid_utf8(held_categories);
    if (code == "A" || code == "A1" || code == "A2" || code == "AM") {
        return "ΜΟΤΟ";
    }
    if (code == "B" || code == "BE") {
        return "ΕΡΑΣΙΤΕΧΝΙΚΗ Β";
    }
    if (code == "C" || code == "C1" || code == "CE" || code == "C1E") {
        return holds_category_starting_with(held, 'D') ? "ΕΠΕΚΤΑΣΗ ΣΕ C αν έχει D" : "ΕΠΑΓΓΕΛΜΑΤΙΚΗ C";
    }
    if (code == "D" || code == "D1" || code == "DE" || code == "D1E") {
        return holds_category_starting_with(held, 'C') ? "ΕΠΕΚΤΑΣΗ ΣΕ D αν έχει C" : "ΕΠΑΓΓΕΛΜΑΤΙΚΗ D";
    }
    return {};
}

} // namespace korvel
