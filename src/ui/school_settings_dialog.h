#pragma once

// The school's particulars that every declaration prints in its header, stamp and signature.
// Application-modal while open; "Αποθήκευση" hands the ten values to the save action and closes
// only when the action reports success, so nothing typed is lost when the settings cannot be
// written.

#include "core/records.h"

#include <QDialog>

#include <functional>
#include <map>

class QLineEdit;
class QPlainTextEdit;

namespace korvel::ui {

class UserDialogs;

class SchoolSettingsDialog : public QDialog {
    Q_OBJECT
public:
    using SaveAction = std::function<bool(const SchoolFields&)>;

    // `projects_folder`: the register's folder as set ("Φάκελος έργων της σχολής"; empty: the
    // default, which `default_folder` names).
    SchoolSettingsDialog(QWidget* parent, const Settings& settings, UserDialogs& dialogs, SaveAction on_save,
                         const QString& projects_folder = {}, const QString& default_folder = {});
    void set_save_action(SaveAction on_save) { on_save_ = std::move(on_save); }

    // The values as they would be saved: one-line fields trimmed, the stamp lines trimmed at
    // both ends with their inner line feeds kept.
    SchoolFields values() const;

    // The folder typed or chosen, trimmed; empty for the default.
    QString projects_folder() const;

    void save();
    void choose_projects_folder();

private:
    UserDialogs& dialogs_;
    SaveAction on_save_;
    std::map<std::string, QLineEdit*> fields_;
    QPlainTextEdit* stamp_ = nullptr;
    QLineEdit* projects_folder_ = nullptr;
};

} // namespace korvel::ui
