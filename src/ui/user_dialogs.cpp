/*
 * Shows the program's message boxes, file dialogs and text question with Qt widgets labelled in
 * Greek. Each method builds its dialog on the stack, runs it with exec() and turns the outcome
 * into a plain value, so the caller waits until the user has answered. The file dialogs share one
 * preparation step and one way of reading the chosen path, with an empty text for a cancelled
 * dialog. Those without a folder of their own start where start_folder() says, and the folder
 * chooser starts in the downloads folder.
 */
#include "ui/user_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

namespace korvel::ui {
namespace {

// Buttons are added with these texts instead of Qt's standard buttons, whose wording depends on
// the translations loaded.
const QString YES = QStringLiteral("Ναι");
const QString NO = QStringLiteral("Όχι");
const QString OK = QStringLiteral("Εντάξει");
const QString CANCEL = QStringLiteral("Άκυρο");

// NoButton keeps Qt from adding a button of its own, so the Greek one is the only one.
void show_message(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text) {
    QMessageBox box(icon, title, text, QMessageBox::NoButton, parent);
    box.addButton(OK, QMessageBox::AcceptRole);
    box.exec();
}

// The widget-based file dialog everywhere but Windows, where the system's own dialog already
// speaks the user's language; its labels are set in Greek either way.
void prepare_file_dialog(QFileDialog& dialog, const QList<FileType>& types) {
#ifndef _WIN32
    // Must be in place before the dialog is shown, since it decides which kind of dialog the user
    // gets.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
#endif
    if (!types.isEmpty()) {
        dialog.setNameFilter(file_type_filter(types));
    }
    dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("Αναζήτηση σε:"));
    dialog.setLabelText(QFileDialog::FileName, QStringLiteral("Όνομα αρχείου:"));
    dialog.setLabelText(QFileDialog::FileType, QStringLiteral("Τύπος αρχείων:"));
    // The Accept label is left to each caller, because opening, saving and choosing a folder name
    // it differently.
    dialog.setLabelText(QFileDialog::Reject, CANCEL);
}

// Empty when the dialog was cancelled and also when nothing was selected; callers need test only
// for that.
QString chosen_path(QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted) {
        return {};
    }
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

class QtUserDialogs : public UserDialogs {
public:
    void information(QWidget* parent, const QString& title, const QString& text) override {
        show_message(parent, QMessageBox::Information, title, text);
    }

    void warning(QWidget* parent, const QString& title, const QString& text) override {
        show_message(parent, QMessageBox::Warning, title, text);
    }

    void error(QWidget* parent, const QString& title, const QString& text) override {
        show_message(parent, QMessageBox::Critical, title, text);
    }

    bool question(QWidget* parent, const QString& title, const QString& text, Answer default_answer) override {
        QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
        QPushButton* yes = box.addButton(YES, QMessageBox::YesRole);
        QPushButton* no = box.addButton(NO, QMessageBox::NoRole);
        box.setDefaultButton(default_answer == Answer::No ? no : yes);
        // Esc and closing the box count as "Όχι", whatever the default button is, so only a press
        // of `yes` gives true.
        box.setEscapeButton(no);
        box.exec();
        return box.clickedButton() == yes;
    }

    int choose(QWidget* parent, const QString& title, const QString& text, const QStringList& answers,
               int default_answer) override {
        QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
        QList<QPushButton*> buttons;
        // The buttons are kept in the order of `answers`, so a position in this list is the index
        // to return.
        for (const QString& answer : answers) {
            buttons << box.addButton(answer, QMessageBox::AcceptRole);
        }
        QPushButton* cancel = box.addButton(CANCEL, QMessageBox::RejectRole);
        // An index outside the list falls to cancel: with three answers 0 to 2 pick one, while -1
        // or 3 makes Return cancel.
        box.setDefaultButton(default_answer >= 0 && default_answer < buttons.size() ? buttons[default_answer] : cancel);
        box.setEscapeButton(cancel);
        box.exec();
        // The cancel button is not in the list, so indexOf() gives -1 for it, the value promised
        // for a cancelled question.
        return static_cast<int>(buttons.indexOf(box.clickedButton()));
    }

