#include "dee/dee_messages.h"
#include "dee/dee_reader.h"

#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <utility>

// The card's text as MuPDF extracts it: one printed line per text line, table cells each on a
// line of their own, so a value stands either after its label or on one of the next lines.

namespace korvel {

namespace {

using Regex = QRegularExpression;

Regex pattern(const char* text) {
    Regex re(QString::fromUtf8(text), Regex::CaseInsensitiveOption | Regex::UseUnicodePropertiesOption);
    re.optimize();
    return re;
}

// Compiled once per thread on first use, so starting a program costs nothing.
struct Patterns {
    Regex white_space = pattern("\\s+");
    Regex line_break = pattern("\\r\\n|[\\n\\r\\x{0B}\\x{0C}\\x{1C}-\\x{1E}\\x{85}\\x{2028}\\x{2029}]");
    Regex last_name = pattern("^ΕΠΩΝΥΜΟ\\s*:");
    Regex first_name = pattern("^ΟΝΟΜΑ\\s*:");
    Regex father_name = pattern("^ΟΝΟΜΑ\\s+ΠΑΤΕΡΑ\\s*:");
    Regex birth_date = pattern("^ΗΜ/ΝΙΑ\\s+ΓΕΝΝΗΣΗΣ\\s*:");
    Regex identity_document = pattern("^ΤΑΥΤΟΠΟΙΗΣΗΣ\\s*:");
    Regex afm = pattern("^ΑΦΜ\\s*:");
    Regex licence = pattern("^ΑΡΙΘΜΟΣ\\s+ΑΔΕΙΑΣ\\s+ΟΔΗΓΗΣΗΣ\\s*:");
    Regex issue_date = pattern("^ΗΜ/ΝΙΑ\\s+ΕΚΔΟΣΗΣ\\s*:");
    Regex expiry_date = pattern("^ΗΜ/ΝΙΑ\\s+ΛΗΞΗΣ\\s*:");
    Regex theory_language = pattern("^ΓΛΩΣΣΑ\\s+ΘΕΩΡΗΤΙΚΗΣ\\s+ΕΞΕΤΑΣΗΣ\\s*:");
    Regex created_at = pattern("^Ημερομηνία\\s+δημιουργίας\\s*:");
    Regex document_code = pattern("^Κωδικός\\s+εγγράφου\\s*:");
    Regex protocol_label = pattern("^ΚΑΤΗΓΟΡΙΑ/ΑΡΙΘΜ\\.?\\s+ΠΡΩΤΟΚΟΛΛΟΥ\\s*:");
    Regex bracketed_categories = pattern("(.+?)\\s*(\\[[^\\]]+\\])\\s*$");
    Regex protocol_number = pattern("([0-9]{1,10}/[0-9]{4})");
    Regex protocol_with_category =
        pattern("(?:ΑΡ\\.?\\s*ΠΡΩΤΟΚ\\.?\\s*:\\s*)?([0-9]{1,10}/[0-9]{4})\\s*-\\s*([A-ZΑ-Ω0-9+]+)");
    Regex trailing_category = pattern("(?:-|\\s)(AM|A1|A2|A|B|BE|C1E|CE|C1|C|D1E|DE|D1|D)\\s*$");

