#pragma once

// The school register's index: a cache, in the data folder, of what the register shows of every
// project file (*.dee.json) under a folder and its subfolders. The project files stay the only
// truth: the index is one SQLite database per folder, and a database that is missing, damaged or
// of another schema version is built again from the files. It is a cache, never a gate: when it
// cannot be opened or written (a data folder that is read-only or full, a file where its folder
// should be) the files are read without it and the refresh says so once, in Greek.
//
// One row per file, keyed by its path, with its size, modification time, content hash, the
// summary and the practice lessons. A refresh looks at every file's size and time and reads
// only the files that are new or differ; rows of files that are gone are dropped. A file whose
// bytes did not change (a copy that kept them, a touch) keeps its row without being read again.
//
// An entry named like a project file that is no file to read (a dangling link, a FIFO, a device)
// and a subfolder that cannot be entered are listed with their reason, never skipped and never
// opened; they are never kept in the index.
//
// A refresh may take seconds on a first large folder, so callers run it off the GUI thread;
// each refresh opens its own connection, and several processes may share one database (WAL),
// building it at the same time included.

#include "core/register_summary.h"
#include "storage/project_folder_walk.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvel {

// 2: the theory lessons are kept as well (the school's week), and unreadable entries by their reason.
inline constexpr int REGISTER_SCHEMA_VERSION = 2;

// One project file of the register.
struct RegisterFile {
    std::string path; // absolute, UTF-8
    std::int64_t size = 0;
    std::int64_t modified_ns = 0; // nanoseconds since 1970-01-01 UTC
    std::string sha256;           // upper-case hexadecimal
    std::string error;            // the Greek reason the file could not be read, or empty
    // A subfolder that cannot be entered, or an entry named like a project file that is no file
    // (a dangling link, a FIFO, a device): only its path and reason are known.
    bool unreadable_entry = false;
    RegisterSummary summary;
    // The practice lessons as the index stores them. A re-open of a large folder would spend most
    // of its time turning them into bookings, which only the double-booking checks need:
    // register_file_bookings and take_register_bookings do it then.
    std::string bookings_text;
    // The theory lessons, in the same form, for the school's week.
    std::string theory_text;
};

// The file's practice lessons; source: its path, candidate: its summary's name or its file name.
std::vector<Booking> register_file_bookings(const RegisterFile& file);
// The file's theory lessons, named the same way.
std::vector<Booking> register_file_theory(const RegisterFile& file);

enum class RegisterLessons { PRACTICE, THEORY };

// The practice or theory lessons of the files from `first_day` to `last_day` (Julian days, both
// included), a block per file that has any, for the school's week. The files keep their stored
// lessons.
std::vector<BookingBlock> register_bookings_between(const std::vector<RegisterFile>& files, RegisterLessons which,
                                                    qint64 first_day, qint64 last_day);

struct RegisterRefresh {
    std::vector<RegisterFile> files; // in path order, unreadable entries included
    bool rebuilt = false;            // the database was missing, damaged or of another version
    std::size_t read = 0;            // files read in this refresh
    std::string folder_error;        // Greek; the folder itself could not be listed (files empty)
    // Greek, one line: the index could not be kept, and why; the files were read without it.
    std::string index_error;
    bool cancelled = false;
};

// The project files under the folder as the folder holds them now, without the index.
struct RegisterListing {
    struct File {
        std::string path; // as RegisterFile::path
        std::int64_t size = 0;
        std::int64_t modified_ns = 0;
    };
    using Entry = UnreadableEntry;
    std::vector<File> files;       // in path order
    std::vector<Entry> unreadable; // in path order: as RegisterFile::unreadable_entry
    bool folder_missing = false;   // the folder is not there or cannot be listed
    bool cancelled = false;
};

// One file brought up to date in the index (a file the lesson book has just saved).
struct RegisterFileRefresh {
    std::optional<RegisterFile> file; // its row; none when the file is gone (its row is dropped)
    bool outside = false;             // not a project file under the folder: nothing was done
    bool needs_refresh = false;       // the index is missing, damaged or cannot be written: only a whole refresh helps
};

// Reads one file's bytes for the register (read_register_content with the declaration states).
// Called from several threads at once.
using RegisterReader = std::function<RegisterFileContent(const FileBytes& file, const std::string& path)>;
// Files examined so far of those to read; false from the callback stops the refresh.
using RegisterProgress = std::function<void(std::size_t done, std::size_t total)>;

class RegisterIndex {
public:
    // The folder's database: <data folder>/register/<first 16 hex digits of the SHA-256 of the
    // folder's absolute path>.sqlite.
    static QString database_path_for(const QString& folder);

    explicit RegisterIndex(QString folder, QString database_path = {});

    const QString& folder() const { return folder_; }
    const QString& database_path() const { return database_path_; }

    // Brings the index up to date with the folder and gives every file's row. `cancel`, when it
    // turns true, ends the refresh early (what was read is kept). An index that cannot be kept
    // leaves the files read without it, with index_error.
    RegisterRefresh refresh(const RegisterReader& reader, const RegisterProgress& progress = {},
                            const std::atomic<bool>* cancel = nullptr) const;

    // Every project file's path, size and time: what a refresh compares with the index, for a
    // caller that keeps the last refresh itself.
    RegisterListing list_files(const std::atomic<bool>* cancel = nullptr) const;

    // Brings one file's row up to date: a few milliseconds where a refresh walks the whole folder.
    // The folder's other files are not looked at.
    RegisterFileRefresh refresh_file(const QString& path, const RegisterReader& reader) const;

private:
    QString folder_;
    QString database_path_;
};

// The file's bookings (null when it has none); its stored lessons are released.
BookingBlock take_file_bookings(RegisterFile& file);

// The bookings of every file of a refresh, a block per file, for the conflict checks; the files'
// stored lessons are released.
std::vector<BookingBlock> take_register_bookings(std::vector<RegisterFile>& files);

} // namespace korvel
