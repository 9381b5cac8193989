#pragma once

// The same clipboard keys and right-click edit menu in every text field of every window of the
// process. One instance, installed as an application-wide event filter by the main window once
// its widgets exist, serves the dialogs, the practice window and the helper windows alike.

#include <QObject>
#include <QPointer>

#include <optional>

class QKeyEvent;
class QMenu;
class QWidget;

namespace korvel::ui {

enum class ClipboardAction { Copy, Cut, Paste, SelectAll };

class ClipboardSupport : public QObject {
    Q_OBJECT
public:
    // The menu belongs to `owner` (the main window).
    explicit ClipboardSupport(QWidget* owner);
    ~ClipboardSupport() override;

    // Single-line entries (a time field included), multi-line text areas and combo boxes, as
    // the widget that receives keys and clicks for them (a text area's viewport counts as the
    // text area, a combo box's own entry as the combo box's entry).
    static QWidget* editable_target(QWidget* widget);
    static bool is_editable_widget(QWidget* widget) { return editable_target(widget) != nullptr; }

    // Acts on `widget`, or on the widget with the keyboard focus when none is given. False when
    // there is no editable target, so the caller lets the key go on to other handlers.
    bool clipboard_action(ClipboardAction action, QWidget* widget = nullptr);

    QMenu* menu() const { return menu_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool show_clipboard_menu(QWidget* widget, const QPoint& global_pos);
    // The text area whose viewport `widget` is, where a middle click pastes the selection (X11).
    static QWidget* middle_paste_area(QWidget* widget);
    bool paste_selection(QWidget* viewport, const QPoint& position);

    QMenu* menu_ = nullptr;
    QPointer<QWidget> menu_target_;
};

// Which action a key chord asks for, if any: Control with C, X, V or A in either letter case
// (also the letters at those places on a Greek layout: ψ, χ, ω, α), Control+Insert, Shift+Insert.
std::optional<ClipboardAction> chord_action(const QKeyEvent& event);

} // namespace korvel::ui
