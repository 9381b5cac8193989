#include "storage/register_index.h"

#include "core/system_error_text.h"
#include "core/utf8_path.h"
#include "storage/data_folder.h"
#include "storage/register_codec.h"
#include "storage/sqlite_database.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>
#else
#include <unistd.h>
#endif

namespace korvel {

namespace fs = std::filesystem;

namespace {

// The rows of one file, as the database holds them.
constexpr const char* CREATE_SCHEMA = R"sql(
CREATE TABLE IF NOT EXISTS files (
    path TEXT PRIMARY KEY NOT NULL,
    size INTEGER NOT NULL,
    modified_ns INTEGER NOT NULL,
    sha256 TEXT NOT NULL,
    error TEXT NOT NULL,
    last_name TEXT NOT NULL,
    first_name TEXT NOT NULL,
    protocols TEXT NOT NULL,
    theory_dated INTEGER NOT NULL,
    theory_required INTEGER NOT NULL,
    last_theory_date TEXT NOT NULL,
    practice_hours REAL NOT NULL,
    declarations TEXT NOT NULL,
    lessons TEXT NOT NULL,
    theory_lessons TEXT NOT NULL,
    afm TEXT NOT NULL,
    identity_document TEXT NOT NULL
) WITHOUT ROWID;
)sql";

constexpr const char* SELECT_ALL = "SELECT path, size, modified_ns, sha256, error, last_name, first_name, protocols, "
                                   "theory_dated, theory_required, last_theory_date, practice_hours, declarations, "
                                   "lessons, theory_lessons, afm, identity_document FROM files";
constexpr const char* UPSERT =
    "INSERT OR REPLACE INTO files (path, size, modified_ns, sha256, error, last_name, first_name, protocols, "
    "theory_dated, theory_required, last_theory_date, practice_hours, declarations, lessons, theory_lessons, afm, "
    "identity_document) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17)";
constexpr const char* DELETE_ONE = "DELETE FROM files WHERE path = ?1";

// Rows are written in batches of this many, each batch in a short transaction of its own: a
// refresh cut short keeps most of what it read, and another process waiting to write waits for
// one batch, never for the reading of files.
constexpr std::size_t BATCH = 256;

// A busy database is tried again this many times, each after SQLite's own wait.
constexpr int BUSY_ATTEMPTS = 3;

std::string sha256_hex(const std::string& bytes) {
    return QCryptographicHash::hash(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())),
                                    QCryptographicHash::Sha256)
        .toHex()
        .toUpper()
        .toStdString();
}

std::string index_note(const QString& database_path, const std::string& reason) {
    return "Το ευρετήριο των έργων δεν κρατήθηκε (" + QDir::toNativeSeparators(database_path).toStdString() + ": " +
           reason + "): τα έργα διαβάστηκαν απευθείας από τα αρχεία.";
}

// Removes the database and its write-ahead files; the first failure other than "not there".
std::error_code remove_database(const QString& path) {
    std::error_code first;
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        std::error_code error;
        if (!fs::remove(path_of_utf8(QString(path + suffix).toStdString()), error) && error && !first) {
            first = error;
        }
    }
    return first;
}

// Creates the database's file when it is not there. SQLite would create it too, but when it
// cannot, it retries read-only and reports that attempt's error ("no such file" for a folder that
// cannot be written): made here, the user reads the system's true reason.
std::error_code create_if_missing(const QString& path) {
    const fs::path file = path_of_utf8(path.toStdString());
#ifdef _WIN32
    const int fd = ::_wopen(file.c_str(), _O_RDWR | _O_CREAT | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
    if (fd < 0) {
        return {errno, std::generic_category()};
    }
    ::_close(fd);
#else
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0) {
        return {errno, std::generic_category()};
    }
    ::close(fd);
#endif
    return {};
}

// The database has this schema version's table.
bool current_schema(SqliteDatabase& db) {
    if (db.user_version() != REGISTER_SCHEMA_VERSION) {
        return false;
    }
    SqliteStatement table = db.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'files'");
    return table.step();
}

