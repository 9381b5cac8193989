// The card reader as it was written over Qt (QString, QRegularExpression), kept as the reference
// that the reader's own text handling is compared with: same cards, same fields, same messages.
#include "dee/dee_messages.h"
#include "dee/dee_reader.h"
#include "unit/dee/qt_reference_parser.h"

#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <utility>

// The card's text as MuPDF extracts it: one printed line per text line, table cells each on a
// line of their own, so a value stands either after its label or on one of the next lines.

namespace korvel::qt_reference {

namespace {

using Regex = QRegularExpression;

Regex pattern(const QString& text) {
    return Regex(text, Regex::CaseInsensitiveOption | Regex::UseUnicodePropertiesOption);
}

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
QString all_labels_pattern() {
    QString text = QStringLiteral("^(?:");
    for (int label = 0; label < LabelCount; ++label) {
        text +=
            (label > 0 ? QStringLiteral("|(") : QStringLiteral("(")) + QString::fromUtf8(LABEL_PATTERNS[label]) + u')';
    }
    return text + u')';
}

// Compiled once per thread on first use, so starting a program costs nothing.
struct Patterns {
    Regex labels = pattern(all_labels_pattern());
    Regex bracketed_categories = pattern(QStringLiteral("(.+?)\\s*(\\[[^\\]]+\\])\\s*$"));
    Regex protocol_number = pattern(QStringLiteral("([0-9]{1,10}/[0-9]{4})"));
    Regex protocol_with_category =
        pattern(QStringLiteral("(?:ΑΡ\\.?\\s*ΠΡΩΤΟΚ\\.?\\s*:\\s*)?([0-9]{1,10}/[0-9]{4})\\s*-\\s*([A-ZΑ-Ω0-9+]+)"));
    Regex trailing_category = pattern(QStringLiteral("(?:-|\\s)(AM|A1|A2|A|B|BE|C1E|CE|C1|C|D1E|DE|D1|D)\\s*$"));
};

const Patterns& patterns() {
    thread_local const Patterns instance;
    return instance;
}

const QString TITLE = QStringLiteral("ΔΕΛΤΙΟ ΕΚΠΑΙΔΕΥΣΗΣ ΥΠΟΨΗΦΙΟΥ ΟΔΗΓΟΥ");

// No-break spaces and every run of white space become one space; the ends are trimmed.
// (QChar::isSpace covers the no-break space and the other Unicode blanks.)
QString clean_line(QStringView line) {
    QString text;
    text.reserve(line.size());
    bool blank = false;
    for (const QChar c : line) {
        if (c.isSpace()) {
            blank = true;
            continue;
        }
        if (blank && !text.isEmpty()) {
            text += u' ';
        }
        blank = false;
        text += c;
    }
    return text;
}

bool is_line_break(QChar c) {
    switch (c.unicode()) {
    case u'\n':
    case u'\r':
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

QString without_leading_colons(const QString& text) {
    qsizetype start = 0;
    while (start < text.size() && (text[start] == u':' || text[start].isSpace())) {
        ++start;
    }
    return text.mid(start);
}

bool is_placeholder(const QString& line) {
    return line == u"_";
}

// The cleaned, non-empty lines, each with the label that begins it and where that label ends.
struct Lines {
    QStringList text;
    QList<int> label;
    QList<qsizetype> label_end;

    qsizetype size() const { return text.size(); }

    // What stands after the label on its own line, cleaned and without the colon.
    QString rest(qsizetype i) const {
        return without_leading_colons(clean_line(QStringView(text[i]).mid(label_end[i])));
    }
};

Lines split_lines(const QString& whole) {
    Lines lines;
    const Regex& labels = patterns().labels;
    auto add = [&](QStringView raw) {
        QString cleaned = clean_line(raw);
        if (cleaned.isEmpty()) {
            return;
        }
        const QRegularExpressionMatch match = labels.match(cleaned);
        int label = NoLabel;
        if (match.hasMatch()) {
            for (int group = 1; group <= LabelCount && label == NoLabel; ++group) {
                if (match.capturedStart(group) >= 0) {
                    label = group - 1;
                }
            }
        }
        lines.label.append(label);
        lines.label_end.append(match.hasMatch() ? match.capturedEnd(0) : 0);
        lines.text.append(std::move(cleaned));
    };
    qsizetype start = 0;
    for (qsizetype i = 0; i < whole.size(); ++i) {
        if (is_line_break(whole[i])) {
            add(QStringView(whole).mid(start, i - start));
            if (whole[i] == u'\r' && i + 1 < whole.size() && whole[i + 1] == u'\n') {
                ++i;
            }
            start = i + 1;
        }
    }
    add(QStringView(whole).mid(start));
    return lines;
}

// The value of the first label line that has one: the rest of its own line, or else the first
// later line that is not a lone "_" placeholder. An empty table cell prints nothing, so when
// that later line is itself one of the card's labels, this label has no value.
QString label_value(const Lines& lines, Label label) {
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines.label[i] != label) {
            continue;
        }
        const QString rest = lines.rest(i);
        if (!rest.isEmpty()) {
            return rest;
        }
        for (qsizetype j = i + 1; j < lines.size(); ++j) {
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
ProtocolSection read_protocols(const Lines& lines, const std::string& held_categories) {
    ProtocolSection section;
    const qsizetype first = lines.label.indexOf(ProtocolLabel);
    if (first < 0) {
        return section;
    }
    const QString rest = lines.rest(first);
    if (!rest.isEmpty()) {
        section.raw_lines.append(rest);
    }
    for (qsizetype i = first + 1; i < lines.size(); ++i) {
        if (lines.label[i] == TheoryLanguage) {
            break;
        }
        if (!is_placeholder(lines.text[i]) && patterns().protocol_number.match(lines.text[i]).hasMatch()) {
            section.raw_lines.append(lines.text[i]);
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

} // namespace

DeeData parse_dee_text(const std::string& text, const std::string& source_pdf) {
    using namespace korvel::dee_detail;
    const QString whole = QString::fromStdString(text).trimmed();
    if (whole.isEmpty()) {
        throw DeeReadError(NO_TEXT);
    }
    const Lines lines = split_lines(whole);
    const bool titled =
        std::any_of(lines.text.begin(), lines.text.end(), [](const QString& line) { return line.contains(TITLE); });
    if (!titled) {
        throw DeeReadError(NOT_RECOGNISED);
    }

    auto value = [&lines](Label label) { return label_value(lines, label).toStdString(); };
    DeeData data;
    data.last_name = value(LastName);
    data.first_name = value(FirstName);
    data.father_name = value(FatherName);
    data.birth_date = value(BirthDate);
    data.identity_document = value(IdentityDocument);
    data.afm = value(Afm);
    const auto [licence_number, licence_categories] = split_licence(label_value(lines, Licence));
    data.driving_licence_number = licence_number.toStdString();
    data.driving_licence_categories = licence_categories.toStdString();
    data.issue_date = value(IssueDate);
    data.expiry_date = value(ExpiryDate);
    data.theory_language = value(TheoryLanguage);
    data.created_at = value(CreatedAt);
    data.document_code = value(DocumentCode);

    ProtocolSection section = read_protocols(lines, data.driving_licence_categories);
    if (!section.entries.empty()) {
        data.protocol_entries = std::move(section.entries);
        data.protocol_raw = section.raw_lines.join(u'\n').toStdString();
    } else {
        // No protocol line could be split: the label's own value is kept as the raw text and
        // still gives an entry when a number or a category can be read from it.
        const QString raw = label_value(lines, ProtocolLabel);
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

} // namespace korvel::qt_reference


namespace korvel::qt_reference {

namespace {

// Latin letters and digits only: a category typed in Greek capitals (a Greek "Β") is left
// without a training category, so the user picks one by hand.
QString requested_code(const QString& requested) {
    QString code;
    for (const QChar c : requested.toUpper()) {
        if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) {
            code += c;
        }
    }
    return code;
}

bool holds_category_starting_with(const QString& held, QChar letter) {
    thread_local const QRegularExpression separators(QStringLiteral("[,;/\\s]+"),
                                                     QRegularExpression::UseUnicodePropertiesOption);
    QString text = held;
    text.remove(u'[').remove(u']');
    const QStringList tokens = text.split(separators, Qt::SkipEmptyParts);
    for (const QString& token : tokens) {
        if (token.toUpper().startsWith(letter)) {
            return true;
        }
    }
    return false;
}

} // namespace

std::string infer_training_type(const std::string& requested_category, const std::string& held_categories) {
    const QString code = requested_code(QString::fromStdString(requested_category));
    const QString held = QString::fromStdString(held_categories);
    if (code == u"A" || code == u"A1" || code == u"A2" || code == u"AM") {
        return "ΜΟΤΟ";
    }
    if (code == u"B" || code == u"BE") {
        return "ΕΡΑΣΙΤΕΧΝΙΚΗ Β";
    }
    if (code == u"C" || code == u"C1" || code == u"CE" || code == u"C1E") {
        return holds_category_starting_with(held, u'D') ? "ΕΠΕΚΤΑΣΗ ΣΕ C αν έχει D" : "ΕΠΑΓΓΕΛΜΑΤΙΚΗ C";
    }
    if (code == u"D" || code == u"D1" || code == u"DE" || code == u"D1E") {
        return holds_category_starting_with(held, u'C') ? "ΕΠΕΚΤΑΣΗ ΣΕ D αν έχει C" : "ΕΠΑΓΓΕΛΜΑΤΙΚΗ D";
    }
    return {};
}

} // namespace korvel::qt_reference
