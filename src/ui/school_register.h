#pragma once

// The school's register as the lesson book keeps it: the index of the school's folder of
// projects, brought up to date on a worker thread of its own (never the GUI thread), and the
// last complete picture of it. The register window lists it; the practice window checks its
// lessons against the other candidates' bookings in it.
//
// The worker talks to the window only through a mutex-guarded state that a 100 ms timer reads
// on the GUI thread. A refresh asked for while one is running runs once more after it, so the
// picture always ends up as fresh as the last request. Once there is a picture, a refresh compares
// the folder with it and reads only what changed; `refreshed` is emitted only for a new picture.

#include "core/booking_conflicts.h"
#include "storage/register_index.h"
#include "storage/register_same_candidate.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace korvel::ui {

// One complete refresh: the files (their bookings moved into the index), the candidates held by
// more than one file, and every clash across the folder.
struct RegisterSnapshot {
    QString folder;
    std::vector<RegisterFile> files;
    std::vector<CandidateIdentity> identities; // of `files`, in their order
    std::vector<SameCandidateFiles> same_candidates;
    BookingIndex bookings;
    std::vector<BookingConflict> conflicts; // point into `bookings`
    std::string error;                      // Greek: the folder could not be read
    std::string index_error;                // Greek: the index was not kept; the files were read
};

class SchoolRegister : public QObject {
    Q_OBJECT
public:
    explicit SchoolRegister(QObject* parent = nullptr);
    ~SchoolRegister() override;

    // A new folder drops the picture of the old one and refreshes.
    void set_folder(const QString& folder);
    const QString& folder() const { return folder_; }

    // Brings the picture up to date in the background.
    void refresh();
    // Brings the picture up to date after the lesson book saved `path`: that file's row alone when
    // a picture of the folder is there (tens of milliseconds for thousands of files), else the
    // whole refresh.
    void file_saved(const QString& path);
    bool refreshing() const { return worker_.joinable(); }
    // Blocks until the running refresh (and any asked for after it) has ended.
    void wait();

    // The last complete picture; null before the first refresh has ended.
    std::shared_ptr<const RegisterSnapshot> snapshot() const { return snapshot_; }
    // "Ενημερώνεται το ευρετήριο: 120 από 5000 αρχεία…" while a refresh runs; empty otherwise.
    const QString& progress_text() const { return progress_text_; }

Q_SIGNALS:
    void progress_changed(const QString& text);
    void refreshed();

private:
    struct Shared {
        std::mutex mutex;
        std::size_t done = 0;
        std::size_t total = 0;
        bool finished = false;
        std::shared_ptr<const RegisterSnapshot> result;
    };

    // `changed`: the one file to bring up to date, or empty for the whole folder.
    void start(const QString& changed = {});
    void poll();
    void join();

    QString folder_;
    std::thread worker_;
    std::shared_ptr<Shared> shared_;
    std::shared_ptr<std::atomic<bool>> cancel_;
    bool again_ = false;
    std::shared_ptr<const RegisterSnapshot> snapshot_;
    QString progress_text_;
    QTimer timer_;
};

} // namespace korvel::ui
