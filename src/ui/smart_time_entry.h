#pragma once

// The time field of a lesson row: 0830, 830, 8.30 or 8:30 become 08:30. While typing, four
// digits or a separator are tidied at once (0800 reads 08:00 at the fourth digit); leaving the
// field, Return or a paste finish the value (8 becomes 08:00) and run the commit action, valid
// or not. A text that can be no time stays as typed for the export check to report.

#include "ui/commit_line_edit.h"

namespace korvel::ui {

class SmartTimeEntry : public CommitLineEdit {
    Q_OBJECT
public:
    explicit SmartTimeEntry(QWidget* parent = nullptr);

    // The final normalisation, written when it gives a value (an empty one included).
    void normalize_final();

public Q_SLOTS:
    // Called once a paste has been applied (by the application's edit keys and menu, or the
    // field's own paste), from the event loop.
    void on_pasted();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void write(const QString& text);
    bool writing_ = false;
};

} // namespace korvel::ui
