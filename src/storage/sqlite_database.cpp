#include "storage/sqlite_database.h"

#include "core/system_error_text.h"

#include <sqlite3.h>
#include <utility>

namespace korvel {

namespace {

[[noreturn]] void fail_with(sqlite3* db, std::string_view what) {
    if (db == nullptr) {
        throw SqliteError(std::string(what) + ": out of memory", SQLITE_NOMEM);
    }
    throw SqliteError(std::string(what) + ": " + sqlite3_errmsg(db), sqlite3_extended_errcode(db),
                      sqlite3_system_errno(db));
}

} // namespace

bool SqliteError::damaged() const {
    const int primary = code_ & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

bool SqliteError::busy() const {
    const int primary = code_ & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

std::string SqliteError::reason() const {
    const int primary = code_ & 0xff;
    // The system's error number is the cause only where a system call failed.
    const bool from_system =
        primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR || primary == SQLITE_FULL || primary == SQLITE_READONLY;
    if (from_system && system_errno_ != 0) {
        // SQLite reports errno on POSIX and GetLastError() on Windows: the system's own numbers.
        return system_error_text(std::error_code(system_errno_, std::system_category()));
    }
    switch (primary) {
    case SQLITE_FULL:
        return "δεν υπάρχει χώρος στον δίσκο";
    case SQLITE_READONLY:
        return "ο φάκελος ή το αρχείο δέχεται μόνο ανάγνωση";
    case SQLITE_CANTOPEN:
        return "το αρχείο δεν ανοίγει";
    case SQLITE_IOERR:
        return "σφάλμα εισόδου/εξόδου του δίσκου";
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return "δεν υπάρχει δικαίωμα πρόσβασης";
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return "το χρησιμοποιεί άλλο πρόγραμμα";
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return "το αρχείο είναι κατεστραμμένο";
    case SQLITE_NOMEM:
        return "δεν υπάρχει αρκετή μνήμη";
    case SQLITE_TOOBIG:
        return "τα δεδομένα ξεπερνούν το όριο μεγέθους";
    default:
        return "σφάλμα του ευρετηρίου (κωδικός " + std::to_string(code_) + ")";
    }
}

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : db_(other.db_), statement_(std::exchange(other.statement_, nullptr)) {}

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(statement_);
}

void SqliteStatement::bind(int index, std::string_view text) {
    if (sqlite3_bind_text64(statement_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) != SQLITE_OK) {
        fail_with(db_, "bind");
    }
}

void SqliteStatement::bind(int index, std::int64_t value) {
    if (sqlite3_bind_int64(statement_, index, value) != SQLITE_OK) {
        fail_with(db_, "bind");
    }
}

void SqliteStatement::bind(int index, double value) {
    if (sqlite3_bind_double(statement_, index, value) != SQLITE_OK) {
        fail_with(db_, "bind");
    }
}

bool SqliteStatement::step() {
    const int result = sqlite3_step(statement_);
    if (result == SQLITE_ROW) {
        return true;
    }
    if (result == SQLITE_DONE) {
        return false;
    }
    fail_with(db_, "step");
}

void SqliteStatement::reset() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}

std::string SqliteStatement::text(int column) const {
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    return bytes != nullptr ? std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)))
                            : std::string();
}

std::int64_t SqliteStatement::int64(int column) const {
    return sqlite3_column_int64(statement_, column);
}

double SqliteStatement::real(int column) const {
    return sqlite3_column_double(statement_, column);
}

SqliteDatabase::SqliteDatabase(SqliteDatabase&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

SqliteDatabase::~SqliteDatabase() {
    close();
}

void SqliteDatabase::close() {
    if (db_ != nullptr) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

void SqliteDatabase::fail(std::string_view what) const {
    fail_with(db_, what);
}

void SqliteDatabase::open(const QString& path) {
    close();
    const QByteArray file = path.toUtf8();
    if (sqlite3_open_v2(file.constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        sqlite3* failed = std::exchange(db_, nullptr);
        try {
            fail_with(failed, "open");
        } catch (...) {
            sqlite3_close_v2(failed);
            throw;
        }
    }
    sqlite3_extended_result_codes(db_, 1);
    // Several processes may open the register at once (a school's computers, several commands):
    // every lock is waited for rather than refused at once.
    sqlite3_busy_timeout(db_, BUSY_WAIT_MS);
    // Rows of a few kilobytes fit a page of their own instead of a chain of overflow pages that
    // a full read must follow. Counts only for a new database: an existing one keeps its size.
    execute("PRAGMA page_size=16384");
    execute("PRAGMA journal_mode=WAL");
    // A cache: after a power cut the worst case is a rebuild from the files.
    execute("PRAGMA synchronous=NORMAL");
    // A re-open reads the whole table; mapped pages save a copy of each through read(). The
    // databases live in the local data folder, never on a shared one.
    execute("PRAGMA mmap_size=268435456");
}

void SqliteDatabase::execute(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error != nullptr ? error : "error";
        sqlite3_free(error);
        throw SqliteError(message, sqlite3_extended_errcode(db_), sqlite3_system_errno(db_));
    }
}

SqliteStatement SqliteDatabase::prepare(const char* sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) != SQLITE_OK) {
        fail("prepare");
    }
    return SqliteStatement(db_, statement);
}

int SqliteDatabase::user_version() {
    SqliteStatement statement = prepare("PRAGMA user_version");
    return statement.step() ? static_cast<int>(statement.int64(0)) : 0;
}

void SqliteDatabase::set_user_version(int version) {
    // PRAGMA takes no parameters; the number is ours, never outside text.
    execute(("PRAGMA user_version=" + std::to_string(version)).c_str());
}

} // namespace korvel
