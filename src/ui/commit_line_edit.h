#pragma once

// A one-line entry that reports when its value is committed: on losing the keyboard focus and
// on Return (which it keeps for itself unless told to pass it on). A focus loss to a pop-up (the edit menu, a
// selector's list) is no commit: the focus comes back.

#include <QLineEdit>

namespace korvel::ui {

class CommitLineEdit : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

    // In a dialog, Return both commits the field and presses the dialog's default button.
    void set_return_passes_on(bool passes_on) { return_passes_on_ = passes_on; }

Q_SIGNALS:
    void committed();

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool return_passes_on_ = false;
};

} // namespace korvel::ui
