#include "dee/dee_messages.h"
#include "dee/dee_reader.h"
#include "dee/text_pattern.h"
#include "dee/unicode_text.h"

#include <algorithm>
#include <set>
#include <utility>

// The card's text as MuPDF extracts it: one printed line per text line, table cells each on a
// line of their own, so a value stands either after its label or on one of the next lines.
// Everything here works on UTF-8 with PCRE2 directly, so that reading a card loads no Qt.

namespace korvel {

namespace {

using namespace dee_detail;

// The card's labels, each matched without regard to case at the start of a cleaned line;
// letters with and without accents stay different letters.
enum Label {
    LastName,
    FirstName,
    FatherName,
    BirthDate,
    IdentityDocument,
    Afm,
    Licence,
    IssueDate,
    ExpiryDate,
    TheoryLanguage,
    CreatedAt,
    DocumentCode,
    ProtocolLabel,
    LabelCount,
    NoLabel = -1
};

constexpr const char* LABEL_PATTERNS[LabelCount] = {
    "ΕΠΩΝΥΜΟ\\s*:",
    // A colon must follow directly or after blanks, so "ΟΝΟΜΑ ΠΑΤΕΡΑ:" is not the first name.
    "ΟΝΟΜΑ\\s*:",
    "ΟΝΟΜΑ\\s+ΠΑΤΕΡΑ\\s*:",
    "ΗΜ/ΝΙΑ\\s+ΓΕΝΝΗΣΗΣ\\s*:",
    // The identity label's first words ("ΑΡΙΘΜ. ΕΓΓΡΑΦΟΥ") wrap onto the line above.
    "ΤΑΥΤΟΠΟΙΗΣΗΣ\\s*:",
    "ΑΦΜ\\s*:",
    "ΑΡΙΘΜΟΣ\\s+ΑΔΕΙΑΣ\\s+ΟΔΗΓΗΣΗΣ\\s*:",
    "ΗΜ/ΝΙΑ\\s+ΕΚΔΟΣΗΣ\\s*:",
    "ΗΜ/ΝΙΑ\\s+ΛΗΞΗΣ\\s*:",
    "ΓΛΩΣΣΑ\\s+ΘΕΩΡΗΤΙΚΗΣ\\s+ΕΞΕΤΑΣΗΣ\\s*:",
    "Ημερομηνία\\s+δημιουργίας\\s*:",
    "Κωδικός\\s+εγγράφου\\s*:",
    "ΚΑΤΗΓΟΡΙΑ/ΑΡΙΘΜ\\.?\\s+ΠΡΩΤΟΚΟΛΛΟΥ\\s*:",
};

// No line can carry two of the labels (they differ within their first words), so one
// expression with a group per label tells at once which label, if any, begins a line. One
// compiled expression instead of thirteen keeps a one-off read in a fresh process cheap.
std::string all_labels_pattern() {
    std::string text = "^(?:";
    for (int label = 0; label < LabelCount; ++label) {
        text += (label > 0 ? "|(" : "(") + std::string(LABEL_PATTERNS[label]) + ')';
    }
    return text + ')';
}

// Compiled once on first use, so starting a program costs nothing. A compiled pattern is only read
// while matching, so every thread shares it. (Not one set per thread: mingw's thread-local objects
// are destroyed after their storage is gone, and the card reader's worker threads crashed at exit
// on Windows.)
constexpr auto CASELESS = TextPattern::Case::Insensitive;
struct Patterns {
    TextPattern labels{all_labels_pattern(), CASELESS};
    TextPattern bracketed_categories{"(.+?)\\s*(\\[[^\\]]+\\])\\s*$", CASELESS};
    TextPattern protocol_number{"([0-9]{1,10}/[0-9]{4})", CASELESS};
    TextPattern protocol_with_category{
        "(?:ΑΡ\\.?\\s*ΠΡΩΤΟΚ\\.?\\s*:\\s*)?([0-9]{1,10}/[0-9]{4})\\s*-\\s*([A-ZΑ-Ω0-9+]+)", CASELESS};
    TextPattern trailing_category{"(?:-|\\s)(AM|A1|A2|A|B|BE|C1E|CE|C1|C|D1E|DE|D1|D)\\s*$", CASELESS};
};

const Patterns& patterns() {
    static const Patterns instance;
    return instance;
}

constexpr std::string_view TITLE = "ΔΕΛΤΙΟ ΕΚΠΑΙΔΕΥΣΗΣ ΥΠΟΨΗΦΙΟΥ ΟΔΗΓΟΥ";

// No-break spaces and every run of white space become one space; the ends are trimmed.
std::string clean_line(std::string_view line) {
    std::string text;
    text.reserve(line.size());
    bool blank = false;
    for (std::size_t at = 0; at < line.size();) {
        const Decoded decoded = decode_utf8(line, at);
        if (is_space(decoded.code_point)) {
            blank = true;
        } else {
            if (blank && !text.empty()) {
                text += ' ';
            }
            blank = false;
            text.append(line.substr(at, decoded.length));
        }
        at += decoded.length;
    }
    return text;
}

bool is_line_break(char32_t c) {
    switch (c) {
    case U'\n':
    case U'\r':
    case 0x0B:
    case 0x0C:
    case 0x1C:
    case 0x1D:
    case 0x1E:
    case 0x85:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

std::string without_leading_colons(const std::string& text) {
    std::size_t start = 0;
    while (start < text.size()) {
        const Decoded decoded = decode_utf8(text, start);
        if (decoded.code_point != U':' && !is_space(decoded.code_point)) {
            break;
        }
        start += decoded.length;
    }
    return text.substr(start);
}

bool is_placeholder(const std::string& line) {
    return line == "_";
}

// The cleaned, non-empty lines, each with the label that begins it and where that label ends.
struct Lines {
    std::vector<std::string> text;
    std::vector<int> label;
    std::vector<std::size_t> label_end;

    std::size_t size() const { return text.size(); }

    // What stands after the label on its own line, cleaned and without the colon.
    std::string rest(std::size_t i) const {
        return without_leading_colons(clean_line(std::string_view(text[i]).substr(label_end[i])));
    }
};

Lines split_lines(const std::string& whole) {
    Lines lines;
    const TextPattern& labels = patterns().labels;
    auto add = [&](std::string_view raw) {
        std::string cleaned = clean_line(raw);
        if (cleaned.empty()) {
            return;
        }
        const TextMatch match = labels.match(cleaned);
        int label = NoLabel;
        if (match.matched()) {
            for (int group = 1; group <= LabelCount && label == NoLabel; ++group) {
                if (match.start(group) != std::string_view::npos) {
                    label = group - 1;
                }
            }
        }
        lines.label.push_back(label);
        lines.label_end.push_back(match.matched() ? match.end(0) : 0);
        lines.text.push_back(std::move(cleaned));
    };
    const std::string_view view(whole);
    std::size_t start = 0;
    for (std::size_t at = 0; at < view.size();) {
        const Decoded decoded = decode_utf8(view, at);
        at += decoded.length;
        if (is_line_break(decoded.code_point)) {
            add(view.substr(start, at - decoded.length - start));
            if (decoded.code_point == U'\r' && at < view.size() && view[at] == '\n') {
                ++at;
            }
            start = at;
        }
    }
    add(view.substr(start));
    return lines;
}

// The value of the first label line that has one: the rest of its own line, or else the first
// later line that is not a lone "_" placeholder. An empty table cell prints nothing, so when
// that later line is itself one of the card's labels, this label has no value.
std::string label_value(const Lines& lines, Label label) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines.label[i] != label) {
            continue;
        }
        std::string rest = lines.rest(i);
        if (!rest.empty()) {
            return rest;
        }
        for (std::size_t j = i + 1; j < lines.size(); ++j) {
            if (!is_placeholder(lines.text[j])) {
                if (lines.label[j] == NoLabel) {
                    return lines.text[j];
                }
                break;
            }
        }
    }
    return {};
}

// "AB123456 [B, A1]" -> number "AB123456", categories "B, A1".
std::pair<std::string, std::string> split_licence(const std::string& line) {
    const std::string text = clean_line(line);
    const TextMatch match = patterns().bracketed_categories.match(text);
    if (!match.matched()) {
        return {text, {}};
    }
    const std::string categories = match.captured(2);
    auto trimmable = [](char32_t c) { return c == U'[' || c == U']' || is_space(c); };
    return {without_outer_spaces(match.captured(1)), without_outer(categories, trimmable)};
}

// One protocol line -> (protocol number, requested category in capitals).
std::pair<std::string, std::string> split_protocol(const std::string& raw) {
    const std::string text = clean_line(raw);
    const Patterns& p = patterns();
    const TextMatch full = p.protocol_with_category.match(text);
    if (full.matched()) {
        return {full.captured(1), category_upper(full.captured(2))};
    }
    const TextMatch number = p.protocol_number.match(text);
    const TextMatch category = p.trailing_category.match(text);
    return {number.captured(1), category_upper(category.captured(1))};
}

DeeProtocolEntry make_entry(const std::string& number, const std::string& category, const std::string& raw,
                            const std::string& held_categories) {
    DeeProtocolEntry entry;
    entry.protocol_number = number;
    entry.requested_category = category;
    entry.protocol_raw = raw;
    entry.inferred_training_type = infer_training_type(entry.requested_category, held_categories);
    return entry;
}

struct ProtocolSection {
    std::vector<std::string> raw_lines;
    std::vector<DeeProtocolEntry> entries;
};

// The lines from the protocol label up to the theory-language label. A protocol printed twice
// gives one entry, though both lines stay in the raw text.
ProtocolSection read_protocols(const Lines& lines, const std::string& held_categories) {
    ProtocolSection section;
    const auto found = std::find(lines.label.begin(), lines.label.end(), ProtocolLabel);
    if (found == lines.label.end()) {
        return section;
    }
    const std::size_t first = static_cast<std::size_t>(found - lines.label.begin());
    std::string rest = lines.rest(first);
    if (!rest.empty()) {
        section.raw_lines.push_back(std::move(rest));
    }
    for (std::size_t i = first + 1; i < lines.size(); ++i) {
        if (lines.label[i] == TheoryLanguage) {
            break;
        }
        if (!is_placeholder(lines.text[i]) && patterns().protocol_number.match(lines.text[i]).matched()) {
            section.raw_lines.push_back(lines.text[i]);
        }
    }
    std::set<std::pair<std::string, std::string>> seen;
    for (const std::string& raw : section.raw_lines) {
        const auto [number, category] = split_protocol(raw);
        if ((number.empty() && category.empty()) || !seen.insert({number, category}).second) {
            continue;
        }
        section.entries.push_back(make_entry(number, category, clean_line(raw), held_categories));
    }
    return section;
}

} // namespace

