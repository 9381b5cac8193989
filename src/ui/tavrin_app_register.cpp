// The school's register: its folder, the register window, opening a project from it, and the
// double-booking check of the practice window against the other candidates' lessons.
#include "core/booking_conflicts.h"
#include "core/same_candidate.h"
#include "storage/settings_store.h"
#include "ui/practice_lessons_window.h"
#include "ui/project_autosave.h"
#include "ui/register_window.h"
#include "ui/school_register.h"
#include "ui/tavrin_app.h"
#include "ui/user_dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace korvel::ui {

namespace {

// The folder chosen in the school settings; school_projects_folder() looks here first.
constexpr const char* PROJECTS_FOLDER_KEY = "school_projects_folder";
constexpr const char* LAST_PROJECT_FOLDER_KEY = "last_project_folder";

} // namespace

// The first of the two settings that holds text wins, so the folder chosen for the school goes
// before the one last used. With neither, it is the documents folder, or the home folder when the
// system names none. A stored folder is returned as it stands, without a check that it still
// exists.
QString TavrinApp::school_projects_folder() const {
    for (const char* key : {PROJECTS_FOLDER_KEY, LAST_PROJECT_FOLDER_KEY}) {
        const QString folder = QString::fromStdString(json_text(settings_.extra, key));
        if (!folder.isEmpty()) {
            return folder;
        }
    }
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return documents.isEmpty() ? QDir::homePath() : documents;
}

// Takes the path of a project file and keeps only its absolute folder. Another project from the
// same folder ends at the early return, without a write of the settings.
void TavrinApp::remember_project_folder(const QString& path) {
    const std::string folder = QFileInfo(path).absolutePath().toStdString();
    if (json_text(settings_.extra, LAST_PROJECT_FOLDER_KEY) == folder) {
        return;
    }
    // The change goes into a copy, and settings_ takes it only after the save, so a save that
    // throws leaves the settings in memory as they were.
    Settings updated = settings_;
    updated.extra[LAST_PROJECT_FOLDER_KEY] = folder;
    try {
        save_settings(updated);
        settings_ = updated;
    } catch (const std::exception&) {
        // Only a default of the register is lost; the project itself is saved.
    }
}

void TavrinApp::open_register_window() {
    register_->set_folder(school_projects_folder());
    if (register_window_ != nullptr) {
        register_window_->show();
        register_window_->raise();
        register_window_->activateWindow();
        register_->refresh();
        return;
    }
    register_window_ = new RegisterWindow(
        *register_, [this](const QString& path) { open_register_project(path); }, this);
    // The stored layout is handed over before show(), so the window does not appear at one size
    // and then jump to another. Reading and remembering must use the same key.
    register_window_->remember_layout(window_memory("register_window"), [this](const WindowMemory& memory) {
        remember_window("register_window", memory);
    });
    register_window_->show();
}

RegisterWindow* TavrinApp::register_window() const {
    return register_window_.data();
}

void TavrinApp::open_register_project(const QString& path) {
    if (autosave_ != nullptr && autosave_->has_unsaved_work() &&
        !dialogs_->question(register_window_ != nullptr ? static_cast<QWidget*>(register_window_.data()) : this,
                            QStringLiteral("Άνοιγμα έργου"),
                            QStringLiteral("Το ανοιχτό έργο έχει αλλαγές που δεν αποθηκεύτηκαν. Να ανοίξει το «%1» "
                                           "και να χαθούν οι αλλαγές;")
                                .arg(QFileInfo(path).fileName()),
                            UserDialogs::Answer::No)) {
        return;
    }
    // The main window comes to the front only when the project did open; otherwise the register
    // keeps its place.
    if (open_project_at(path)) {
        raise();
        activateWindow();
    }
}

// With `complete` the folder is read again and waited for, which holds up the caller but answers
// from the files as they are now. Without it the last snapshot answers, however old. An empty
// result can also mean that there is no snapshot yet.
std::vector<std::string> TavrinApp::booking_conflicts(const std::vector<PracticeProgram>& programs, bool complete) {
    if (complete) {
        register_->set_folder(school_projects_folder());
        register_->refresh();
        register_->wait();
    }
    const auto snapshot = register_->snapshot();
    if (!snapshot) {
        return {};
    }
    Project project;
    project.student = candidate_from_fields();
    project.practice_programs = programs;
    const std::vector<Booking> own = practice_bookings(project, {});
    // The open project's own file is in the folder too, with the lessons it had when saved, and
    // so may be a copy of it (saved under another name, or by a sync service): all are its own.
    std::vector<std::string> own_sources;
    if (!project_path_.isEmpty()) {
        own_sources.push_back(QFileInfo(project_path_).absoluteFilePath().toStdString());
    }
    const CandidateIdentity identity = project_identity(project);
    // `files` and `identities` run in parallel: index i is the same file in both. The path added
    // above still covers the open project's file when the candidate's fields were edited after the
    // save and its stored identity no longer matches.
    for (std::size_t i = 0; i < snapshot->files.size(); ++i) {
        if (same_candidate(identity, snapshot->identities[i])) {
            own_sources.push_back(snapshot->files[i].path);
        }
    }
    std::vector<std::string> messages;
    for (const BookingConflict& conflict : snapshot->bookings.conflicts_of(own, own_sources)) {
        messages.push_back(conflict_message(conflict));
    }
    return messages;
}

} // namespace korvel::ui
