/*
 * Watches key, mouse and context-menu events across the application and turns them into copy, cut,
 * paste, select-all or a shared edit menu on the text widget they hit. eventFilter sorts the
 * events, chord_action reads the keys, editable_target maps the widget hit to the one acted on,
 * and clipboard_action or paste_selection does the work. A true result from the filter stops Qt
 * from delivering the event, so the widget's own handling does not run a second time. The menu
 * entries end in the same clipboard_action, with menu_target_ remembering the field the menu was
 * opened for.
 */
#include "ui/clipboard_support.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextEdit>

namespace korvel::ui {
namespace {

enum class FieldState { Normal, ReadOnly, Disabled };

// Disabled is tested first, so a disabled field that is also read-only reports Disabled. Both
// states bar Cut and Paste in clipboard_action, while Copy and SelectAll go ahead whatever the
// state.
FieldState field_state(QWidget* target) {
    if (!target->isEnabled()) {
        return FieldState::Disabled;
    }
    if (auto* line = qobject_cast<QLineEdit*>(target); line && line->isReadOnly()) {
        return FieldState::ReadOnly;
    }
    if (auto* text = qobject_cast<QTextEdit*>(target); text && text->isReadOnly()) {
        return FieldState::ReadOnly;
    }
    if (auto* plain = qobject_cast<QPlainTextEdit*>(target); plain && plain->isReadOnly()) {
        return FieldState::ReadOnly;
    }
    // A choose-only selector counts as read-only: its shown text can be copied, but a paste must
    // not change the choice.
    if (auto* combo = qobject_cast<QComboBox*>(target); combo && !combo->isEditable()) {
        return FieldState::ReadOnly;
    }
    return FieldState::Normal;
}

// The whole text without a final line break, the cursor at the very start.
template <typename TextArea>
void select_all_text_area(TextArea* area) {
    // End is the position after the last character. For "ab\n" that is 3; the text ends in a line
    // break, so end becomes 2 and the selection covers just "ab".
    QTextCursor cursor(area->document());
    cursor.movePosition(QTextCursor::End);
    int end = cursor.position();
    const QString text = area->toPlainText();
    if (text.endsWith(QLatin1Char('\n')) && end > 0) {
        --end;
    }
    // The anchor goes to the end and the moving side to 0, so ensureCursorVisible() scrolls to the
    // start of the text. Selecting in the other direction would jump a long text to its bottom.
    cursor.setPosition(end);
    cursor.setPosition(0, QTextCursor::KeepAnchor);
    area->setTextCursor(cursor);
    area->ensureCursorVisible();
}

// The clipboard's text, read once. A paste never hands the toolkit the clipboard's mime object:
// on X11 another application taking the clipboard frees that object, and a text area still
// reading it from its own paste would crash with all unsaved work.
QString clipboard_text(QClipboard::Mode mode = QClipboard::Clipboard) {
    return QGuiApplication::clipboard()->text(mode);
}

// Empty text still goes through when something is selected and deletes the selection; with no
// selection there is nothing to do.
void paste_text(QLineEdit* line, const QString& text) {
    if (!text.isEmpty() || line->hasSelectedText()) {
        line->insert(text); // replaces the selection, as the entry's own paste does
    }
}

// insertText() replaces the cursor's selection and enters plain characters, so formatting on the
// clipboard does not get into a QTextEdit. textCursor() returns a copy, which is why it is set
// back after the insert, leaving the widget's cursor behind the new text.
template <typename TextArea>
void paste_text(TextArea* area, const QString& text) {
    QTextCursor cursor = area->textCursor();
    cursor.insertText(text);
    area->setTextCursor(cursor);
    area->ensureCursorVisible();
}

// One body serves all three field types because each has copy() and cut(); for a QLineEdit the
// non-template paste_text is the better match. SelectAll is empty here since clipboard_action
// deals with it before calling.
template <typename Field>
void perform(Field* field, ClipboardAction action) {
    switch (action) {
    case ClipboardAction::Copy:
        field->copy();
        break;
    case ClipboardAction::Cut:
        field->cut();
        break;
    case ClipboardAction::Paste:
        paste_text(field, clipboard_text());
        break;
    case ClipboardAction::SelectAll:
        break;
    }
}

// key() follows the active layout: the C key gives Ψ on a Greek one, which the second comparison
// accepts. The Windows test can use latin_key directly because Qt's codes for A to Z equal the
// virtual key codes, 0x43 for C in both.
bool is_letter_key(const QKeyEvent& event, int latin_key, char16_t greek_capital) {
    if (event.key() == latin_key || event.key() == greek_capital) {
        return true;
    }
#ifdef _WIN32
    // Windows gives the layout-independent virtual key of the letter's place.
    if (event.nativeVirtualKey() == static_cast<quint32>(latin_key)) {
        return true;
    }
#endif
    return false;
}

} // namespace

std::optional<ClipboardAction> chord_action(const QKeyEvent& event) {
    // Insert on the number pad carries the keypad flag, and the exact comparisons below would fail
    // if it stayed in.
    const Qt::KeyboardModifiers mods = event.modifiers() & ~Qt::KeypadModifier;
    // The modifiers must match exactly, so Control+Shift+Insert asks for nothing.
    if (event.key() == Qt::Key_Insert) {
        if (mods == Qt::ControlModifier) {
            return ClipboardAction::Copy;
        }
        if (mods == Qt::ShiftModifier) {
            return ClipboardAction::Paste;
        }
        return std::nullopt;
    }
    // Control with or without Shift: the upper-case letter (Shift or Caps Lock) counts too.
    if (!(mods & Qt::ControlModifier) || (mods & ~(Qt::ControlModifier | Qt::ShiftModifier))) {
        // Any further modifier ends up here too, so Control+Alt+V is not a paste.
        return std::nullopt;
    }
    if (is_letter_key(event, Qt::Key_C, u'Ψ')) {
        return ClipboardAction::Copy;
    }
    // The literals here and for SelectAll are the Greek capitals chi and alpha, which only look
    // like Latin X and A. Retyped in Latin they would merely repeat the first comparison and no
    // longer match a Greek layout.
    if (is_letter_key(event, Qt::Key_X, u'Χ')) {
        return ClipboardAction::Cut;
    }
    if (is_letter_key(event, Qt::Key_V, u'Ω')) {
        return ClipboardAction::Paste;
    }
    if (is_letter_key(event, Qt::Key_A, u'Α')) {
        return ClipboardAction::SelectAll;
    }
    return std::nullopt;
}

// The owner is the parent of both this object and the menu, so both go when it is destroyed. The
// filter is installed last, once the menu it may have to open is complete.
ClipboardSupport::ClipboardSupport(QWidget* owner) : QObject(owner) {
    menu_ = new QMenu(owner);
    menu_->setObjectName(QStringLiteral("edit_menu"));
    menu_->setTearOffEnabled(false);
    const auto add = [this](const QString& text, ClipboardAction action, const char* name) {
        QAction* entry = menu_->addAction(text);
        entry->setObjectName(QString::fromLatin1(name));
        connect(entry, &QAction::triggered, this, [this, action] {
            // The focused field wins if it takes text; otherwise the field the menu was opened on
            // is used. If that one has been deleted meanwhile, the QPointer gives null,
            // clipboard_action falls back to the focus widget just found unsuitable, and nothing
            // happens.
            QWidget* focused = QApplication::focusWidget();
            clipboard_action(action, editable_target(focused) ? focused : menu_target_.data());
        });
    };
    add(QStringLiteral("Αποκοπή"), ClipboardAction::Cut, "edit_cut");
    add(QStringLiteral("Αντιγραφή"), ClipboardAction::Copy, "edit_copy");
    add(QStringLiteral("Επικόλληση"), ClipboardAction::Paste, "edit_paste");
    menu_->addSeparator();
    add(QStringLiteral("Επιλογή όλων"), ClipboardAction::SelectAll, "edit_select_all");
    qApp->installEventFilter(this);
}

ClipboardSupport::~ClipboardSupport() {
    // qApp is null once the application object is gone, and there is then no filter left to
    // remove.
    if (qApp != nullptr) {
        qApp->removeEventFilter(this);
    }
}

QWidget* ClipboardSupport::editable_target(QWidget* widget) {
    if (widget == nullptr) {
        return nullptr;
    }
    if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QTextEdit*>(widget) || qobject_cast<QPlainTextEdit*>(widget)) {
        return widget;
    }
    // An editable selector is represented by its inner entry, which holds the cursor and the
    // selection. A choose-only one stands for itself, and clipboard_action then offers it only
    // Copy.
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        return combo->isEditable() && combo->lineEdit() != nullptr ? static_cast<QWidget*>(combo->lineEdit()) : combo;
    }
    // Clicks on a text area land on its viewport.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget->parentWidget());
        area != nullptr && area->viewport() == widget &&
        (qobject_cast<QTextEdit*>(area) || qobject_cast<QPlainTextEdit*>(area))) {
        return area;
    }
    return nullptr;
}