RegisterFile row_file(SqliteStatement& row) {
    RegisterFile file;
    file.path = row.text(0);
    file.size = row.int64(1);
    file.modified_ns = row.int64(2);
    file.sha256 = row.text(3);
    file.error = row.text(4);
    file.summary.last_name = row.text(5);
    file.summary.first_name = row.text(6);
    file.summary.protocols = decode_protocols(row.text(7));
    file.summary.theory_dated = static_cast<int>(row.int64(8));
    file.summary.theory_required = static_cast<int>(row.int64(9));
    file.summary.last_theory_date = row.text(10);
    file.summary.practice_hours = row.real(11);
    file.summary.declarations = decode_declarations(row.text(12));
    file.bookings_text = row.text(13);
    file.theory_text = row.text(14);
    file.summary.afm = row.text(15);
    file.summary.identity_document = row.text(16);
    return file;
}

void write_row(SqliteStatement& upsert, const RegisterFile& file) {
    upsert.reset();
    upsert.bind(1, file.path);
    upsert.bind(2, file.size);
    upsert.bind(3, file.modified_ns);
    upsert.bind(4, file.sha256);
    upsert.bind(5, file.error);
    upsert.bind(6, file.summary.last_name);
    upsert.bind(7, file.summary.first_name);
    upsert.bind(8, encode_protocols(file.summary.protocols));
    upsert.bind(9, static_cast<std::int64_t>(file.summary.theory_dated));
    upsert.bind(10, static_cast<std::int64_t>(file.summary.theory_required));
    upsert.bind(11, file.summary.last_theory_date);
    upsert.bind(12, file.summary.practice_hours);
    upsert.bind(13, encode_declarations(file.summary.declarations));
    upsert.bind(14, file.bookings_text);
    upsert.bind(15, file.theory_text);
    upsert.bind(16, file.summary.afm);
    upsert.bind(17, file.summary.identity_document);
    upsert.step();
}

// The index as one refresh keeps it. The first failure ends its use for the refresh, whose files
// are then read without it; the failure's reason is kept for the refresh's one note.
class KeptIndex {
public:
    explicit KeptIndex(QString path) : path_(std::move(path)) {}

    // Opens the database, building it when it is missing, damaged or of another version, and
    // gives its rows; none when it cannot be used.
    std::map<std::string, RegisterFile> open(bool* rebuilt) {
        for (int attempt = 0;; ++attempt) {
            if (std::string reason = make_file(); !reason.empty()) {
                failure_ = std::move(reason);
                return {};
            }
            try {
                open_once(rebuilt);
                return read_rows();
            } catch (const SqliteError& error) {
                db_.reset();
                if (error.damaged() && attempt == 0) {
                    // The files are the truth: the damaged cache goes and is built once more.
                    if (const std::error_code removed = remove_database(path_)) {
                        failure_ = system_error_text(removed);
                        return {};
                    }
                    *rebuilt = true;
                    continue;
                }
                if (error.busy() && attempt < BUSY_ATTEMPTS) {
                    continue;
                }
                failure_ = error.reason();
                return {};
            }
        }
    }

    bool usable() const { return db_.has_value(); }
    const std::string& failure() const { return failure_; }

    // Runs `work` on the database in one write transaction.
    template <typename Work>
    void write(Work&& work) {
        if (!db_) {
            return;
        }
        try {
            db_->execute("BEGIN IMMEDIATE");
            try {
                work(*db_);
                db_->execute("COMMIT");
            } catch (const SqliteError&) {
                rollback();
                throw;
            }
        } catch (const SqliteError& error) {
            db_.reset();
            if (error.damaged()) {
                remove_database(path_); // built again by the next refresh
            }
            failure_ = error.reason();
        }
    }

    // Moves the write-ahead log into the database; a cache loses nothing when it cannot.
    void checkpoint() {
        if (db_) {
            try {
                db_->execute("PRAGMA wal_checkpoint(TRUNCATE)");
            } catch (const SqliteError&) {
            }
        }
    }

private:
    // The system's reason the file could not be made; empty when it is there.
    std::string make_file() {
        const std::error_code error = create_if_missing(path_);
        return error ? system_error_text(error) : std::string();
    }

    void open_once(bool* rebuilt) {
        db_.emplace();
        db_->open(path_);
        if (current_schema(*db_)) {
            return;
        }
        // Built in one write transaction, asked again under its lock: another process opening
        // the register at the same moment builds it once, and neither deletes what the other
        // has just made.
        db_->execute("BEGIN IMMEDIATE");
        try {
            if (!current_schema(*db_)) {
                db_->execute("DROP TABLE IF EXISTS files");
                db_->execute(CREATE_SCHEMA);
                db_->set_user_version(REGISTER_SCHEMA_VERSION);
                *rebuilt = true;
            }
            db_->execute("COMMIT");
        } catch (const SqliteError&) {
            rollback();
            throw;
        }
    }

