#include "storage/register_index.h"

#include "core/utf8_path.h"
#include "storage/data_folder.h"
#include "storage/register_codec.h"
#include "storage/sqlite_database.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <exception>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace korvel {

namespace fs = std::filesystem;

namespace {

// The rows of one file, as the database holds them.
constexpr const char* CREATE_SCHEMA = R"sql(
CREATE TABLE files (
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
    theory_lessons TEXT NOT NULL
) WITHOUT ROWID;
)sql";

constexpr const char* SELECT_ALL = "SELECT path, size, modified_ns, sha256, error, last_name, first_name, protocols, "
                                   "theory_dated, theory_required, last_theory_date, practice_hours, declarations, "
                                   "lessons, theory_lessons FROM files";
constexpr const char* UPSERT =
    "INSERT OR REPLACE INTO files (path, size, modified_ns, sha256, error, last_name, first_name, protocols, "
    "theory_dated, theory_required, last_theory_date, practice_hours, declarations, lessons, theory_lessons) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15)";
constexpr const char* DELETE_ONE = "DELETE FROM files WHERE path = ?1";

// Writes are committed in batches, so that a refresh cut short keeps most of what it read.
constexpr std::size_t BATCH = 256;

struct Seen {
    std::string path;
    std::int64_t size = 0;
    std::int64_t modified_ns = 0;
};

bool is_project_file(const fs::path& path) {
    const std::string name = path.filename().string();
    constexpr std::string_view suffix = ".dee.json";
    if (name.size() <= suffix.size()) {
        return false;
    }
    std::string tail = name.substr(name.size() - suffix.size());
    std::transform(tail.begin(), tail.end(), tail.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return tail == suffix;
}

// Paths are kept with forward slashes on every system, as Qt writes them: the open project's own
// path (QFileInfo) must meet its row.
std::string utf8_path(const fs::path& path) {
    const std::u8string text = path.generic_u8string();
    return std::string(text.begin(), text.end());
}

// A regular file's size and time; none for anything else or a file that vanished meanwhile.
std::optional<Seen> examine(const fs::directory_entry& entry) {
    Seen file;
    file.path = utf8_path(entry.path());
#ifdef _WIN32
    const auto to_unix_ns = [](fs::file_time_type time) {
        const auto system = std::chrono::file_clock::to_sys(time);
        return std::chrono::duration_cast<std::chrono::nanoseconds>(system.time_since_epoch()).count();
    };
    // Windows has no stat with nanoseconds; std::filesystem asks the system for each value.
    std::error_code error;
    if (!entry.is_regular_file(error)) {
        return std::nullopt;
    }
    file.size = static_cast<std::int64_t>(entry.file_size(error));
    if (!error) {
        file.modified_ns = to_unix_ns(entry.last_write_time(error));
    }
    if (error) {
        return std::nullopt;
    }
#else
    // One stat for type, size and time: a re-open of a large folder is mostly this call.
    struct stat status {};
    if (::stat(entry.path().c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    file.size = static_cast<std::int64_t>(status.st_size);
    file.modified_ns = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
#endif
    return file;
}

// Every project file under the folder with its size and time. Subfolders that cannot be entered
// are passed over; links to folders are not followed (a link back up would never end).
std::vector<Seen> list_project_files(const fs::path& root, const std::atomic<bool>* cancel) {
    std::vector<Seen> seen;
    std::error_code error;
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error);
    const fs::recursive_directory_iterator end;
    while (!error && it != end) {
        if (cancel != nullptr && cancel->load()) {
            break;
        }
        const fs::directory_entry& entry = *it;
        if (is_project_file(entry.path())) {
            if (std::optional<Seen> file = examine(entry)) {
                seen.push_back(std::move(*file));
            }
        }
        it.increment(error);
        if (error) {
            // One entry that vanished or cannot be read does not end the walk.
            error.clear();
        }
    }
    return seen;
}

std::string sha256_hex(const std::string& bytes) {
    return QCryptographicHash::hash(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())),
                                    QCryptographicHash::Sha256)
        .toHex()
        .toUpper()
        .toStdString();
}

// A database that opens, answers and is of this schema version; false when it must be built again.
bool usable(SqliteDatabase& db) {
    try {
        const int version = db.user_version();
        if (version == REGISTER_SCHEMA_VERSION) {
            db.prepare("SELECT path FROM files LIMIT 1").step();
            return true;
        }
        return false;
    } catch (const SqliteError&) {
        return false;
    }
}

void remove_database(const QString& path) {
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        QFile::remove(path + suffix);
    }
}

