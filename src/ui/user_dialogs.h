#pragma once

// Every message box, file dialog and one-line question of the windows goes through this
// interface, so that tests can script the answers and read back what was shown. The window
// that owns an instance passes itself as the parent.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace korvel::ui {

// One entry of a file dialog's type list: a label such as "Έργο ΔΕΕ" and a pattern "*.dee.json".
struct FileType {
    QString label;
    QString pattern;
};

class UserDialogs {
public:
    virtual ~UserDialogs() = default;

    // Where open and save dialogs without a folder of their own start: the folder the owner
    // gives (the open project's), else the user's home folder, never the process's working
    // folder.
    void set_start_folder(std::function<QString()> folder) { start_folder_ = std::move(folder); }
    QString start_folder() const;

    virtual void information(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void warning(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void error(QWidget* parent, const QString& title, const QString& text) = 0;
    // A yes/no question; true for "Ναι". `default_answer` is the button that Return presses:
    // "Όχι" for every question whose "Ναι" throws work away, so a stray Return keeps it.
    enum class Answer { Yes, No };
    virtual bool question(QWidget* parent, const QString& title, const QString& text, Answer default_answer) = 0;
    bool question(QWidget* parent, const QString& title, const QString& text) {
        return question(parent, title, text, Answer::Yes);
    }

    // A question with answers of its own, one button each in the order given, and "Άκυρο" after
    // them (also Esc and closing the box). Gives the index of the answer chosen, -1 for "Άκυρο".
    // `default_answer` is the index that Return presses (-1: "Άκυρο"); like the yes/no
    // questions, never an answer that throws work away. A dialog implementation that never meets
    // such a question (a benchmark's, a child program's) keeps this one, which cancels.
    virtual int choose(QWidget* parent, const QString& title, const QString& text, const QStringList& answers,
                       int default_answer) {
        (void)parent, (void)title, (void)text, (void)answers, (void)default_answer;
        return -1;
    }

    // Paths chosen by the user; an empty text when the dialog was cancelled.
    virtual QString open_file(QWidget* parent, const QString& title, const QList<FileType>& types) = 0;
    // The same, opening in `directory`. Implementations that do not care where the dialog opens
    // keep this default.
    virtual QString open_file_in(QWidget* parent, const QString& title, const QList<FileType>& types,
                                 const QString& directory) {
        (void)directory;
        return open_file(parent, title, types);
    }
    virtual QString save_file(QWidget* parent, const QString& title, const QString& default_suffix,
                              const QList<FileType>& types, const QString& proposed_name) = 0;
    // Starts in the "Downloads" folder of the user's home.
    virtual QString choose_folder(QWidget* parent, const QString& title) = 0;

    // A one-line text; none when cancelled.
    virtual std::optional<QString> ask_text(QWidget* parent, const QString& title, const QString& label,
                                            const QString& initial = {}) = 0;

private:
    std::function<QString()> start_folder_;
};

// The dialogs the user sees: Qt's own, with every button and label in Greek.
std::unique_ptr<UserDialogs> make_qt_user_dialogs();

// "PDF (*.pdf);;JSON (*.json)" from a type list.
QString file_type_filter(const QList<FileType>& types);

} // namespace korvel::ui
