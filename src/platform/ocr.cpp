#include "platform/ocr.h"

#include <QString>

namespace korvel::platform {

std::string monotonic_greek(const std::string& text) {
    const QString decomposed = QString::fromStdString(text).normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        switch (c.unicode()) {
        case 0x00B5: // micro sign
            out += QChar(0x03BC);
            break;
        case 0x0300: // varia
        case 0x0342: // perispomeni
            out += QChar(0x0301);
            break;
        case 0x0313: // psili
        case 0x0314: // dasia
        case 0x0345: // ypogegrammeni
            break;
        default:
            out += c;
        }
    }
    // A breathing and an accent on one letter leave the accent alone; two accents on one letter
    // (varia followed by a tonos) keep one.
    out.replace(QString(QChar(0x0301)) + QChar(0x0301), QString(QChar(0x0301)));
    return out.normalized(QString::NormalizationForm_C).toStdString();
}

} // namespace korvel::platform