bool ClipboardSupport::clipboard_action(ClipboardAction action, QWidget* widget) {
    QWidget* target = editable_target(widget != nullptr ? widget : QApplication::focusWidget());
    if (target == nullptr) {
        return false;
    }
    const FieldState state = field_state(target);
    // True although nothing is done: the chord was meant for this field, so it is used up here and
    // does not travel on to other handlers.
    if ((action == ClipboardAction::Cut || action == ClipboardAction::Paste) && state != FieldState::Normal) {
        return true;
    }
    if (auto* line = qobject_cast<QLineEdit*>(target)) {
        if (action == ClipboardAction::SelectAll) {
            line->selectAll(); // leaves the cursor at the end
        } else {
            perform(line, action);
        }
        // A field that tidies pasted text (the time field) does so once the paste is applied.
        if (action == ClipboardAction::Paste && line->metaObject()->indexOfSlot("on_pasted()") >= 0) {
            // The slot is found by name through the meta-object, so fields without it are left
            // alone and no field class has to be known here. The queued call runs from the event
            // loop, after the current event has been handled.
            QMetaObject::invokeMethod(line, "on_pasted", Qt::QueuedConnection);
        }
    } else if (auto* text = qobject_cast<QTextEdit*>(target)) {
        action == ClipboardAction::SelectAll ? select_all_text_area(text) : perform(text, action);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(target)) {
        action == ClipboardAction::SelectAll ? select_all_text_area(plain) : perform(plain, action);
    } else if (auto* combo = qobject_cast<QComboBox*>(target)) {
        // A choose-only selector has no entry of its own: its shown text is its selection.
        if (action == ClipboardAction::Copy && !combo->currentText().isEmpty()) {
            QGuiApplication::clipboard()->setText(combo->currentText());
        }
    }
    return true;
}

