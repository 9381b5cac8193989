/*
 * Tidies a typed time at two strengths through normalize_time(): key releases ask for a
 * provisional result, while Return, a paste or leaving the field ask for the final one. Text is
 * rewritten only when the result differs, which spares the cursor a needless jump.
 */
#include "ui/smart_time_entry.h"

#include "core/date_time.h"

#include <QKeyEvent>
#include <QTimer>

namespace korvel::ui {
namespace {

bool has_separator(const QString& text) {
    for (const QChar c : text) {
        if (c == QLatin1Char(':') || c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char(' ')) {
            return true;
        }
    }
    return false;
}

int digit_count(const QString& text) {
    int count = 0;
    for (const QChar c : text) {
        count += c.isDigit() ? 1 : 0;
    }
    return count;
}

} // namespace

SmartTimeEntry::SmartTimeEntry(QWidget* parent) : CommitLineEdit(parent) {
    setAlignment(Qt::AlignCenter);
}

// The flag makes keyReleaseEvent() stand back while the text is being replaced.
void SmartTimeEntry::write(const QString& text) {
    writing_ = true;
    setText(text);
    setCursorPosition(static_cast<int>(text.size()));
    writing_ = false;
}

void SmartTimeEntry::normalize_final() {
    const auto result = normalize_time(text().toStdString(), true);
    if (result) {
        const QString value = QString::fromStdString(*result);
        if (value != text()) {
            write(value);
        }
    }
}

void SmartTimeEntry::on_pasted() {
    normalize_final();
    Q_EMIT committed();
}

void SmartTimeEntry::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Done before the base class sees the key, so it works on the finished text.
        normalize_final();
    }
    const bool paste = event->matches(QKeySequence::Paste);
    CommitLineEdit::keyPressEvent(event);
    if (paste) {
        // Deferred to the event loop, after the paste has been applied.
        QTimer::singleShot(0, this, &SmartTimeEntry::on_pasted);
    }
}

void SmartTimeEntry::keyReleaseEvent(QKeyEvent* event) {
    CommitLineEdit::keyReleaseEvent(event);
    if (writing_) {
        return;
    }
    const QString current = text();
    // "083" waits, while "0830" and "8:" go on.
    if (digit_count(current) < 4 && !has_separator(current)) {
        return; // 830 stays 830 until the field is left
    }
    const auto result = normalize_time(current.toStdString(), false);
    if (result) {
        const QString value = QString::fromStdString(*result);
        if (value != current) {
            write(value);
        }
    }
}

void SmartTimeEntry::focusOutEvent(QFocusEvent* event) {
    // Opening a context menu is not leaving the field.
    if (event->reason() != Qt::PopupFocusReason) {
        normalize_final();
    }
    CommitLineEdit::focusOutEvent(event);
}

} // namespace korvel::ui
