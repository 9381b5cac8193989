/*
 * Marks a project as open with a small JSON file beside it that names the user, the computer, the
 * process and the time. inspect_project_lock reads that file and decides whether the project is
 * free, held, the caller's own or left behind; acquire writes it and returns a ProjectLock that
 * owns it. The object keeps the exact text it wrote, and release, also run by the destructor,
 * compares that text before removing the file. A lock can appear between inspecting and acquiring,
 * so acquire may still return none.
 */
#include "storage/project_lock.h"

#include "core/system_error_text.h"
#include "core/temporary_file.h"
#include "storage/storage_error.h"
#include "storage/this_computer.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <system_error>

namespace korvel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

// Uptime is counted in whole seconds and the clock may be corrected after a start; a lock
// written this close to the start is judged by its process alone.
constexpr minutes BOOT_MARGIN{2};

// Host names differ only in case on Windows networks ("GRAFEIO-1" and "grafeio-1").
bool same_host(std::string_view a, std::string_view b) {
    // An empty name matches nothing, not even another empty one, so a lock without a host is not
    // taken for this computer's.
    if (a.empty() || a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

// The lock file's bytes; none when it is missing, unreadable, not a regular file or too large.
std::optional<std::string> read_lock_file(const fs::path& file) {
    std::error_code error;
    if (!fs::is_regular_file(fs::symlink_status(file, error)) || error) {
        return std::nullopt;
    }
    const std::uintmax_t size = fs::file_size(file, error);
    if (error || size > MAX_LOCK_FILE_BYTES) {
        return std::nullopt;
    }
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        return std::nullopt;
    }
    std::string bytes(std::istreambuf_iterator<char>(stream), {});
    // The file may have grown between the size query and the reading.
    if (bytes.size() > MAX_LOCK_FILE_BYTES) {
        return std::nullopt;
    }
    return bytes;
}

bool read_number(std::string_view text, std::size_t offset, std::size_t length, int& value) {
    const char* first = text.data() + offset;
    const char* last = first + length;
    const auto [end, error] = std::from_chars(first, last, value);
    // from_chars stops at the first character it cannot use; a field such as 1x is refused because
    // end falls short of last.
    return error == std::errc() && end == last;
}

} // namespace

LockHolder this_lock_holder(LockClock::time_point since) {
    return {current_user_name(), computer_name(), current_process_id(), since};
}

// For /p/a.dee.json the result is /p/.~lock.a.dee.json#, in the same folder, so others who open
// the project there look at the same file.
fs::path project_lock_path(const fs::path& project) {
    fs::path name = project.filename();
    fs::path lock_name = fs::path(u8".~lock.");
    lock_name += name;
    lock_name += fs::path(u8"#");
    return project.has_parent_path() ? project.parent_path() / lock_name : lock_name;
}

std::string utc_time_text(LockClock::time_point time) {
    const auto second = floor<seconds>(time);
    const auto day = floor<days>(second);
    const year_month_day date{day};
    const hh_mm_ss clock{second - day};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()));
    return text;
}

std::optional<LockClock::time_point> parse_utc_time(std::string_view text) {
    // YYYY-MM-DDTHH:MM:SSZ
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':' || text[19] != 'Z') {
        return std::nullopt;
    }
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (!read_number(text, 0, 4, y) || !read_number(text, 5, 2, mo) || !read_number(text, 8, 2, d) ||
        !read_number(text, 11, 2, h) || !read_number(text, 14, 2, mi) || !read_number(text, 17, 2, s)) {
        return std::nullopt;
    }
    const year_month_day date{year(y), month(static_cast<unsigned>(mo)), day(static_cast<unsigned>(d))};
    // ok() refuses dates that the calendar lacks, such as 30 February; a leap second written as 60
    // is refused too.
    if (!date.ok() || h > 23 || mi > 59 || s > 59) {
        return std::nullopt;
    }
    return time_point_cast<LockClock::duration>(sys_days(date) + hours(h) + minutes(mi) + seconds(s));
}

