#include "ui/project_autosave.h"

#include "core/json_file.h"
#include "core/project_file.h"
#include "storage/data_folder.h"
#include "ui/clock.h"

#include <QDir>
#include <QFile>
#include <QLockFile>

#include <optional>

namespace korvel::ui {
namespace {

// Enough for the few programs a school runs side by side; past them nothing is autosaved.
constexpr int SLOT_COUNT = 8;

// Kept in the autosave beside the project's own members; removed before the project is opened.
constexpr const char* PROJECT_PATH_KEY = "autosave_project_path";
constexpr const char* SAVED_AT_KEY = "autosave_saved_at";
constexpr const char* LEFT_BY_CLOSE_KEY = "autosave_left_by_close";

// What a close must not lose: the project without the school's particulars, which come from the
// settings and are kept there as soon as they are changed.
Json work_of(Json project) {
    for (const std::string& key : school_field_keys()) {
        project.erase(key);
    }
    return project;
}

QString autosave_dir() {
    const QString dir = app_data_dir() + QStringLiteral("/autosave");
    QDir().mkpath(dir);
    return dir;
}

} // namespace

ProjectAutosave::ProjectAutosave(std::function<Project()> snapshot, std::function<QString()> project_path,
                                 QObject* parent)
    : QObject(parent), snapshot_(std::move(snapshot)), project_path_(std::move(project_path)) {
    timer_.setSingleShot(true);
    timer_.setInterval(DEFAULT_DELAY_MS);
    connect(&timer_, &QTimer::timeout, this, [this] { write_now(); });

    const QString dir = autosave_dir();
    for (int slot = 1; slot <= SLOT_COUNT; ++slot) {
        // A lock left by a program that no longer runs counts as free.
        auto lock = std::make_unique<QLockFile>(QStringLiteral("%1/slot-%2.lock").arg(dir).arg(slot));
        if (lock->tryLock(0)) {
            lock_ = std::move(lock);
            file_path_ = QStringLiteral("%1/autosave-%2.dee.json").arg(dir).arg(slot);
            has_leftover_ = QFile::exists(file_path_);
            break;
        }
    }
    clean_project_ = clean_work();
}

ProjectAutosave::~ProjectAutosave() = default; // the lock goes; the file stays unless discarded

void ProjectAutosave::note_edit() {
    if (writing_ || file_path_.isEmpty()) {
        return;
    }
    changed_ = true;
    timer_.start(); // restarts: the write waits for a pause in the typing
}

void ProjectAutosave::discard() {
    timer_.stop();
    changed_ = false;
    kept_ = false;
    has_leftover_ = false;
    if (!file_path_.isEmpty()) {
        QFile::remove(file_path_);
    }
    clean_project_ = clean_work();
}

bool ProjectAutosave::has_unsaved_work() {
    const std::optional<Json> project = current_project();
    return project && work_of(*project) != clean_project_;
}

std::optional<Json> ProjectAutosave::clean_work() {
    const std::optional<Json> project = current_project();
    return project ? std::optional<Json>(work_of(*project)) : std::nullopt;
}

std::optional<Json> ProjectAutosave::current_project() {
    // Collecting the project may touch the widgets; what that stirs up is no new edit.
    writing_ = true;
    std::optional<Json> file;
    try {
        Project project = snapshot_();
        project.version = 10;
        file = project.to_json();
    } catch (const std::exception&) {
        // the window is going away
    }
    writing_ = false;
    return file;
}

bool ProjectAutosave::write_now() {
    timer_.stop();
    if (!changed_ || file_path_.isEmpty()) {
        return true;
    }
    return write(current_project(), false);
}

void ProjectAutosave::close_window() {
    timer_.stop();
    if (file_path_.isEmpty()) {
        return;
    }
    const std::optional<Json> project = current_project();
    if (!project) {
        kept_ = QFile::exists(file_path_); // nothing to compare with: the last autosave stays
        return;
    }
    if (work_of(*project) == clean_project_) {
        discard();
        return;
    }
    // Written again even when nothing is newer than the file, for the mark. Should the write
    // fail, the last autosave stays and is offered as a crash's would be.
    write(project, true);
    kept_ = true;
}

bool ProjectAutosave::write(const std::optional<Json>& project, bool closing) {
    if (!project) {
        return false;
    }
    Json file = *project;
    file[PROJECT_PATH_KEY] = project_path_().toStdString();
    file[SAVED_AT_KEY] = now().toString(Qt::ISODate).toStdString();
    if (closing) {
        file[LEFT_BY_CLOSE_KEY] = true;
    }
    // A failed write (a full disk) leaves the previous autosave whole; the next edit tries again.
    if (!write_file_atomically(file_path_, json_file_text(file)).isEmpty()) {
        return false;
    }
    changed_ = false;
    return true;
}

AutosavedWork ProjectAutosave::read(const QString& path) {
    AutosavedWork work;
    work.project_file = read_project_file(path);
    work.project_path = QString::fromStdString(json_text(work.project_file, PROJECT_PATH_KEY));
    work.saved_at =
        QDateTime::fromString(QString::fromStdString(json_text(work.project_file, SAVED_AT_KEY)), Qt::ISODate);
    const auto left_by_close = work.project_file.find(LEFT_BY_CLOSE_KEY);
    work.left_by_close =
        left_by_close != work.project_file.end() && left_by_close->is_boolean() && left_by_close->get<bool>();
    work.project_file.erase(PROJECT_PATH_KEY);
    work.project_file.erase(SAVED_AT_KEY);
    work.project_file.erase(LEFT_BY_CLOSE_KEY);
    return work;
}

} // namespace korvel::ui
