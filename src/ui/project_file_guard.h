#pragma once

// The open project's file as the other programs and office computers on a shared folder see it:
// the lock beside it while it is open here, whether it was opened read-only because someone else
// had it open, and what the file held when it was opened or last saved, so that a save never
// silently writes over what another computer saved meanwhile. The main window asks it before it
// opens or writes a project file and tells it what it did; the questions are its own.

#include "storage/file_state.h"
#include "storage/project_lock.h"

#include <QString>

#include <optional>

class QWidget;

namespace korvel::ui {

class UserDialogs;

// A project file about to be opened or written, with the lock taken for it. Dropping a claim that
// was not adopted releases the lock it took.
struct ProjectFileClaim {
    QString path;
    bool read_only = false;
    LockHolder holder;               // read-only: who has the project open
    std::optional<ProjectLock> lock; // none: read-only, the lock already held here, or not writable
    QString lock_problem;            // why no lock could be written, for the status line
    FileState state;                 // the file before it was read (opening)
};

class ProjectFileGuard {
public:
    explicit ProjectFileGuard(UserDialogs& dialogs) : dialogs_(dialogs) {}

    bool read_only() const { return read_only_; }
    // Who had the project open when it was opened read-only.
    const LockHolder& read_only_holder() const { return read_only_holder_; }

    // Before opening `path` (title: the action's): when someone else has it open, says who and
    // since when and asks whether to open it read-only, open it anyway (the lock becomes ours) or
    // stop. None when the user stopped.
    std::optional<ProjectFileClaim> claim_for_opening(QWidget* parent, const QString& path, const QString& title);
    // The same without a question, for work recovered after a crash: a project someone else has
    // open comes back read-only.
    ProjectFileClaim claim_quietly(const QString& path);
    // The claim's file is now the open project.
    void adopt(ProjectFileClaim claim);

    enum class SaveDecision { WRITE, SAVE_AS, CANCEL };
    // Before writing the open project back to `path`, its own file: a project opened read-only
    // offers a save under another name; a file that another program or computer has changed or
    // removed since it was opened or last saved asks whether to overwrite it.
    SaveDecision check_before_saving(QWidget* parent, const QString& path, const QString& title);
    // Before writing to `path` chosen in a save dialog: refuses (after a warning) the file that
    // was opened read-only and a file that someone else has open. The claim carries the lock.
    std::optional<ProjectFileClaim> claim_for_saving(QWidget* parent, const QString& path, const QString& title);
    // For the saves that ask nothing (a recorded declaration, a finished hand-off): why writing
    // the project to `path` now would need a question; empty when it would not.
    QString unasked_save_obstacle(const QString& path);
    // `bytes` were written to `path`; with a claim, its file is now the open project's.
    void saved(const QString& path, const QByteArray& bytes, std::optional<ProjectFileClaim> claim = std::nullopt);

    // The project is closed (another one comes, "Νέο", the window closes): the lock goes.
    void close_project();

private:
    bool holds_lock_of(const QString& path) const;
    bool is_open_file(const QString& path) const;

    UserDialogs& dialogs_;
    std::optional<ProjectLock> lock_;
    QString lock_path_; // the project file that lock_ guards
    QString path_;      // the open project's file
    std::optional<FileState> state_;
    bool read_only_ = false;
    LockHolder read_only_holder_;
};

// "από τον χρήστη «…» στον υπολογιστή «…» από τις 14/05/2026 10:30", local time.
QString lock_holder_text(const LockHolder& holder);

} // namespace korvel::ui