std::string lock_file_text(const LockHolder& holder) {
    nlohmann::ordered_json record;
    record["user"] = holder.user;
    record["host"] = holder.host;
    record["pid"] = holder.pid;
    record["since"] = utc_time_text(holder.since);
    // An account name in a legacy encoding must not stop the lock from being written.
    return record.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::optional<LockHolder> parse_lock_file(std::string_view text) {
    // With exceptions off, broken text gives a discarded value, which is no object and ends in the
    // check below.
    const nlohmann::json record = nlohmann::json::parse(text, nullptr, false);
    if (!record.is_object()) {
        return std::nullopt;
    }
    const auto user = record.find("user");
    const auto host = record.find("host");
    const auto pid = record.find("pid");
    const auto since = record.find("since");
    if (user == record.end() || !user->is_string() || host == record.end() || !host->is_string() ||
        pid == record.end() || !pid->is_number_integer() || since == record.end() || !since->is_string()) {
        return std::nullopt;
    }
    const std::optional<LockClock::time_point> time = parse_utc_time(since->get<std::string>());
    if (!time) {
        return std::nullopt;
    }
    return LockHolder{user->get<std::string>(), host->get<std::string>(), pid->get<std::int64_t>(), *time};
}

// The order of the tests matters. The own process comes before the age, so a project left open
// longer than LOCK_MAX_AGE is still its own. For a readable lock of another computer the age is
// the one test of staleness, since its processes cannot be asked about here.
LockInspection inspect_project_lock(const fs::path& project, const LockHolder& self, LockClock::time_point now) {
    const fs::path file = project_lock_path(project);
    std::error_code error;
    const fs::file_status status = fs::symlink_status(file, error);
    if (status.type() == fs::file_type::not_found) {
        return {LockState::FREE, {}};
    }
    const std::optional<std::string> bytes = read_lock_file(file);
    const std::optional<LockHolder> holder = bytes ? parse_lock_file(*bytes) : std::nullopt;
    // A lock that exists but cannot be read or parsed is not free: it is stale, with an empty
    // holder.
    if (!holder) {
        return {LockState::STALE, {}};
    }
    const bool this_computer = same_host(holder->host, self.host);
    if (this_computer && holder->pid == self.pid) {
        return {LockState::OWN, *holder};
    }
    if (now - holder->since > LOCK_MAX_AGE) {
        return {LockState::STALE, *holder};
    }
    // A process number can be used again after a restart, so a lock from before the start is stale
    // whoever has the number now. With a start at 08:00, one from 07:57 is stale at once, while
    // one from 07:59 falls within the margin and depends on process_running.
    if (this_computer && (holder->since < boot_time() - BOOT_MARGIN || !process_running(holder->pid))) {
        return {LockState::STALE, *holder};
    }
    return {LockState::HELD, *holder};
}

std::optional<ProjectLock> ProjectLock::acquire(const fs::path& project, const LockHolder& self, bool take_over) {
    const fs::path file = project_lock_path(project);
    std::string text = lock_file_text(self);
    try {
        TemporaryFile temporary(file);
        temporary.write(text);
        // Taking over replaces the lock that is there; otherwise a lock already in place makes
        // acquire return none.
        if (take_over) {
            temporary.publish();
        } else if (!temporary.publish_if_absent()) {
            return std::nullopt;
        }
    } catch (const std::system_error& error) {
        const std::u8string name = file.filename().u8string();
        throw StorageError("Δεν ήταν δυνατό να γραφτεί το αρχείο κλειδώματος " + std::string(name.begin(), name.end()) +
                           ": " + system_error_text(error.code()));
    }
    return ProjectLock(project, file, std::move(text));
}

ProjectLock::ProjectLock(fs::path project, fs::path file, std::string text)
    : project_(std::move(project)), file_(std::move(file)), text_(std::move(text)) {}

ProjectLock::ProjectLock(ProjectLock&& other) noexcept
    : project_(std::move(other.project_)), file_(std::move(other.file_)), text_(std::move(other.text_)) {
    // An empty file_ means that there is nothing to release. A moved-from path need not be empty,
    // so it is cleared here, or the other object's destructor could remove the lock that has just
    // moved.
    other.file_.clear();
}

ProjectLock& ProjectLock::operator=(ProjectLock&& other) noexcept {
    if (this != &other) {
        release();
        project_ = std::move(other.project_);
        file_ = std::move(other.file_);
        text_ = std::move(other.text_);
        other.file_.clear();
    }
    return *this;
}

ProjectLock::~ProjectLock() {
    release();
}

void ProjectLock::release() noexcept {
    if (file_.empty()) {
        return;
    }
    try {
        // After a take-over the file holds another holder's text and must stay. A missing or
        // unreadable file gives no value, which equals no text, so nothing is removed then either.
        if (read_lock_file(file_) == text_) {
            std::error_code ignored;
            fs::remove(file_, ignored);
        }
    } catch (...) {
        // Out of memory while reading a few bytes: the lock stays and goes stale with this process.
    }
    // Makes a second call, such as the destructor's after an explicit release, do nothing.
    file_.clear();
}

} // namespace korvel
