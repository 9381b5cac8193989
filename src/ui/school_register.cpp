#include "ui/school_register.h"

#include "core/system_error_text.h"
#include "exporter/register_declarations.h"

#include <QFileInfo>

#include <algorithm>
#include <map>
#include <new>
#include <string_view>
#include <system_error>
#include <unordered_map>

namespace korvel::ui {

namespace {

using Previous = std::shared_ptr<const RegisterSnapshot>;
using Picture = std::shared_ptr<const RegisterSnapshot>;

// The bookings of the files, each file's block taken over from the previous picture where the file
// has the bytes that block was decoded from: decoding a school's lessons again on every refresh
// would cost more than the refresh. The files' stored lessons are released.
BookingIndex booking_index(std::vector<RegisterFile>& files, const SameCandidateSources& same_candidates,
                           const Previous& previous) {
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
    return BookingIndex(std::move(blocks), same_candidates);
}

// The candidates, the duplicates and the clashes of the snapshot's files.
void check_files(RegisterSnapshot& snapshot, const Previous& previous) {
    snapshot.identities = register_identities(snapshot.files);
    snapshot.same_candidates = same_candidate_files(snapshot.files, snapshot.identities);
    snapshot.bookings =
        booking_index(snapshot.files, same_candidate_sources(snapshot.files, snapshot.same_candidates), previous);
    snapshot.conflicts = snapshot.bookings.all_conflicts();
}

Picture build_snapshot(const QString& folder, const Previous& previous, const std::atomic<bool>& cancel,
                       const RegisterProgress& progress) {
    auto snapshot = std::make_shared<RegisterSnapshot>();
    snapshot->folder = folder;
    try {
        RegisterRefresh refresh = RegisterIndex(folder).refresh(read_register_file, progress, &cancel);
        if (refresh.cancelled) {
            return nullptr;
        }
        snapshot->error = refresh.folder_error;
        snapshot->index_error = refresh.index_error;
        snapshot->files = std::move(refresh.files);
        check_files(*snapshot, previous);
    } catch (const std::bad_alloc&) {
        snapshot->error = "Το μητρώο δεν διαβάστηκε: δεν υπάρχει αρκετή μνήμη.";
    } catch (const std::system_error& error) {
        // A thread that could not be started, and the like: the system's reason, in Greek.
        snapshot->error = "Το μητρώο δεν διαβάστηκε: " + system_error_text(error.code()) + ".";
    }
    return snapshot;
}

// More changed files than this are read by the whole refresh, on several threads.
constexpr std::size_t FEW_CHANGES = 32;

// The previous picture with the rows of `paths` brought up to date; the whole refresh where the
// index cannot be updated a file at a time; the previous picture itself when none of the paths
// is the register's.
Picture update_snapshot(const QString& folder, const Previous& previous, const std::vector<QString>& paths,
                        const std::atomic<bool>& cancel, const RegisterProgress& progress) {
    const RegisterIndex index(folder);
    std::vector<RegisterFile> files = previous->files;
    bool changed = false;
    for (const QString& path : paths) {
        RegisterFileRefresh one;
        try {
            one = index.refresh_file(path, read_register_file);
        } catch (const std::exception&) {
            one.needs_refresh = true;
        }
        if (one.needs_refresh) {
            return build_snapshot(folder, previous, cancel, progress);
        }
        if (one.outside) {
            continue;
        }
        changed = true;
        const std::string key = one.file ? one.file->path : QFileInfo(path).absoluteFilePath().toStdString();
        const auto place =
            std::lower_bound(files.begin(), files.end(), key,
                             [](const RegisterFile& file, const std::string& p) { return file.path < p; });
        const bool listed = place != files.end() && place->path == key;
        if (!one.file) {
            if (listed) {
                files.erase(place);
            }
        } else if (listed) {
            *place = std::move(*one.file);
        } else {
            files.insert(place, std::move(*one.file));
        }
    }
    if (!changed) {
        return previous;
    }
    auto snapshot = std::make_shared<RegisterSnapshot>();
    snapshot->folder = folder;
    snapshot->files = std::move(files);
    check_files(*snapshot, previous);
    return snapshot;
}

// The folder compared with the previous picture by each file's size and time, as the index
// compares it: nothing changed gives the previous picture itself, a few changes their rows alone,
// anything more the whole refresh. Another PC's save is found this way.
Picture refreshed_snapshot(const QString& folder, const Previous& previous, const std::atomic<bool>& cancel,
                           const RegisterProgress& progress) {
    const RegisterListing listing = RegisterIndex(folder).list_files(&cancel);
    if (listing.cancelled) {
        return nullptr;
    }
    if (listing.folder_missing) {
        return build_snapshot(folder, previous, cancel, progress);
    }
    // Entries that cannot be read are never in the index: a change among them is the whole
    // refresh's to list.
    std::vector<RegisterListing::Entry> unreadable_before;
    std::vector<const RegisterFile*> known;
    known.reserve(previous->files.size());
    for (const RegisterFile& file : previous->files) {
        if (file.unreadable_entry) {
            unreadable_before.push_back({file.path, file.error});
        } else {
            known.push_back(&file);
        }
    }
    if (unreadable_before != listing.unreadable) {
        return build_snapshot(folder, previous, cancel, progress);
    }
    std::vector<QString> changed;
    std::size_t k = 0;
    for (const RegisterListing::File& file : listing.files) {
        while (k < known.size() && known[k]->path < file.path) {
            changed.push_back(QString::fromStdString(known[k++]->path)); // gone
        }
        if (k < known.size() && known[k]->path == file.path) {
            if (known[k]->size != file.size || known[k]->modified_ns != file.modified_ns) {
                changed.push_back(QString::fromStdString(file.path));
            }
            ++k;
        } else {
            changed.push_back(QString::fromStdString(file.path)); // new
        }
    }
    for (; k < known.size(); ++k) {
        changed.push_back(QString::fromStdString(known[k]->path));
    }
    if (changed.empty()) {
        return previous;
    }
    if (changed.size() > FEW_CHANGES) {
        return build_snapshot(folder, previous, cancel, progress);
    }
    return update_snapshot(folder, previous, changed, cancel, progress);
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
    // The picture the new one is made from, when it is a sound one of this folder.
    Previous previous = snapshot_ && snapshot_->folder == folder && snapshot_->error.empty() ? snapshot_ : nullptr;
    worker_ = std::thread([shared, cancel, folder, previous = std::move(previous), changed] {
        auto progress = [shared](std::size_t done, std::size_t total) {
            const std::lock_guard lock(shared->mutex);
            shared->done = done;
            shared->total = total;
        };
        Picture result = !previous           ? build_snapshot(folder, previous, *cancel, progress)
                         : changed.isEmpty() ? refreshed_snapshot(folder, previous, *cancel, progress)
                                             : update_snapshot(folder, previous, {changed}, *cancel, progress);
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
    Picture result;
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
    // The same picture back means nothing changed: the window keeps its rows, selection and all.
    const bool changed = result && result != snapshot_;
    if (changed) {
        snapshot_ = std::move(result);
    }
    if (again_) {
        again_ = false;
        start();
    }
    if (changed) {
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
