#pragma once

// The next-step dialog after a declaration is made (or chosen again from the list): view the PDF
// after proving it still belongs to the open project, hand it to the Basic or the Pro helper, or
// leave it stored and close. The dialog only asks; the main window does the work behind each
// button and decides whether the dialog closes. Application-modal, not resizable, placed over the
// main window.

#include <QDialog>

class QLabel;
class QPushButton;

namespace korvel::ui {

struct HandoffDialogTexts {
    bool created_now = true;
    QString requested_category; // shown as "—" when empty
    QString protocol_number;    // shown as "—" when empty
    QString kind_word;          // "θεωρητικών" or "πρακτικών"
    QString file_name;
};

class ConnectedHandoffDialog : public QDialog {
    Q_OBJECT
public:
    ConnectedHandoffDialog(QWidget* owner, const HandoffDialogTexts& texts);

    // The heading and the text under it, as the dialog shows them.
    static QString heading_text(bool created_now);
    static QString body_text(const HandoffDialogTexts& texts);

    // Places the dialog over `main_window`: centred, never left of or above its top-left corner.
    void place_over(const QWidget* main_window);

    QPushButton* preview_button() const { return preview_; }
    QPushButton* basic_button() const { return basic_; }
    QPushButton* pro_button() const { return pro_; }
    QPushButton* close_button() const { return close_; }

Q_SIGNALS:
    void preview_requested();
    void basic_requested();
    void pro_requested();

private:
    QPushButton* preview_ = nullptr;
    QPushButton* basic_ = nullptr;
    QPushButton* pro_ = nullptr;
    QPushButton* close_ = nullptr;
};

} // namespace korvel::ui
