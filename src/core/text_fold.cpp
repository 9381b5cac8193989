#include "core/text_fold.h"

#include <QList>
#include <QString>

#include <string_view>

namespace korvel {

namespace {

QString to_qstring(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The Latin capitals that plates are typed with in place of the Greek ones, letter for letter.
constexpr std::u16string_view LATIN_LOOK_ALIKES = u"ABEZHIKMNOPTXY";
constexpr std::u16string_view GREEK_LETTERS = u"ΑΒΕΖΗΙΚΜΝΟΡΤΧΥ";
static_assert(LATIN_LOOK_ALIKES.size() == GREEK_LETTERS.size());

} // namespace

std::string fold_text(std::string_view text) {
    const QString decomposed = to_qstring(text).normalized(QString::NormalizationForm_D);
    QString kept;
    kept.reserve(decomposed.size());
    for (const uint value : decomposed.toUcs4()) {
        const char32_t code = value;
        if (QChar::category(code) != QChar::Mark_NonSpacing) {
            kept.append(QString::fromUcs4(&code, 1));
        }
    }
    return kept.toUpper().simplified().toStdString();
}

std::string code_key(std::string_view text) {
    const QString folded = QString::fromStdString(fold_text(text));
    QString key;
    key.reserve(folded.size());
    for (const QChar c : folded) {
        // U+2212 MINUS SIGN is a mathematical symbol, not a dash, but is typed as one.
        if (c.isSpace() || c.category() == QChar::Punctuation_Dash || c == QChar(0x2212)) {
            continue;
        }
        const std::size_t twin = LATIN_LOOK_ALIKES.find(c.unicode());
        key.append(twin == std::u16string_view::npos ? c : QChar(GREEK_LETTERS[twin]));
    }
    return key.toStdString();
}

} // namespace korvel
