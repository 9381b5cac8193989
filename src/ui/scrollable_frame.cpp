#include "ui/scrollable_frame.h"

#include <QScrollBar>

#include <algorithm>

namespace korvel::ui {

ScrollableFrame::ScrollableFrame(QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("lesson_scroll"));
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The panel follows the area's width but never gets narrower than it asks for; its height is
    // its own (the table's layout keeps the rows at the top).
    setWidgetResizable(true);
    inner_ = new QWidget;
    inner_->setObjectName(QStringLiteral("lesson_table_inner"));
    inner_->setAutoFillBackground(true);
    inner_->setStyleSheet(QStringLiteral("#lesson_table_inner { background: #ffffff; }"));
    setWidget(inner_);
    // Selectors by name: a bare declaration here would reach every cell of the table too.
    viewport()->setObjectName(QStringLiteral("lesson_viewport"));
    viewport()->setStyleSheet(QStringLiteral("#lesson_viewport { background: #ffffff; }"));
}

int ScrollableFrame::scroll_unit() const {
    return std::max(20, viewport()->height() / 10);
}

void ScrollableFrame::scroll_by_wheel(int delta) {
    const int units = -(delta / 120); // truncated toward zero
    if (units != 0) {
        verticalScrollBar()->setValue(verticalScrollBar()->value() + units * scroll_unit());
    }
}

} // namespace korvel::ui
