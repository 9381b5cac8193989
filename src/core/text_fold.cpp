#include "core/text_fold.h"

#include "core/text_trim.h"

#include <QList>
#include <QString>

namespace korvel {

namespace {

QString to_qstring(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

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

std::string case_fold_key(std::string_view text) {
    const std::string_view trimmed_text = trim_view(text);
    if (trimmed_text.empty()) {
        return {};
    }
    return to_qstring(trimmed_text).toCaseFolded().toStdString();
}

} // namespace korvel
