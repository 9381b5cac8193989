#pragma once

// The list in which the helper window lets the user pick one of a run's options: the question
// above, one line per option, "Επιλογή" and "Ακύρωση" below. A double click or Enter on a line
// picks it; closing the dialog is a cancel.

#include "helper/helper_records.h"

#include <QDialog>

#include <optional>
#include <string>

class QListWidget;
class QPushButton;

namespace korvel::ui {

class KyvraChoiceDialog : public QDialog {
    Q_OBJECT
public:
    KyvraChoiceDialog(QWidget* owner, const helper::UiPrompt& prompt);

    // Shows the dialog over `owner`, application-modal, and waits: the chosen option's value, or
    // nothing when the user cancelled or closed the dialog.
    static std::optional<std::string> ask(QWidget* owner, const helper::UiPrompt& prompt);

    std::optional<std::string> answer() const { return answer_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void choose();
    void place_over_owner();

    const helper::UiPrompt& prompt_;
    QListWidget* list_ = nullptr;
    std::optional<std::string> answer_;
};

} // namespace korvel::ui
