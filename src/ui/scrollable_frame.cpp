#include "ui/scrollable_frame.h"

#include "ui/app_style.h"

#include <QEvent>
#include <QLabel>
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

void ScrollableFrame::scroll_to_top() {
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
}

void ScrollableFrame::set_sticky_headers(const std::vector<QLabel*>& headers) {
    for (auto& [source, copy] : sticky_) {
        if (source != nullptr) {
            source->removeEventFilter(this);
        }
        delete copy;
    }
    sticky_.clear();
    if (header_strip_ == nullptr) {
        header_strip_ = new QWidget(viewport());
        header_strip_->setObjectName(QStringLiteral("sticky_headers"));
        set_colours(header_strip_, QColor(), Qt::white);
        header_strip_->hide();
        inner_->installEventFilter(this);     // scrolling moves it, rows resize it
        viewport()->installEventFilter(this); // the area's own size
        connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &ScrollableFrame::place_sticky_headers);
        connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &ScrollableFrame::place_sticky_headers);
    }
    for (QLabel* source : headers) {
        source->installEventFilter(this); // the columns' widths change with the rows
        sticky_.emplace_back(source, nullptr);
    }
    place_sticky_headers();
}

void ScrollableFrame::place_sticky_headers() {
    if (header_strip_ == nullptr) {
        return;
    }
    // At the top the table's own headers show; the copies only cover rows scrolled under them,
    // and are made the first time that happens (most tables are built and left unscrolled).
    if (verticalScrollBar()->value() <= 0) {
        header_strip_->hide();
        return;
    }
    int bottom = 0;
    for (auto& [source, copy] : sticky_) {
        if (source == nullptr || source->isHidden()) {
            if (copy != nullptr) {
                copy->hide();
            }
            continue;
        }
        if (copy == nullptr) {
            copy = new QLabel(source->text(), header_strip_);
            set_style_name(copy, source->property("kstyle").toByteArray().constData());
            copy->setAlignment(source->alignment());
        }
        // The copy sits where the header would be if the rows had not scrolled up.
        const QRect cell = source->geometry();
        const QPoint at = source->parentWidget()->mapTo(viewport(), cell.topLeft());
        copy->setGeometry(at.x(), cell.y(), cell.width(), cell.height());
        copy->show();
        bottom = std::max(bottom, cell.bottom() + 1);
    }
    const bool shown = bottom > 0;
    header_strip_->setGeometry(0, 0, viewport()->width(), bottom);
    header_strip_->setVisible(shown);
    if (shown) {
        header_strip_->raise();
    }
}

bool ScrollableFrame::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        if (watched == inner_ || watched == viewport() || qobject_cast<QLabel*>(watched) != nullptr) {
            place_sticky_headers();
        }
        break;
    default:
        break;
    }
    return QScrollArea::eventFilter(watched, event);
}

} // namespace korvel::ui
