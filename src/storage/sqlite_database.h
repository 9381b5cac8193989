#pragma once

// A small owner of a SQLite connection and its statements. Values only ever reach SQL as bound
// parameters: paths and names come from the files of a shared folder.

#include <QString>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace korvel {

// A failure reported by SQLite. what() is SQLite's own English, for developers; reason() is what
// the user reads.
class SqliteError : public std::runtime_error {
public:
    SqliteError(const std::string& what, int code = 0, int system_errno = 0)
        : std::runtime_error(what), code_(code), system_errno_(system_errno) {}

    // The extended result code (SQLITE_IOERR_WRITE, …).
    int code() const { return code_; }
    // The database file is damaged or is no database at all: only building it again helps.
    bool damaged() const;
    // Another connection holds the lock longer than the wait allows.
    bool busy() const;
    // In Greek, from the system's reason where the system refused ("δεν υπάρχει χώρος στον
    // δίσκο"), else from SQLite's code.
    std::string reason() const;

private:
    int code_;
    int system_errno_;
};

class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, sqlite3_stmt* statement) : db_(db), statement_(statement) {}
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&&) = delete;
    SqliteStatement(const SqliteStatement&) = delete;
    ~SqliteStatement();

    void bind(int index, std::string_view text);
    void bind(int index, std::int64_t value);
    void bind(int index, double value);
    // True while a row is there to read; false when done.
    bool step();
    void reset();

    std::string text(int column) const;
    std::int64_t int64(int column) const;
    double real(int column) const;

private:
    sqlite3* db_;
    sqlite3_stmt* statement_;
};

class SqliteDatabase {
public:
    static constexpr int BUSY_WAIT_MS = 10000;

    SqliteDatabase() = default;
    SqliteDatabase(SqliteDatabase&& other) noexcept;
    SqliteDatabase& operator=(SqliteDatabase&&) = delete;
    SqliteDatabase(const SqliteDatabase&) = delete;
    ~SqliteDatabase();

    // Opens (creating) the file in WAL mode, waiting up to BUSY_WAIT_MS for another process's
    // write.
    void open(const QString& path);
    void execute(const char* sql);
    SqliteStatement prepare(const char* sql);
    int user_version();
    void set_user_version(int version);

private:
    void close();
    [[noreturn]] void fail(std::string_view what) const;

    sqlite3* db_ = nullptr;
};

} // namespace korvel
