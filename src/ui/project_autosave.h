#pragma once

// Crash recovery for the open project. A few seconds after the last edit the project is written,
// whole and in one step, to an autosave file in the data folder; an explicit save, opening a
// project and "Νέο" remove it. Closing the window asks nothing, so a close with unsaved work
// keeps the file (written once more, marked as left by a close) and a close without removes it.
// A file that is still there when the program starts was left by such a close or by a run that
// ended abnormally (a crash, a kill, a power cut), and the main window offers it back.
//
// Each running program holds one autosave slot through a lock file, so a second program started
// beside the first neither offers nor removes the first one's work. A slot whose program died is
// free again, and its file is that program's leftover.
//
// The writes never run on a keystroke: every edit only restarts a single-shot timer.

#include "core/records.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class QLockFile;

namespace korvel::ui {

// An autosave file read back: the project as a project file, the project file it belonged to
// (empty when the work had never been saved) and when it was written.
struct AutosavedWork {
    Json project_file;
    QString project_path;
    QDateTime saved_at;
    bool left_by_close = false; // kept by a close with unsaved work, not by a crash
};

class ProjectAutosave : public QObject {
    Q_OBJECT
public:
    static constexpr int DEFAULT_DELAY_MS = 3000;

    // `snapshot` gives the open project when the timer fires, `project_path` its project file.
    ProjectAutosave(std::function<Project()> snapshot, std::function<QString()> project_path,
                    QObject* parent = nullptr);
    ~ProjectAutosave() override;

    // The autosave file of this program's slot; empty when every slot is held by a running
    // program (then nothing is autosaved).
    QString file_path() const { return file_path_; }
    // True when the slot's file was left by a program that did not end normally.
    bool has_leftover() const { return has_leftover_; }

    // True when the project differs from what it was when last saved, opened or started afresh;
    // edits undone by hand leave nothing unsaved.
    bool has_unsaved_work();
    // An edit: the project is written once no edit has come for the delay.
    void note_edit();
    // The open project needs no recovery (saved, replaced, or closed with nothing unsaved).
    void discard();
    // Writes the project now when it has changed since the last write; false (nothing changed on
    // disk) when the write failed.
    bool write_now();
    // The window closes. When the project differs from what it was when last saved, opened or
    // started afresh (the last discard), it is written now, marked as left by a close, and the
    // file stays for the next start; otherwise the file goes.
    void close_window();
    // The file stays for the next start (close_window kept it).
    bool kept() const { return kept_; }
    void set_delay(int milliseconds) { timer_.setInterval(milliseconds); }
    bool pending() const { return timer_.isActive(); }

    // Reads an autosave file. Throws ProjectFileError with a Greek message.
    static AutosavedWork read(const QString& path);

private:
    // The open project as the file would hold it; none when the window is going away.
    std::optional<Json> current_project();
    std::optional<Json> clean_work();
    bool write(const std::optional<Json>& project, bool closing);

    std::function<Project()> snapshot_;
    std::function<QString()> project_path_;
    std::unique_ptr<QLockFile> lock_;
    QString file_path_;
    bool has_leftover_ = false;
    bool changed_ = false;
    bool kept_ = false;
    // The project when last saved, opened or started afresh (without the school's particulars,
    // which the settings keep), to tell a close whether anything would be lost; edits undone by
    // hand leave nothing to keep.
    std::optional<Json> clean_project_;
    bool writing_ = false;
    QTimer timer_;
};

} // namespace korvel::ui