// Without a selection clipboard the answer is null, so middle clicks take their normal course on
// such platforms. A single-line entry gives null as well and keeps Qt's own middle-click paste.
QWidget* ClipboardSupport::middle_paste_area(QWidget* widget) {
    if (!QGuiApplication::clipboard()->supportsSelection()) {
        return nullptr;
    }
    QWidget* target = editable_target(widget);
    const bool text_area =
        qobject_cast<QTextEdit*>(target) != nullptr || qobject_cast<QPlainTextEdit*>(target) != nullptr;
    return text_area && target != widget ? target : nullptr; // the press lands on the viewport
}

// The position must be in viewport coordinates, as cursorForPosition() expects. A read-only or
// disabled area also returns true, so the press is swallowed without pasting.
bool ClipboardSupport::paste_selection(QWidget* viewport, const QPoint& position) {
    QWidget* target = middle_paste_area(viewport);
    if (target == nullptr) {
        return false;
    }
    if (field_state(target) == FieldState::Normal) {
        // Read before the focus and the cursor move, so that nothing those steps set off can
        // change the text to be pasted.
        const QString text = clipboard_text(QClipboard::Selection);
        target->setFocus(Qt::MouseFocusReason);
        if (auto* text_edit = qobject_cast<QTextEdit*>(target)) {
            // The cursor made from the click has no selection, so the paste goes in at that point
            // and leaves previously selected text in place.
            text_edit->setTextCursor(text_edit->cursorForPosition(position));
            paste_text(text_edit, text);
        } else if (auto* plain = qobject_cast<QPlainTextEdit*>(target)) {
            plain->setTextCursor(plain->cursorForPosition(position));
            paste_text(plain, text);
        }
    }
    return true;
}

bool ClipboardSupport::show_clipboard_menu(QWidget* widget, const QPoint& global_pos) {
    QWidget* target = editable_target(widget);
    if (target == nullptr) {
        return false;
    }
    // Focus comes first so that the chosen menu entry finds this field as the focus widget.
    // popup() returns at once; the action itself arrives later through triggered.
    target->setFocus(Qt::MouseFocusReason);
    menu_target_ = target;
    menu_->popup(global_pos);
    return true;
}

bool ClipboardSupport::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    // An application-wide filter also sees events of objects that are not widgets, such as windows
    // and timers.
    if (widget == nullptr) {
        return false;
    }
    switch (event->type()) {
    // Qt sends this before it matches shortcuts, and accepting it makes the chord arrive as an
    // ordinary KeyPress. The action is left to that case; acting here as well would paste twice.
    case QEvent::ShortcutOverride: {
        // Keep window shortcuts from taking a chord meant for a text field.
        if (chord_action(*static_cast<QKeyEvent*>(event)) && editable_target(widget) != nullptr) {
            event->accept();
            return true;
        }
        return false;
    }
    case QEvent::KeyPress: {
        const auto action = chord_action(*static_cast<QKeyEvent*>(event));
        return action && clipboard_action(*action, widget);
    }
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::MiddleButton) {
            // Pasting needs the point relative to the widget under the mouse, whereas the menu
            // below needs it in screen coordinates.
            return paste_selection(widget, mouse->position().toPoint());
        }
        if (mouse->button() != Qt::RightButton) {
            return false;
        }
        return show_clipboard_menu(widget, mouse->globalPosition().toPoint());
    }
    case QEvent::MouseButtonRelease:
        // A text area pastes the selection on the middle button's release, from the mime object.
        return static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton && middle_paste_area(widget) != nullptr;
    case QEvent::ContextMenu: {
        // The fields' own English menus never open: the press above has shown ours, and the
        // keyboard's menu key shows ours too.
        auto* context = static_cast<QContextMenuEvent*>(event);
        if (editable_target(widget) == nullptr) {
            return false;
        }
        if (context->reason() != QContextMenuEvent::Mouse) {
            show_clipboard_menu(widget, context->globalPos());
        }
        return true;
    }
    default:
        return false;
    }
}

} // namespace korvel::ui
