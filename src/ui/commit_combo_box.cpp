/*
 * Lets the base class finish its focus-out, then emits left() unless a pop-up took the focus or
 * the list is open.
 */
#include "ui/commit_combo_box.h"

#include <QAbstractItemView>
#include <QFocusEvent>

namespace korvel::ui {

CommitComboBox::CommitComboBox(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
}

void CommitComboBox::focusOutEvent(QFocusEvent* event) {
    QComboBox::focusOutEvent(event);
    if (event->reason() != Qt::PopupFocusReason && !view()->isVisible()) {
        Q_EMIT left();
    }
}

} // namespace korvel::ui
