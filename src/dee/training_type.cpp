#include "dee/dee_reader.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace korvel {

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

} // namespace korvel
