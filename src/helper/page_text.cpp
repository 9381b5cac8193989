#include "helper/page_text.h"

#include "core/text_fold.h"
#include "helper/webdriver/element.h"
#include "helper/webdriver/errors.h"

#include <QList>
#include <QString>

namespace korvel::helper {

std::string fold_text(std::string_view text) {
    return korvel::fold_text(text);
}

std::string compact_text(std::string_view text) {
    const QString folded = QString::fromStdString(fold_text(text));
    QString kept;
    for (const uint value : folded.toUcs4()) {
        const char32_t code = value;
        if (QChar::isLetterOrNumber(code)) {
            kept.append(QString::fromUcs4(&code, 1));
        }
    }
    return kept.toStdString();
}

std::vector<webdriver::Element> visible(const std::vector<webdriver::Element>& elements) {
    std::vector<webdriver::Element> shown;
    for (const auto& element : elements) {
        try {
            if (element.is_displayed()) {
                shown.push_back(element);
            }
        } catch (const webdriver::StaleElementError&) {
        }
    }
    return shown;
}

} // namespace korvel::helper