    bool is_label(const QString& line) const {
        for (const Regex* label :
             {&last_name, &first_name, &father_name, &birth_date, &identity_document, &afm, &licence, &issue_date,
              &expiry_date, &theory_language, &created_at, &document_code, &protocol_label}) {
            if (label->match(line).hasMatch()) {
                return true;
            }
        }
        return false;
    }
};

const Patterns& patterns() {
    thread_local const Patterns instance;
    return instance;
}

const QString TITLE = QStringLiteral("ΔΕΛΤΙΟ ΕΚΠΑΙΔΕΥΣΗΣ ΥΠΟΨΗΦΙΟΥ ΟΔΗΓΟΥ");

// No-break spaces and every run of white space become one space; the ends are trimmed.
QString clean_line(const QString& line) {
    QString text = line;
    text.replace(QChar(0x00A0), u' ');
    text.replace(patterns().white_space, QStringLiteral(" "));
    return text.trimmed();
}

QString without_leading_colons(const QString& text) {
    qsizetype start = 0;
    while (start < text.size() && (text[start] == u':' || text[start].isSpace())) {
        ++start;
    }
    return text.mid(start);
}

// What stands after the label on its own line, cleaned and without the colon.
QString rest_after(const QString& line, const QRegularExpressionMatch& match) {
    return without_leading_colons(clean_line(line.mid(match.capturedEnd(0))));
}

bool is_placeholder(const QString& line) {
    return line == u"_";
}

// The value of the first label line that has one: the rest of its own line, or else the first
// later line that is not a lone "_" placeholder. An empty table cell prints nothing, so when
// that later line is itself one of the card's labels, this label has no value.
QString label_value(const QStringList& lines, const Regex& label) {
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QRegularExpressionMatch match = label.match(lines[i]);
        if (!match.hasMatch()) {
            continue;
        }
        const QString rest = rest_after(lines[i], match);
        if (!rest.isEmpty()) {
            return rest;
        }
        for (qsizetype j = i + 1; j < lines.size(); ++j) {
            if (!is_placeholder(lines[j])) {
                if (!patterns().is_label(lines[j])) {
                    return lines[j];
                }
                break;
            }
        }
    }
    return {};
}

// "AB123456 [B, A1]" -> number "AB123456", categories "B, A1".
std::pair<QString, QString> split_licence(const QString& line) {
    const QString text = clean_line(line);
    const QRegularExpressionMatch match = patterns().bracketed_categories.match(text);
    if (!match.hasMatch()) {
        return {text, {}};
    }
    QString categories = match.captured(2);
    qsizetype start = 0;
    qsizetype end = categories.size();
    auto trimmable = [](QChar c) { return c == u'[' || c == u']' || c.isSpace(); };
    while (start < end && trimmable(categories[start])) {
        ++start;
    }
    while (end > start && trimmable(categories[end - 1])) {
        --end;
    }
    return {match.captured(1).trimmed(), categories.mid(start, end - start)};
}

// One protocol line -> (protocol number, requested category in capitals).
std::pair<QString, QString> split_protocol(const QString& raw) {
    const QString text = clean_line(raw);
    const Patterns& p = patterns();
    const QRegularExpressionMatch full = p.protocol_with_category.match(text);
    if (full.hasMatch()) {
        return {full.captured(1), full.captured(2).toUpper()};
    }
    const QRegularExpressionMatch number = p.protocol_number.match(text);
    const QRegularExpressionMatch category = p.trailing_category.match(text);
    return {number.hasMatch() ? number.captured(1) : QString(),
            category.hasMatch() ? category.captured(1).toUpper() : QString()};
}

DeeProtocolEntry make_entry(const QString& number, const QString& category, const QString& raw,
                            const std::string& held_categories) {
    DeeProtocolEntry entry;
    entry.protocol_number = number.toStdString();
    entry.requested_category = category.toStdString();
    entry.protocol_raw = raw.toStdString();
    entry.inferred_training_type = infer_training_type(entry.requested_category, held_categories);
    return entry;
}

struct ProtocolSection {
    QStringList raw_lines;
    std::vector<DeeProtocolEntry> entries;
};

// The lines from the protocol label up to the theory-language label. A protocol printed twice
// gives one entry, though both lines stay in the raw text.
ProtocolSection read_protocols(const QStringList& lines, const std::string& held_categories) {
    const Patterns& p = patterns();
    ProtocolSection section;
    qsizetype first = -1;
    QRegularExpressionMatch label;
    for (qsizetype i = 0; i < lines.size() && first < 0; ++i) {
        label = p.protocol_label.match(lines[i]);
        if (label.hasMatch()) {
            first = i;
        }
    }
    if (first < 0) {
        return section;
    }
    const QString rest = rest_after(lines[first], label);
    if (!rest.isEmpty()) {
        section.raw_lines.append(rest);
    }
    for (qsizetype i = first + 1; i < lines.size(); ++i) {
        if (p.theory_language.match(lines[i]).hasMatch()) {
            break;
        }
        if (!is_placeholder(lines[i]) && p.protocol_number.match(lines[i]).hasMatch()) {
            section.raw_lines.append(lines[i]);
        }
    }
    QSet<std::pair<QString, QString>> seen;
    for (const QString& raw : std::as_const(section.raw_lines)) {
        const auto [number, category] = split_protocol(raw);
        if ((number.isEmpty() && category.isEmpty()) || seen.contains({number, category})) {
            continue;
        }
        seen.insert({number, category});
        section.entries.push_back(make_entry(number, category, clean_line(raw), held_categories));
    }
    return section;
}

QStringList clean_lines(const QString& text) {
    QStringList lines;
    for (const QString& line : text.split(patterns().line_break)) {
        QString cleaned = clean_line(line);
        if (!cleaned.isEmpty()) {
            lines.append(std::move(cleaned));
        }
    }
    return lines;
}

} // namespace

DeeData parse_dee_text(const std::string& text, const std::string& source_pdf) {
    using namespace dee_detail;
    const QString whole = QString::fromStdString(text).trimmed();
    if (whole.isEmpty()) {
        throw DeeReadError(NO_TEXT);
    }
    const QStringList lines = clean_lines(whole);
    const bool titled =
        std::any_of(lines.begin(), lines.end(), [](const QString& line) { return line.contains(TITLE); });
    if (!titled) {
        throw DeeReadError(NOT_RECOGNISED);
    }

    const Patterns& p = patterns();
    auto value = [&lines](const Regex& label) { return label_value(lines, label).toStdString(); };
    DeeData data;
    data.last_name = value(p.last_name);
    data.first_name = value(p.first_name);
    data.father_name = value(p.father_name);
    data.birth_date = value(p.birth_date);
    data.identity_document = value(p.identity_document);
    data.afm = value(p.afm);
    const auto [licence_number, licence_categories] = split_licence(label_value(lines, p.licence));
    data.driving_licence_number = licence_number.toStdString();
    data.driving_licence_categories = licence_categories.toStdString();
    data.issue_date = value(p.issue_date);
    data.expiry_date = value(p.expiry_date);
    data.theory_language = value(p.theory_language);
    data.created_at = value(p.created_at);
    data.document_code = value(p.document_code);

    ProtocolSection section = read_protocols(lines, data.driving_licence_categories);
    if (!section.entries.empty()) {
        data.protocol_entries = std::move(section.entries);
        data.protocol_raw = section.raw_lines.join(u'\n').toStdString();
    } else {
        // No protocol line could be split: the label's own value is kept as the raw text and
        // still gives an entry when a number or a category can be read from it.
        const QString raw = label_value(lines, p.protocol_label);
        data.protocol_raw = raw.toStdString();
        const auto [number, category] = split_protocol(raw);
        if (!number.isEmpty() || !category.isEmpty()) {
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
