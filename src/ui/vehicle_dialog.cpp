/*
 * Lets the user edit the vehicle list as plain text. The constructor fills the editor through
 * vehicle_lines; save() turns the text back into vehicles with parse_vehicle_lines and passes them
 * to on_save_, whose answer decides whether the dialog closes. Cancel goes to reject() and leaves
 * on_save_ uncalled.
 */
#include "ui/vehicle_dialog.h"

#include "ui/app_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvel::ui {

VehicleDialog::VehicleDialog(QWidget* parent, const std::vector<Vehicle>& vehicles, SaveAction on_save)
    : QDialog(parent), on_save_(std::move(on_save)) {
    setObjectName(QStringLiteral("vehicle_dialog"));
    setWindowTitle(QStringLiteral("Οχήματα"));
    setWindowModality(Qt::ApplicationModal);
    // The dialog deletes itself once closed, so it must be created with new and no plain pointer
    // to it used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(700, 470);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    auto* help = new QLabel(QStringLiteral("Ένα όχημα ανά γραμμή: ΠΙΝΑΚΙΔΑ | ΚΑΤΗΓΟΡΙΑ\n"
                                           "Παράδειγμα: ΙΡΧ-1234 | ΕΡΑΣΙΤΕΧΝΙΚΗ Β"),
                            this);
    help->setWordWrap(true);
    help->setMaximumWidth(650);
    layout->addWidget(help);

    text_ = new QPlainTextEdit(this);
    text_->setObjectName(QStringLiteral("vehicles_text"));
    QFont font(ui_font_family());
    font.setPointSize(10);
    text_->setFont(font);
    // Room for 18 lines: a line spacing of 16 px gives 288 px. The font must be set before this,
    // since fontMetrics() measures the current one.
    text_->setMinimumHeight(text_->fontMetrics().lineSpacing() * 18);
    text_->setPlainText(QString::fromStdString(vehicle_lines(vehicles)));
    layout->addWidget(text_, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* save_button = new QPushButton(QStringLiteral("Αποθήκευση"), this);
    save_button->setObjectName(QStringLiteral("save"));
    auto* cancel = new QPushButton(QStringLiteral("Ακύρωση"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    for (QPushButton* button : {save_button, cancel}) {
        // Push buttons in a QDialog are auto-default, which lets Enter press one; turned off,
        // Enter neither saves nor cancels by that route.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    connect(save_button, &QPushButton::clicked, this, &VehicleDialog::save);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void VehicleDialog::save() {
    const std::vector<Vehicle> vehicles = parse_vehicle_lines(text_->toPlainText().toStdString());
    // Without a save action the test stops at its first half and the dialog is accepted.
    if (on_save_ && !on_save_(vehicles)) {
        return; // the caller has said why; what was typed stays
    }
    accept();
}

} // namespace korvel::ui
