#include "ui/school_register.h"

#include "exporter/register_declarations.h"

namespace korvel::ui {

namespace {

std::shared_ptr<RegisterSnapshot> build_snapshot(const QString& folder, const std::atomic<bool>& cancel,
                                                 const RegisterProgress& progress) {
    auto snapshot = std::make_shared<RegisterSnapshot>();
    snapshot->folder = folder;
    try {
        RegisterRefresh refresh = RegisterIndex(folder).refresh(read_register_file, progress, &cancel);
        if (refresh.cancelled) {
            return nullptr;
        }
        snapshot->error = refresh.folder_error;
        snapshot->bookings = BookingIndex(take_register_bookings(refresh.files));
        snapshot->files = std::move(refresh.files);
        snapshot->conflicts = snapshot->bookings.all_conflicts();
    } catch (const std::exception& error) {
        snapshot->error = error.what();
    }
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

void SchoolRegister::start() {
    shared_ = std::make_shared<Shared>();
    cancel_ = std::make_shared<std::atomic<bool>>(false);
    auto shared = shared_;
    auto cancel = cancel_;
    const QString folder = folder_;
    worker_ = std::thread([shared, cancel, folder] {
        auto progress = [shared](std::size_t done, std::size_t total) {
            const std::lock_guard lock(shared->mutex);
            shared->done = done;
            shared->total = total;
        };
        std::shared_ptr<RegisterSnapshot> result = build_snapshot(folder, *cancel, progress);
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