    std::map<std::string, RegisterFile> read_rows() {
        std::map<std::string, RegisterFile> rows;
        SqliteStatement select = db_->prepare(SELECT_ALL);
        while (select.step()) {
            RegisterFile file = row_file(select);
            std::string key = file.path;
            rows.emplace(std::move(key), std::move(file));
        }
        return rows;
    }

    void rollback() {
        try {
            db_->execute("ROLLBACK");
        } catch (const SqliteError&) {
            // Nothing was begun, or SQLite rolled back already.
        }
    }

    QString path_;
    std::optional<SqliteDatabase> db_;
    std::string failure_;
};

// Reads the file's bytes and hash, and its content unless the bytes hash to `known_sha256` (the
// row's content is kept then). True when they did.
bool read_file(RegisterFile& file, const std::string& known_sha256, const RegisterReader& reader) {
    FileBytes bytes = read_bounded_file(path_of_utf8(file.path));
    file.sha256 = bytes.problem == JsonFileRead::NONE ? sha256_hex(bytes.bytes) : std::string();
    if (!file.sha256.empty() && file.sha256 == known_sha256) {
        return true;
    }
    RegisterFileContent content = reader(bytes, file.path);
    file.error = std::move(content.error);
    file.summary = std::move(content.summary);
    file.bookings_text = encode_bookings(content.bookings);
    file.theory_text = encode_bookings(content.theory);
    return false;
}

// Reads the files to read on a few threads; `done` receives each one in the order they finish.
void read_files(std::vector<RegisterFile*>& targets, const std::unordered_map<std::string, std::string>& known_hash,
                const RegisterReader& reader, const std::atomic<bool>* cancel,
                const std::function<void(RegisterFile&, bool changed)>& done) {
    std::atomic<std::size_t> next{0};
    std::mutex finished;
    auto work = [&] {
        for (;;) {
            if (cancel != nullptr && cancel->load()) {
                return;
            }
            const std::size_t i = next.fetch_add(1);
            if (i >= targets.size()) {
                return;
            }
            RegisterFile& file = *targets[i];
            const auto known = known_hash.find(file.path);
            const bool same_bytes = read_file(file, known == known_hash.end() ? std::string() : known->second, reader);
            const std::lock_guard lock(finished);
            done(file, !same_bytes);
        }
    };
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads && t < targets.size(); ++t) {
        pool.emplace_back(work);
    }
    work();
    for (std::thread& thread : pool) {
        thread.join();
    }
}

RegisterFile unreadable_file(const UnreadableEntry& entry) {
    RegisterFile file;
    file.path = entry.path;
    file.error = entry.reason;
    file.unreadable_entry = true;
    return file;
}

