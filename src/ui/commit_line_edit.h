#pragma once

// A one-line entry that reports when its value is committed: on losing the keyboard focus and
// on Return (which it keeps for itself). A focus loss to a pop-up (the edit menu, a selector's
// list) is no commit: the focus comes back.

#include <QLineEdit>

namespace korvel::ui {

class CommitLineEdit : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

Q_SIGNALS:
    void committed();

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace korvel::ui
