#include "ui/school_register.h"

#include "exporter/register_declarations.h"

#include <QFileInfo>

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace korvel::ui {

namespace {

using Previous = std::shared_ptr<const RegisterSnapshot>;

// The bookings of the files, each file's block taken over from the previous picture where the file
// has the bytes that block was decoded from: decoding a school's lessons again on every refresh
// would cost more than the refresh. The files' stored lessons are released.
BookingIndex booking_index(std::vector<RegisterFile>& files, const Previous& previous) {
    std::unordered_map<std::string_view, const RegisterFile*> old_files;
    std::unordered_map<std::string_view, const BookingBlock*> old_blocks;
    if (previous) {
        for (const RegisterFile& file : previous->files) {
            old_files.emplace(file.path, &file);
        }
        for (const BookingBlock& block : previous->bookings.blocks()) {
            old_blocks.emplace(block->front().source, &block);
        }
    }
    std::vector<BookingBlock> blocks;
    blocks.reserve(files.size());
    for (RegisterFile& file : files) {
        const auto old = old_files.find(file.path);
        if (old != old_files.end() && !file.sha256.empty() && old->second->sha256 == file.sha256) {
            if (const auto block = old_blocks.find(file.path); block != old_blocks.end()) {
                blocks.push_back(*block->second);
            }
            std::string().swap(file.bookings_text);
        } else if (BookingBlock block = take_file_bookings(file)) {
            blocks.push_back(std::move(block));
        }
    }
    return BookingIndex(std::move(blocks));
}

std::shared_ptr<RegisterSnapshot> build_snapshot(const QString& folder, const Previous& previous,
                                                 const std::atomic<bool>& cancel, const RegisterProgress& progress) {
    auto snapshot = std::make_shared<RegisterSnapshot>();
    snapshot->folder = folder;
    try {
        RegisterRefresh refresh = RegisterIndex(folder).refresh(read_register_file, progress, &cancel);
        if (refresh.cancelled) {
            return nullptr;
        }
        snapshot->error = refresh.folder_error;
        snapshot->bookings = booking_index(refresh.files, previous);
        snapshot->files = std::move(refresh.files);
        snapshot->conflicts = snapshot->bookings.all_conflicts();
    } catch (const std::exception& error) {
        snapshot->error = error.what();
    }
    return snapshot;
}

// The previous picture with one file's row brought up to date; the whole refresh where the index
// cannot be updated a file at a time; null when the file is none of the register's.
std::shared_ptr<RegisterSnapshot> update_snapshot(const QString& folder, const Previous& previous,
                                                  const QString& path, const std::atomic<bool>& cancel,
                                                  const RegisterProgress& progress) {
    RegisterFileRefresh one;
    try {
        one = RegisterIndex(folder).refresh_file(path, read_register_file);
    } catch (const std::exception&) {
        one.needs_refresh = true;
    }
    if (one.outside) {
        return nullptr;
    }
    if (one.needs_refresh) {
        return build_snapshot(folder, previous, cancel, progress);
    }
    auto snapshot = std::make_shared<RegisterSnapshot>();
    snapshot->folder = folder;
    snapshot->files = previous->files;
    const std::string key = one.file ? one.file->path
                                     : QFileInfo(path).absoluteFilePath().toStdString();
    const auto place = std::lower_bound(snapshot->files.begin(), snapshot->files.end(), key,
                                        [](const RegisterFile& file, const std::string& p) { return file.path < p; });
    const bool listed = place != snapshot->files.end() && place->path == key;
    if (!one.file) {
        if (listed) {
            snapshot->files.erase(place);
        }
    } else if (listed) {
        *place = std::move(*one.file);
    } else {
        snapshot->files.insert(place, std::move(*one.file));
    }
    snapshot->bookings = booking_index(snapshot->files, previous);
    snapshot->conflicts = snapshot->bookings.all_conflicts();
    return snapshot;
}

} // namespace

SchoolRegister::SchoolRegister(QObject* parent) : QObject(parent) {
    timer_.setInterval(100);
    connect(&timer_, &QTimer::timeout, this, &SchoolRegister::poll);
}

SchoolRegister::~SchoolRegister() {
    if (cancel_) {
        cancel_->store(true);
    }
    join();
}

void SchoolRegister::set_folder(const QString& folder) {
    if (folder == folder_) {
        return;
    }
    if (cancel_) {
        cancel_->store(true);
    }
    join();
    folder_ = folder;
    snapshot_.reset();
    again_ = false;
    refresh();
}

void SchoolRegister::refresh() {
    if (folder_.isEmpty()) {
        return;
    }
    if (worker_.joinable()) {
        again_ = true;
        return;
    }
    start();
}

void SchoolRegister::file_saved(const QString& path) {
    if (folder_.isEmpty()) {
        return;
    }
    if (worker_.joinable() || !snapshot_ || !snapshot_->error.empty()) {
        refresh();
        return;
    }
    start(path);
}

void SchoolRegister::start(const QString& changed) {
    shared_ = std::make_shared<Shared>();
    cancel_ = std::make_shared<std::atomic<bool>>(false);
    auto shared = shared_;
    auto cancel = cancel_;
    const QString folder = folder_;
    // The picture the new one is made from, when it is of this folder.
    Previous previous = snapshot_ && snapshot_->folder == folder ? snapshot_ : nullptr;
    worker_ = std::thread([shared, cancel, folder, previous = std::move(previous), changed] {
        auto progress = [shared](std::size_t done, std::size_t total) {
            const std::lock_guard lock(shared->mutex);
            shared->done = done;
            shared->total = total;
        };
        std::shared_ptr<RegisterSnapshot> result =
            changed.isEmpty() || !previous ? build_snapshot(folder, previous, *cancel, progress)
                                           : update_snapshot(folder, previous, changed, *cancel, progress);
        const std::lock_guard lock(shared->mutex);
        shared->result = std::move(result);
        shared->finished = true;
    });
    timer_.start();
}

void SchoolRegister::join() {
    if (worker_.joinable()) {
        worker_.join();
    }
    timer_.stop();
}

void SchoolRegister::poll() {
    if (!shared_) {
        return;
    }
    std::size_t done = 0;
    std::size_t total = 0;
    bool finished = false;
    std::shared_ptr<RegisterSnapshot> result;
    {
        const std::lock_guard lock(shared_->mutex);
        done = shared_->done;
        total = shared_->total;
        finished = shared_->finished;
        result = shared_->result;
    }
    if (!finished) {
        const QString text = total > 0
                                 ? QStringLiteral("Ενημερώνεται το ευρετήριο: %1 από %2 αρχεία…").arg(done).arg(total)
                                 : QStringLiteral("Ενημερώνεται το ευρετήριο…");
        if (text != progress_text_) {
            progress_text_ = text;
            Q_EMIT progress_changed(progress_text_);
        }
        return;
    }
    join();
    shared_.reset();
    progress_text_.clear();
    Q_EMIT progress_changed(progress_text_);
    if (result) {
        snapshot_ = std::move(result);
    }
    if (again_) {
        again_ = false;
        start();
    }
    if (result || snapshot_) {
        Q_EMIT refreshed();
    }
}

void SchoolRegister::wait() {
    while (worker_.joinable()) {
        worker_.join();
        // Let poll() take the result (and start a pending refresh, which is waited for too).
        poll();
    }
}

} // namespace korvel::ui