RegisterRefresh refresh_once(const QString& folder, const QString& database_path, const RegisterReader& reader,
                             const RegisterProgress& progress, const std::atomic<bool>* cancel) {
    RegisterRefresh result;
    const ProjectFolderWalk walk = walk_project_folder(folder, cancel);
    if (!walk.folder_error.empty()) {
        result.folder_error = walk.folder_error;
        return result;
    }
    if (walk.cancelled) {
        result.cancelled = true;
        return result;
    }

    KeptIndex index(database_path);
    std::map<std::string, RegisterFile> rows = index.open(&result.rebuilt);

    std::map<std::string, RegisterFile> current;
    std::vector<std::string> to_read;
    std::unordered_map<std::string, std::string> known_hash;
    for (const FoundProjectFile& file : walk.files) {
        const auto known = rows.find(file.path);
        if (known != rows.end() && known->second.size == file.size && known->second.modified_ns == file.modified_ns) {
            current.emplace(file.path, std::move(known->second));
            rows.erase(known);
            continue;
        }
        RegisterFile fresh;
        fresh.path = file.path;
        fresh.size = file.size;
        fresh.modified_ns = file.modified_ns;
        if (known != rows.end()) {
            known_hash.emplace(file.path, known->second.sha256);
            // Kept for a file whose bytes turn out unchanged.
            fresh.error = known->second.error;
            fresh.summary = std::move(known->second.summary);
            fresh.bookings_text = std::move(known->second.bookings_text);
            fresh.theory_text = std::move(known->second.theory_text);
            rows.erase(known);
        }
        to_read.push_back(file.path);
        current.emplace(file.path, std::move(fresh));
    }

    if (!rows.empty()) {
        index.write([&](SqliteDatabase& db) {
            SqliteStatement remove = db.prepare(DELETE_ONE);
            for (const auto& [path, gone] : rows) {
                remove.reset();
                remove.bind(1, path);
                remove.step();
            }
        });
    }

    std::vector<RegisterFile*> targets;
    targets.reserve(to_read.size());
    for (const std::string& path : to_read) {
        targets.push_back(&current.at(path));
    }
    std::vector<const RegisterFile*> pending;
    const auto write_pending = [&] {
        index.write([&](SqliteDatabase& db) {
            SqliteStatement upsert = db.prepare(UPSERT);
            for (const RegisterFile* file : pending) {
                write_row(upsert, *file);
            }
        });
        pending.clear();
    };
    std::size_t finished = 0;
    read_files(targets, known_hash, reader, cancel, [&](RegisterFile& file, bool) {
        if (index.usable()) {
            pending.push_back(&file);
            if (pending.size() == BATCH) {
                write_pending();
            }
        }
        ++finished;
        if (progress) {
            progress(finished, targets.size());
        }
    });
    if (!pending.empty()) {
        write_pending();
    }
    if (finished > BATCH) {
        // Many rows went into the write-ahead log: moving them into the database now keeps that
        // work in this long refresh rather than in the next short one.
        index.checkpoint();
    }
    result.read = finished;
    if (!index.failure().empty()) {
        result.index_error = index_note(database_path, index.failure());
    }
    if (finished < targets.size()) {
        result.cancelled = true;
        return result;
    }

    result.files.reserve(current.size() + walk.unreadable.size());
    auto entry = walk.unreadable.begin();
    for (auto& [path, file] : current) {
        for (; entry != walk.unreadable.end() && entry->path < path; ++entry) {
            result.files.push_back(unreadable_file(*entry));
        }
        result.files.push_back(std::move(file));
    }
    for (; entry != walk.unreadable.end(); ++entry) {
        result.files.push_back(unreadable_file(*entry));
    }
    return result;
}

RegisterFileRefresh refresh_file_once(const QString& folder, const QString& database_path, const QString& path,
                                      const RegisterReader& reader) {
    RegisterFileRefresh result;
    const std::string root = register_path(path_of_utf8(QDir(folder).absolutePath().toStdString())) + "/";
    const fs::path file_path = path_of_utf8(QFileInfo(path).absoluteFilePath().toStdString());
    const std::string key = register_path(file_path);
    if (key.compare(0, root.size(), root) != 0 || !is_project_file_name(file_path)) {
        result.outside = true;
        return result;
    }
    // Only an index that is there and sound is updated a file at a time; anything else is the
    // whole refresh's to build.
    if (!QFile::exists(database_path)) {
        result.needs_refresh = true;
        return result;
    }
    SqliteDatabase db;
    db.open(database_path);
    if (!current_schema(db)) {
        result.needs_refresh = true;
        return result;
    }

    std::optional<RegisterFile> row;
    {
        SqliteStatement select = db.prepare((std::string(SELECT_ALL) + " WHERE path = ?1").c_str());
        select.bind(1, key);
        if (select.step()) {
            row = row_file(select);
        }
    }
    std::string reason;
    const std::optional<FoundProjectFile> seen = examine_project_file(file_path, &reason);
    if (!seen) {
        std::error_code error;
        if (fs::exists(fs::symlink_status(file_path, error))) {
            // There but no file to read: the whole refresh lists it with its reason.
            result.needs_refresh = true;
            return result;
        }
        SqliteStatement remove = db.prepare(DELETE_ONE);
        remove.bind(1, key);
        remove.step();
        return result;
    }
    if (row && row->size == seen->size && row->modified_ns == seen->modified_ns) {
        result.file = std::move(row);
        return result;
    }
    RegisterFile file;
    file.path = key;
    file.size = seen->size;
    file.modified_ns = seen->modified_ns;
    std::string known_sha256;
    if (row) {
        known_sha256 = row->sha256;
        file.error = std::move(row->error);
        file.summary = std::move(row->summary);
        file.bookings_text = std::move(row->bookings_text);
        file.theory_text = std::move(row->theory_text);
    }
    read_file(file, known_sha256, reader);
    SqliteStatement upsert = db.prepare(UPSERT);
    write_row(upsert, file);
    result.file = std::move(file);
    return result;
}

} // namespace

