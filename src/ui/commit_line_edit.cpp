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
        if (return_passes_on_) {
            event->ignore(); // on to the parent, after the commit has tidied the value
        }
        return;
    }
    QLineEdit::keyPressEvent(event);
}

} // namespace korvel::ui