// Opens the database, building it again when it is missing, damaged or of another version.
SqliteDatabase open_index(const QString& path, bool* rebuilt) {
    {
        SqliteDatabase existing;
        if (QFile::exists(path)) {
            try {
                existing.open(path);
                if (usable(existing)) {
                    return existing;
                }
            } catch (const SqliteError&) {
            }
        }
    }
    *rebuilt = true;
    remove_database(path);
    SqliteDatabase db;
    db.open(path);
    db.execute(CREATE_SCHEMA);
    db.set_user_version(REGISTER_SCHEMA_VERSION);
    return db;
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
    upsert.step();
}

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
    std::atomic<bool> failed{false};
    std::exception_ptr failure;
    std::mutex finished;
    auto work = [&] {
        for (;;) {
            if ((cancel != nullptr && cancel->load()) || failed.load()) {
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
            try {
                done(file, !same_bytes);
            } catch (...) {
                // A database failure ends every thread; it is raised again on the calling one.
                failure = std::current_exception();
                failed = true;
                return;
            }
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
    if (failure) {
        std::rethrow_exception(failure);
    }
}

RegisterRefresh refresh_once(const QString& folder, const QString& database_path, const RegisterReader& reader,
                             const RegisterProgress& progress, const std::atomic<bool>* cancel) {
    RegisterRefresh result;
    const fs::path root = path_of_utf8(QDir(folder).absolutePath().toStdString());
    std::error_code error;
    if (!fs::is_directory(root, error)) {
        result.folder_error = "Ο φάκελος έργων δεν βρέθηκε: " + QDir::toNativeSeparators(folder).toStdString();
        return result;
    }

    SqliteDatabase db = open_index(database_path, &result.rebuilt);
    std::map<std::string, RegisterFile> rows;
    {
        SqliteStatement select = db.prepare(SELECT_ALL);
        while (select.step()) {
            RegisterFile file = row_file(select);
            std::string key = file.path;
            rows.emplace(std::move(key), std::move(file));
        }
    }

    const std::vector<Seen> seen = list_project_files(root, cancel);
    if (cancel != nullptr && cancel->load()) {
        result.cancelled = true;
        return result;
    }

    std::map<std::string, RegisterFile> current;
    std::vector<std::string> to_read;
    std::unordered_map<std::string, std::string> known_hash;
    for (const Seen& file : seen) {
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

    SqliteStatement remove = db.prepare(DELETE_ONE);
    db.execute("BEGIN");
    for (const auto& [path, gone] : rows) {
        remove.reset();
        remove.bind(1, path);
        remove.step();
    }
    db.execute("COMMIT");

    std::vector<RegisterFile*> targets;
    targets.reserve(to_read.size());
    for (const std::string& path : to_read) {
        targets.push_back(&current.at(path));
    }
    SqliteStatement upsert = db.prepare(UPSERT);
    std::size_t finished = 0;
    std::size_t in_batch = 0;
    db.execute("BEGIN");
    read_files(targets, known_hash, reader, cancel, [&](RegisterFile& file, bool) {
        write_row(upsert, file);
        ++finished;
        if (++in_batch == BATCH) {
            db.execute("COMMIT");
            db.execute("BEGIN");
            in_batch = 0;
        }
        if (progress) {
            progress(finished, targets.size());
        }
    });
    db.execute("COMMIT");
    if (finished > BATCH) {
        // Many rows went into the write-ahead log: moving them into the database now keeps that
        // work in this long refresh rather than in the next short one.
        db.execute("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    result.read = finished;
    if (finished < targets.size()) {
        result.cancelled = true;
        return result;
    }

    result.files.reserve(current.size());
    for (auto& [path, file] : current) {
        result.files.push_back(std::move(file));
    }
    return result;
}

RegisterFileRefresh refresh_file_once(const QString& folder, const QString& database_path, const QString& path,
                                      const RegisterReader& reader) {
    RegisterFileRefresh result;
    const std::string root = utf8_path(path_of_utf8(QDir(folder).absolutePath().toStdString())) + "/";
    const fs::path file_path = path_of_utf8(QFileInfo(path).absoluteFilePath().toStdString());
    const std::string key = utf8_path(file_path);
    if (key.compare(0, root.size(), root) != 0 || !is_project_file(file_path)) {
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
    if (!usable(db)) {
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
    std::error_code error;
    const std::optional<Seen> seen = examine(fs::directory_entry(file_path, error));
    if (!seen) {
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
    try {
        return refresh_once(folder_, database_path_, reader, progress, cancel);
    } catch (const SqliteError&) {
        // Damage found only while working (a page that fails its checks): the files are the
        // truth, so the cache goes and is built once more.
    }
    remove_database(database_path_);
    try {
        RegisterRefresh result = refresh_once(folder_, database_path_, reader, progress, cancel);
        result.rebuilt = true;
        return result;
    } catch (const SqliteError& error) {
        throw RegisterIndexError(std::string("Δεν ήταν δυνατό να ενημερωθεί το ευρετήριο των έργων (") +
                                 QDir::toNativeSeparators(database_path_).toStdString() + "): " + error.what());
    }
}

RegisterListing RegisterIndex::list_files(const std::atomic<bool>* cancel) const {
    RegisterListing listing;
    const fs::path root = path_of_utf8(QDir(folder_).absolutePath().toStdString());
    std::error_code error;
    if (!fs::is_directory(root, error)) {
        listing.folder_missing = true;
        return listing;
    }
    std::vector<Seen> seen = list_project_files(root, cancel);
    if (cancel != nullptr && cancel->load()) {
        listing.cancelled = true;
        return listing;
    }
    listing.files.reserve(seen.size());
    for (Seen& file : seen) {
        listing.files.push_back({std::move(file.path), file.size, file.modified_ns});
    }
    std::sort(listing.files.begin(), listing.files.end(),
              [](const RegisterListing::File& a, const RegisterListing::File& b) { return a.path < b.path; });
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
