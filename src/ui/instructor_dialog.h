#pragma once

// The school's instructors, one per line. Application-modal while open; "Αποθήκευση" hands the
// cleaned list (trimmed lines, no empty lines, no repeats) to the save action and closes only
// when the action reports success.

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QPlainTextEdit;

namespace korvel::ui {

class InstructorDialog : public QDialog {
    Q_OBJECT
public:
    using SaveAction = std::function<bool(const std::vector<std::string>&)>;

    InstructorDialog(QWidget* parent, const std::vector<std::string>& instructors, SaveAction on_save);

    std::vector<std::string> values() const;
    void save();

    // Lines trimmed, empty ones dropped, every repeat of a line already taken dropped.
    static std::vector<std::string> clean_lines(const QString& text);

private:
    SaveAction on_save_;
    QPlainTextEdit* text_ = nullptr;
};

} // namespace korvel::ui
