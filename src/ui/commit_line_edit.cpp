#include "ui/commit_line_edit.h"

#include <QFocusEvent>
#include <QKeyEvent>

namespace korvel::ui {

void CommitLineEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (event->reason() != Qt::PopupFocusReason) {
        Q_EMIT committed();
    }
}

void CommitLineEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        Q_EMIT committed();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

} // namespace korvel::ui
