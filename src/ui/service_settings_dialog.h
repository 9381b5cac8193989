#pragma once

// "Ρυθμίσεις υπηρεσιών": the addresses of the certification service, the TAXISnet sign-in origins
// and the driving-school portal, written to services.json. The addresses are checked by the same
// rules as the file itself; a refusal is shown in Greek and keeps what was typed, and the file is
// replaced in one step only when everything is valid, so a school's IT can still deploy the file.

#include <QDialog>

#include <filesystem>

class QLineEdit;
class QPlainTextEdit;

namespace korvel::ui {

class UserDialogs;

class ServiceSettingsDialog : public QDialog {
    Q_OBJECT
public:
    // `problem`: why the settings are needed now (the file is missing or invalid), shown above the
    // fields; empty when the user opened the dialog.
    ServiceSettingsDialog(QWidget* parent, std::filesystem::path file, UserDialogs& dialogs,
                          const QString& problem = {});

    // Checks and writes; closes only when the file was written.
    void save();

private:
    std::filesystem::path file_;
    UserDialogs& dialogs_;
    QLineEdit* certification_ = nullptr;
    QPlainTextEdit* sign_in_ = nullptr;
    QLineEdit* portal_ = nullptr;
};

} // namespace korvel::ui
