#pragma once

// The lock beside an open project file, so that a second office computer on the same shared
// folder learns who has the project open. It is a small file, ".~lock.NAME#" beside NAME (the
// name LibreOffice gives its own locks, which office users already recognise and which file
// listings hide as a dot file), holding one JSON record:
//
//   {"user": "…", "host": "…", "pid": 1234, "since": "2026-05-14T07:30:00Z"}
//
// JSON rather than LibreOffice's comma-separated line: account and computer names may hold
// commas and any script, and JSON needs no escaping rules of our own; the time is UTC, so that
// two computers in different time zones or on either side of a clock change agree on its age.
//
// A lock is advice, not a wall: the program that finds one asks the user what to do. A lock is
// stale, and taken over without a word, when its process no longer runs on this computer, when it
// was written before this computer last started, or when it is older than a day (a computer that
// crashed and never came back, or one whose processes cannot be seen from here).

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace korvel {

using LockClock = std::chrono::system_clock;

struct LockHolder {
    std::string user;
    std::string host;
    std::int64_t pid = 0;
    LockClock::time_point since;

    bool operator==(const LockHolder&) const = default;
};

inline constexpr std::chrono::hours LOCK_MAX_AGE{24};
// A lock file is a few dozen bytes; anything much larger is not one of ours.
inline constexpr std::uintmax_t MAX_LOCK_FILE_BYTES = 4096;

// This process, holding a lock from `since` on.
LockHolder this_lock_holder(LockClock::time_point since);

// ".~lock.NAME#" in the project file's folder.
std::filesystem::path project_lock_path(const std::filesystem::path& project);

// The lock file's text, and a holder read back from one (none: not a lock this program wrote).
std::string lock_file_text(const LockHolder& holder);
std::optional<LockHolder> parse_lock_file(std::string_view text);

// "2026-05-14T07:30:00Z" and back; none for any other text.
std::string utc_time_text(LockClock::time_point time);
std::optional<LockClock::time_point> parse_utc_time(std::string_view text);

enum class LockState {
    FREE,  // no lock file
    OWN,   // this process's own lock
    STALE, // a lock nobody holds any more, or a file that is no lock of ours
    HELD,  // someone else has the project open
};

struct LockInspection {
    LockState state = LockState::FREE;
    LockHolder holder; // who wrote the lock, for OWN, STALE (when readable) and HELD
};

// What the lock beside `project` says to `self` at `now`. Never throws: a lock file that cannot
// be read is STALE, since writing over it is the only way on.
LockInspection inspect_project_lock(const std::filesystem::path& project, const LockHolder& self,
                                    LockClock::time_point now);

// A lock this process holds. Moving it hands it on; destroying it releases it.
class ProjectLock {
public:
    // Writes `self`'s lock beside `project`, whole or not at all. With `take_over` whatever lock
    // is there is replaced; without, none is returned when a lock file already exists. Throws
    // StorageError with the system's reason when the lock cannot be written (a read-only folder).
    static std::optional<ProjectLock> acquire(const std::filesystem::path& project, const LockHolder& self,
                                              bool take_over);

    ProjectLock(ProjectLock&& other) noexcept;
    ProjectLock& operator=(ProjectLock&& other) noexcept;
    ProjectLock(const ProjectLock&) = delete;
    ProjectLock& operator=(const ProjectLock&) = delete;
    ~ProjectLock();

    const std::filesystem::path& project() const { return project_; }
    const std::filesystem::path& file() const { return file_; }

    // Removes the lock file, unless someone else has written theirs over it since (a user who
    // chose to open the project anyway keeps their lock when this one closes). Never throws.
    void release() noexcept;

private:
    ProjectLock(std::filesystem::path project, std::filesystem::path file, std::string text);

    std::filesystem::path project_;
    std::filesystem::path file_;
    std::string text_; // what was written, to recognise the lock as still ours
};

} // namespace korvel
