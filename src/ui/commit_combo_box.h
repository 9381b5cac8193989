#pragma once

// An editable selector that reports when the user leaves it, by Tab, a click elsewhere or
// another window, with whatever was typed or completed in it. Qt's editable QComboBox hands its
// focus-out straight to its own entry without passing event filters, so a filter on the entry
// never hears of it: the report has to come from the selector itself. A focus loss to a pop-up
// (its own list, the edit menu) is no leaving: the focus comes back.

#include <QComboBox>

namespace korvel::ui {

class CommitComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit CommitComboBox(QWidget* parent = nullptr);

Q_SIGNALS:
    void left();

protected:
    void focusOutEvent(QFocusEvent* event) override;
};

} // namespace korvel::ui
