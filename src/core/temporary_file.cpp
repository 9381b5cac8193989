#include "core/temporary_file.h"

#include "core/utf8_path.h"

#include <algorithm>
#include <cerrno>
#include <random>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace korvel {

namespace {

constexpr std::string_view LETTERS = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t UNIQUE_LENGTH = 6;
constexpr std::string_view SUFFIX = ".tmp";

std::string unique_part() {
    thread_local std::mt19937_64 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, LETTERS.size() - 1);
    std::string part(UNIQUE_LENGTH, ' ');
    for (char& letter : part) {
        letter = LETTERS[pick(generator)];
    }
    return part;
}

std::filesystem::path folder_of(const std::filesystem::path& target) {
    return target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
}

[[noreturn]] void fail(int error, const std::filesystem::path& path) {
    throw std::system_error(error, std::generic_category(), path.string());
}

#ifndef _WIN32
// Whether the descriptor still is the file the path names (an orphan cleaner may have removed
// the name between its creation and its lock).
bool still_named(int fd, const std::filesystem::path& path) {
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}
#endif

// A file name as UTF-8 bytes on every system (string() is the ANSI code page's on Windows, and a
// path made back from it there loses Greek letters).
std::string utf8_file_name(const std::filesystem::path& path) {
    return utf8_of(path.filename());
}

} // namespace

bool is_temporary_name_of(std::string_view name, std::string_view target_name) {
    if (target_name.empty() || !name.starts_with(target_name) || !name.ends_with(SUFFIX)) {
        return false;
    }
    std::string_view middle = name.substr(target_name.size());
    middle.remove_suffix(SUFFIX.size());
    if (middle.empty()) {
        return true; // "<target name>.tmp"
    }
    return middle.size() == UNIQUE_LENGTH + 1 && middle.front() == '.' &&
           middle.substr(1).find_first_not_of(LETTERS) == std::string_view::npos;
}

TemporaryFile::TemporaryFile(std::filesystem::path target, bool owner_only) : target_(std::move(target)) {
    const std::filesystem::path folder = folder_of(target_);
    const std::string name = utf8_file_name(target_);
    for (int attempt = 0; attempt < 100; ++attempt) {
        path_ = folder / path_of_utf8(name + "." + unique_part() + std::string(SUFFIX));
#ifdef _WIN32
        fd_ = ::_wopen(path_.c_str(), _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
        (void)owner_only;
        if (fd_ >= 0) {
            return;
        }
#else
        fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, owner_only ? 0600 : 0666);
        if (fd_ >= 0) {
            // The lock tells an orphan cleaner that this writer lives; it ends with the process.
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
            if (still_named(fd_, path_)) {
                // A file that is replaced keeps its permissions (a private project stays private).
                struct stat existing {};
                if (!owner_only && ::stat(target_.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
                    ::fchmod(fd_, existing.st_mode & 07777);
                }
                return;
            }
            ::close(fd_);
            fd_ = -1;
            continue;
        }
#endif
        if (errno != EEXIST) {
            fail(errno, path_);
        }
    }
    fail(EEXIST, path_);
}

TemporaryFile::~TemporaryFile() {
    if (fd_ >= 0) {
#ifdef _WIN32
        ::_close(fd_);
#else
        ::close(fd_);
#endif
    }
    if (!published_) {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
}

void TemporaryFile::write(std::string_view bytes) {
    while (!bytes.empty()) {
#ifdef _WIN32
        const int put =
            ::_write(fd_, bytes.data(), static_cast<unsigned>(std::min<std::size_t>(bytes.size(), 1u << 30)));
#else
        const ssize_t put = ::write(fd_, bytes.data(), bytes.size());
        if (put < 0 && errno == EINTR) {
            continue;
        }
#endif
        if (put <= 0) {
            fail(put < 0 ? errno : EIO, path_);
        }
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
}

void TemporaryFile::flush_to_disk() {
    // The move must not become visible before the data is on disk.
#ifdef _WIN32
    if (::_commit(fd_) != 0) {
        fail(errno, path_);
    }
    // Windows moves no file that is open.
    ::_close(fd_);
    fd_ = -1;
#else
    if (::fsync(fd_) != 0) {
        fail(errno, path_);
    }
#endif
}

void TemporaryFile::publish() {
    flush_to_disk();
    std::error_code error;
    std::filesystem::rename(path_, target_, error);
    if (error) {
        throw std::system_error(error, target_.string());
    }
    published_ = true;
    remove_stale_temporaries(target_);
}

bool TemporaryFile::publish_if_absent() {
    flush_to_disk();
#ifdef _WIN32
    // Without MOVEFILE_REPLACE_EXISTING the move refuses an existing target, on shared folders too.
    if (!::MoveFileExW(path_.c_str(), target_.c_str(), MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) {
            return false;
        }
        throw std::system_error(static_cast<int>(error), std::system_category(), target_.string());
    }
#else
    // A hard link is made only when the name is free, on network file systems as well.
    if (::link(path_.c_str(), target_.c_str()) != 0) {
        const int error = errno;
        if (error == EEXIST) {
            return false;
        }
        // Some shared-folder mounts have no hard links: look, then move. The gap between the two
        // is a few microseconds, and the loser of that race is the one whose lock is overwritten.
        if (error != EPERM && error != EOPNOTSUPP && error != ENOSYS) {
            fail(error, target_);
        }
        std::error_code ignored;
        if (std::filesystem::exists(target_, ignored)) {
            return false;
        }
        std::error_code moved;
        std::filesystem::rename(path_, target_, moved);
        if (moved) {
            throw std::system_error(moved, target_.string());
        }
        published_ = true;
        return true;
    }
    ::unlink(path_.c_str());
#endif
    published_ = true;
    return true;
}

void remove_stale_temporaries(const std::filesystem::path& target) {
    const std::string target_name = utf8_file_name(target);
    std::error_code error;
    std::filesystem::directory_iterator entries(folder_of(target), error);
    if (error) {
        return;
    }
    for (const auto& entry : entries) {
        const std::filesystem::path path = entry.path();
        if (!is_temporary_name_of(utf8_file_name(path), target_name) || !entry.is_regular_file(error)) {
            continue;
        }
#ifdef _WIN32
        std::filesystem::remove(path, error); // a writer's open file cannot be removed
#else
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) {
            continue;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && still_named(fd, path)) {
            ::unlink(path.c_str());
        }
        ::close(fd);
#endif
    }
}

} // namespace korvel
