#pragma once

// The lesson table's scroll area: a white drawing area with scroll bars on the right and
// below, holding an inner panel anchored at its top left. The panel is as wide as the area,
// or wider when its content needs it (then the area scrolls sideways).

#include <QScrollArea>

namespace korvel::ui {

class ScrollableFrame : public QScrollArea {
    Q_OBJECT
public:
    explicit ScrollableFrame(QWidget* parent = nullptr);

    QWidget* inner() const { return inner_; }

    // One wheel turn of `delta` (120 per notch) scrolls by -(delta / 120) units.
    void scroll_by_wheel(int delta);
    int scroll_unit() const;

private:
    QWidget* inner_ = nullptr;
};

} // namespace korvel::ui
