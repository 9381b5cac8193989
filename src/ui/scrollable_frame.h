#pragma once

// The lesson table's scroll area: a white drawing area with scroll bars on the right and
// below, holding an inner panel anchored at its top left. The panel is as wide as the area,
// or wider when its content needs it (then the area scrolls sideways).

#include <QPointer>
#include <QScrollArea>

#include <utility>
#include <vector>

class QLabel;

namespace korvel::ui {

class ScrollableFrame : public QScrollArea {
    Q_OBJECT
public:
    explicit ScrollableFrame(QWidget* parent = nullptr);

    QWidget* inner() const { return inner_; }

    // One wheel turn of `delta` (120 per notch) scrolls by -(delta / 120) units.
    void scroll_by_wheel(int delta);
    int scroll_unit() const;

    // The column headers of the inner panel's top row: once the rows scroll up, copies of them
    // stay at the top of the drawing area, following the columns sideways, so the user always
    // sees which column is which. A new call replaces the headers of the previous one.
    void set_sticky_headers(const std::vector<QLabel*>& headers);
    void scroll_to_top();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place_sticky_headers();

    QWidget* inner_ = nullptr;
    QWidget* header_strip_ = nullptr;
    std::vector<std::pair<QPointer<QLabel>, QLabel*>> sticky_; // (header in the table, its copy)
};

} // namespace korvel::ui