    QString open_file(QWidget* parent, const QString& title, const QList<FileType>& types) override {
        QFileDialog dialog(parent, title, start_folder());
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        prepare_file_dialog(dialog, types);
        dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Άνοιγμα"));
        return chosen_path(dialog);
    }

    QString open_file_in(QWidget* parent, const QString& title, const QList<FileType>& types,
                         const QString& directory) override {
        // The directory goes in as given; unlike start_folder(), nothing here tests that it exists
        // or falls back to the home folder.
        QFileDialog dialog(parent, title, directory);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        prepare_file_dialog(dialog, types);
        dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Άνοιγμα"));
        return chosen_path(dialog);
    }

    QString save_file(QWidget* parent, const QString& title, const QString& default_suffix,
                      const QList<FileType>& types, const QString& proposed_name) override {
        QFileDialog dialog(parent, title, start_folder());
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        prepare_file_dialog(dialog, types);
        dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Αποθήκευση"));
        QString suffix = default_suffix;
        // ".pdf" and "pdf" both give the suffix "pdf". Qt adds it to a name typed without one, so
        // "report" is returned as "report.pdf". Only the first dot goes: ".dee.json" becomes
        // "dee.json".
        if (suffix.startsWith(QLatin1Char('.'))) {
            suffix.remove(0, 1);
        }
        dialog.setDefaultSuffix(suffix);
        dialog.selectFile(proposed_name);
        return chosen_path(dialog);
    }

    QString choose_folder(QWidget* parent, const QString& title) override {
        QFileDialog dialog(parent, title);
        dialog.setFileMode(QFileDialog::Directory);
        // Declarations are saved where downloads go unless the user picks another folder.
        dialog.setDirectory(QDir::home().filePath(QStringLiteral("Downloads")));
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
        // The empty list means that no name filter is set. The folder label must come after this
        // call, which sets the same label to the wording for files.
        prepare_file_dialog(dialog, {});
        dialog.setLabelText(QFileDialog::FileName, QStringLiteral("Φάκελος:"));
        dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Επιλογή"));
        return chosen_path(dialog);
    }

    std::optional<QString> ask_text(QWidget* parent, const QString& title, const QString& label,
                                    const QString& initial) override {
        QInputDialog dialog(parent);
        dialog.setWindowTitle(title);
        dialog.setLabelText(label);
        dialog.setTextValue(initial);
        dialog.setOkButtonText(OK);
        dialog.setCancelButtonText(CANCEL);
        if (dialog.exec() != QDialog::Accepted) {
            // No value means cancelled. An empty text that the user accepted is still an answer,
            // so callers must tell the two apart.
            return std::nullopt;
        }
        return dialog.textValue();
    }
};

} // namespace

// Asks the owner's function on each call, so the folder follows the project that is open at the
// time. A folder that was deleted or is on a missing drive falls back to the home folder.
QString UserDialogs::start_folder() const {
    const QString folder = start_folder_ ? start_folder_() : QString();
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

// Qt splits the text at ";;" and takes the pattern from the parentheses. An empty list gives an
// empty text.
QString file_type_filter(const QList<FileType>& types) {
    QStringList parts;
    for (const FileType& type : types) {
        parts << type.label + QStringLiteral(" (") + type.pattern + QStringLiteral(")");
    }
    return parts.join(QStringLiteral(";;"));
}

// The new object has no start folder function yet: until the owner calls set_start_folder(), its
// dialogs start in the home folder.
std::unique_ptr<UserDialogs> make_qt_user_dialogs() {
    return std::make_unique<QtUserDialogs>();
}

} // namespace korvel::ui
