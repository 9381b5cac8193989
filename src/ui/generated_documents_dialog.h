#pragma once

// The list of a project's declarations of one type, one framed row per protocol with its state
// and a button that continues with a ready declaration. Application-modal, not resizable,
// centred over the main window.

#include "exporter/document_registry.h"

#include <QDialog>

#include <functional>
#include <string_view>
#include <vector>

class QPushButton;

namespace korvel::ui {

struct ListedDocument {
    std::string label;
    DocumentState state = DocumentState::None;
    bool has_record = false;
    std::string workflow_status;
};

class GeneratedDocumentsDialog : public QDialog {
    Q_OBJECT
public:
    // `on_continue` gets the position of the chosen document; `on_bottom_action` runs the
    // type's own bottom button (regenerate all, or open the practice window). Both run after the
    // dialog has closed.
    GeneratedDocumentsDialog(QWidget* main_window, std::string_view document_type,
                             const std::vector<ListedDocument>& documents, std::function<void(int)> on_continue,
                             std::function<void()> on_bottom_action);

    // The row buttons, in document order.
    const std::vector<QPushButton*>& continue_buttons() const { return continue_buttons_; }

    // Where the dialog goes over a window: centred, never left of or above its top-left corner.
    static QPoint centred_position(const QRect& main_window, const QSize& dialog);

private:
    std::vector<QPushButton*> continue_buttons_;
};

} // namespace korvel::ui
