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

namespace {

// The sentences of one line: each ends at ".", "!", ";" or the Greek question mark followed by
// white space, or at the end of the line; "X.pdf" is not an end.
QStringList sentences_of(const QString& line) {
    QStringList sentences;
    qsizetype start = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        const bool end_mark = c == u'.' || c == u'!' || c == u';' || c == QChar(0x037E);
        if (end_mark && (i + 1 == line.size() || line.at(i + 1).isSpace())) {
            sentences.append(line.mid(start, i + 1 - start).trimmed());
            start = i + 1;
        }
    }
    if (start < line.size()) {
        sentences.append(line.mid(start).trimmed());
    }
    sentences.removeAll(QString());
    return sentences;
}

bool holds(const QString& text, const std::string& folded_mark) {
    return fold_text(text.toStdString()).find(folded_mark) != std::string::npos;
}

// The words nearest the mark, as many as `limit` characters take.
QString around_mark(const QString& sentence, const std::string& folded_mark, qsizetype limit) {
    const QStringList words = sentence.split(u' ', Qt::SkipEmptyParts);
    // The mark ends at the first word whose text up to it holds the mark, and starts at the last
    // word from which the text up to there still holds it.
    qsizetype last = 0;
    while (last + 1 < words.size() && !holds(words.mid(0, last + 1).join(u' '), folded_mark)) {
        ++last;
    }
    qsizetype first = last;
    while (first > 0 && !holds(words.mid(first, last - first + 1).join(u' '), folded_mark)) {
        --first;
    }
    qsizetype length = words.mid(first, last - first + 1).join(u' ').size();
    bool grew = true;
    while (grew) {
        grew = false;
        if (first > 0 && length + 1 + words.at(first - 1).size() <= limit) {
            length += 1 + words.at(--first).size();
            grew = true;
        }
        if (last + 1 < words.size() && length + 1 + words.at(last + 1).size() <= limit) {
            length += 1 + words.at(++last).size();
            grew = true;
        }
    }
    QString kept = words.mid(first, last - first + 1).join(u' ');
    if (first > 0) {
        kept.prepend(QStringLiteral("… "));
    }
    if (last + 1 < words.size()) {
        kept.append(QStringLiteral(" …"));
    }
    return kept;
}

} // namespace

std::string notice_point(std::string_view notice, std::string_view mark, std::size_t limit) {
    const std::string folded_mark = fold_text(mark);
    const QString text = QString::fromUtf8(notice.data(), static_cast<qsizetype>(notice.size()));
    QStringList kept;
    for (const QString& line : text.split(u'\n')) {
        for (const QString& sentence : sentences_of(line.simplified())) {
            if (!holds(sentence, folded_mark)) {
                continue;
            }
            const QString point = sentence.size() > static_cast<qsizetype>(limit)
                                      ? around_mark(sentence, folded_mark, static_cast<qsizetype>(limit))
                                      : sentence;
            // A notice that says it more than once: the first saying, and the others while room is left.
            if (!kept.isEmpty() && kept.join(u' ').size() + 1 + point.size() > static_cast<qsizetype>(limit)) {
                continue;
            }
            kept.append(point);
        }
    }
    if (kept.isEmpty()) {
        return text.simplified().toStdString();
    }
    return kept.join(u' ').toStdString();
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
