#include "ui/scrollable_frame.h"

#include "ui/app_style.h"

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
    // White behind the rows, by palette: a style sheet here would put every cell of the table
    // under Qt's slower style sheet style.
    set_colours(inner_, QColor(), Qt::white);
    setWidget(inner_);
    viewport()->setObjectName(QStringLiteral("lesson_viewport"));
    set_colours(viewport(), QColor(), Qt::white);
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