DeeData parse_dee_text(const std::string& text, const std::string& source_pdf) {
    using namespace dee_detail;
    const std::string whole = without_outer_spaces(valid_utf8(text));
    if (whole.empty()) {
        throw DeeReadError(NO_TEXT);
    }
    const Lines lines = split_lines(whole);
    const bool titled = std::any_of(lines.text.begin(), lines.text.end(),
                                    [](const std::string& line) { return line.find(TITLE) != std::string::npos; });
    if (!titled) {
        throw DeeReadError(NOT_RECOGNISED);
    }

    auto value = [&lines](Label label) { return label_value(lines, label); };
    DeeData data;
    data.last_name = value(LastName);
    data.first_name = value(FirstName);
    data.father_name = value(FatherName);
    data.birth_date = value(BirthDate);
    data.identity_document = value(IdentityDocument);
    data.afm = value(Afm);
    const auto [licence_number, licence_categories] = split_licence(label_value(lines, Licence));
    data.driving_licence_number = licence_number;
    data.driving_licence_categories = licence_categories;
    data.issue_date = value(IssueDate);
    data.expiry_date = value(ExpiryDate);
    data.theory_language = value(TheoryLanguage);
    data.created_at = value(CreatedAt);
    data.document_code = value(DocumentCode);

    ProtocolSection section = read_protocols(lines, data.driving_licence_categories);
    if (!section.entries.empty()) {
        data.protocol_entries = std::move(section.entries);
        for (const std::string& line : section.raw_lines) {
            data.protocol_raw += (data.protocol_raw.empty() ? "" : "\n") + line;
        }
    } else {
        // No protocol line could be split: the label's own value is kept as the raw text and
        // still gives an entry when a number or a category can be read from it.
        const std::string raw = label_value(lines, ProtocolLabel);
        data.protocol_raw = raw;
        const auto [number, category] = split_protocol(raw);
        if (!number.empty() || !category.empty()) {
            data.protocol_entries.push_back(make_entry(number, category, raw, data.driving_licence_categories));
        }
    }
    if (!data.protocol_entries.empty()) {
        data.protocol_number = data.protocol_entries.front().protocol_number;
        data.requested_category = data.protocol_entries.front().requested_category;
    }
    data.source_pdf = source_pdf;
    data.inferred_training_type = infer_training_type(data.requested_category, data.driving_licence_categories);

    const int found =
        !data.last_name.empty() + !data.first_name.empty() + !data.expiry_date.empty() + !data.protocol_raw.empty();
    if (found < 3) {
        throw DeeReadError(TOO_FEW_FIELDS);
    }
    return data;
}

} // namespace korvel