QString RegisterIndex::database_path_for(const QString& folder) {
    const QByteArray key = QDir(folder).absolutePath().toUtf8();
    const QString name =
        QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(16));
    return register_index_dir() + QLatin1Char('/') + name + QStringLiteral(".sqlite");
}

RegisterIndex::RegisterIndex(QString folder, QString database_path)
    : folder_(std::move(folder)),
      database_path_(database_path.isEmpty() ? database_path_for(folder_) : std::move(database_path)) {}

RegisterRefresh RegisterIndex::refresh(const RegisterReader& reader, const RegisterProgress& progress,
                                       const std::atomic<bool>* cancel) const {
    return refresh_once(folder_, database_path_, reader, progress, cancel);
}

RegisterListing RegisterIndex::list_files(const std::atomic<bool>* cancel) const {
    RegisterListing listing;
    ProjectFolderWalk walk = walk_project_folder(folder_, cancel);
    if (!walk.folder_error.empty()) {
        listing.folder_missing = true;
        return listing;
    }
    if (walk.cancelled) {
        listing.cancelled = true;
        return listing;
    }
    listing.files.reserve(walk.files.size());
    for (FoundProjectFile& file : walk.files) {
        listing.files.push_back({std::move(file.path), file.size, file.modified_ns});
    }
    listing.unreadable = std::move(walk.unreadable);
    return listing;
}

RegisterFileRefresh RegisterIndex::refresh_file(const QString& path, const RegisterReader& reader) const {
    try {
        return refresh_file_once(folder_, database_path_, path, reader);
    } catch (const SqliteError&) {
        // A damaged index is the whole refresh's to build again.
        RegisterFileRefresh result;
        result.needs_refresh = true;
        return result;
    }
}

std::vector<Booking> register_file_bookings(const RegisterFile& file) {
    return decode_bookings(file.bookings_text, file.path, file_candidate_name(file));
}

BookingBlock take_file_bookings(RegisterFile& file) {
    BookingBlock block;
    if (const std::size_t count = encoded_booking_count(file.bookings_text); count > 0) {
        // Exactly as many as there are: a school's lessons are most of the register's memory.
        std::vector<Booking> bookings;
        bookings.reserve(count);
        decode_bookings_into(file.bookings_text, file.path, file_candidate_name(file), bookings);
        block = std::make_shared<const std::vector<Booking>>(std::move(bookings));
    }
    std::string().swap(file.bookings_text);
    return block;
}

std::vector<Booking> register_file_theory(const RegisterFile& file) {
    return decode_bookings(file.theory_text, file.path, file_candidate_name(file));
}

std::vector<BookingBlock> register_bookings_between(const std::vector<RegisterFile>& files, RegisterLessons which,
                                                    qint64 first_day, qint64 last_day) {
    std::vector<BookingBlock> blocks;
    std::vector<Booking> found;
    for (const RegisterFile& file : files) {
        const std::string& text = which == RegisterLessons::THEORY ? file.theory_text : file.bookings_text;
        if (text.empty()) {
            continue;
        }
        // The candidate's name is made only for a file with lessons in the range.
        decode_bookings_between(text, file.path, std::string(), first_day, last_day, found);
        if (!found.empty()) {
            const std::string candidate = file_candidate_name(file);
            for (Booking& booking : found) {
                booking.candidate = candidate;
            }
            blocks.push_back(std::make_shared<const std::vector<Booking>>(std::move(found)));
            found = {};
        }
    }
    return blocks;
}

std::vector<BookingBlock> take_register_bookings(std::vector<RegisterFile>& files) {
    std::vector<BookingBlock> blocks;
    blocks.reserve(files.size());
    for (RegisterFile& file : files) {
        if (BookingBlock block = take_file_bookings(file)) {
            blocks.push_back(std::move(block));
        }
    }
    return blocks;
}

} // namespace korvel
