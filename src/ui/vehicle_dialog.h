#pragma once

// The school's vehicles, one per line as "ΠΙΝΑΚΙΔΑ | ΚΑΤΗΓΟΡΙΑ". Application-modal while open;
// "Αποθήκευση" hands the cleaned list to the save action and closes only when the action reports
// success, so nothing typed is lost when the settings cannot be written.

#include "core/practice_programs.h"

#include <QDialog>

#include <functional>
#include <vector>

class QPlainTextEdit;

namespace korvel::ui {

class VehicleDialog : public QDialog {
    Q_OBJECT
public:
    using SaveAction = std::function<bool(const std::vector<Vehicle>&)>;

    VehicleDialog(QWidget* parent, const std::vector<Vehicle>& vehicles, SaveAction on_save);

    QPlainTextEdit* text_area() const { return text_; }
    void save();

private:
    SaveAction on_save_;
    QPlainTextEdit* text_ = nullptr;
};

} // namespace korvel::ui
