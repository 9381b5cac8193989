/*
 * Lists the project files under a folder with an explicit stack of folders still to read. Entries
 * are told apart by their own type and name: folders go on the stack, names without the project
 * suffix are passed over, and the rest go to examine_project_file, which returns size and time or
 * a reason. Trouble in a subfolder is noted and the walk goes on, while trouble with the root ends
 * it with folder_error and empty lists. Both lists are sorted at the end, so the order of folders
 * on the stack does not matter.
 */
#include "storage/project_folder_walk.h"

#include "core/system_error_text.h"
#include "core/utf8_path.h"

#include <QDir>

#include <algorithm>
#include <chrono>

#ifndef _WIN32
#include <cerrno>
#include <sys/stat.h>
#endif

namespace korvel {

namespace fs = std::filesystem;

// char8_t and char are different types, so the UTF-8 bytes are copied one by one into an ordinary
// string.
std::string register_path(const fs::path& path) {
    const std::u8string text = path.generic_u8string();
    return std::string(text.begin(), text.end());
}

bool is_project_file_name(const fs::path& path) {
    const std::string name = register_path(path.filename());
    constexpr std::string_view suffix = ".dee.json";
    // A file called just .dee.json has no name before the suffix and is refused; A.DEE.JSON is
    // accepted, because the tail is lowered before the comparison.
    if (name.size() <= suffix.size()) {
        return false;
    }
    std::string tail = name.substr(name.size() - suffix.size());
    std::transform(tail.begin(), tail.end(), tail.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return tail == suffix;
}

// reason must not be null: it is written through without a check wherever nothing is returned.
std::optional<FoundProjectFile> examine_project_file(const fs::path& path, std::string* reason) {
    FoundProjectFile file;
    file.path = register_path(path);
#ifdef _WIN32
    // Windows has no stat with nanoseconds; std::filesystem asks the system for each value.
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    // The status may say that nothing is there without an error code; the message then uses the
    // code for a missing file.
    if (error || !fs::exists(status)) {
        std::error_code link_error;
        if (fs::is_symlink(fs::symlink_status(path, link_error))) {
            *reason = "Ο σύνδεσμος δείχνει σε αρχείο που δεν υπάρχει.";
        } else {
            *reason = "Δεν ήταν δυνατή η ανάγνωση του αρχείου: " +
                      system_error_text(error ? error : std::make_error_code(std::errc::no_such_file_or_directory)) +
                      ".";
        }
        return std::nullopt;
    }
    if (!fs::is_regular_file(status)) {
        *reason = fs::is_directory(status) ? "Δεν είναι αρχείο αλλά φάκελος." : "Δεν είναι αρχείο αλλά συσκευή.";
        return std::nullopt;
    }
    file.size = static_cast<std::int64_t>(fs::file_size(path, error));
    // The time is asked for only when the size succeeded; otherwise a successful second call would
    // clear the error of the first.
    const auto time = error ? fs::file_time_type() : fs::last_write_time(path, error);
    if (error) {
        *reason = "Δεν ήταν δυνατή η ανάγνωση του αρχείου: " + system_error_text(error) + ".";
        return std::nullopt;
    }
    // The file clock may count from another epoch than 1970, so the time is converted before the
    // nanoseconds are counted.
    const auto system = std::chrono::file_clock::to_sys(time);
    file.modified_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(system.time_since_epoch()).count();
#else
    // One stat for type, size and time: a re-open of a large folder is mostly this call.
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        // Saved at once, because lstat below may set errno again.
        const int error = errno;
        struct stat link {};
        *reason = error == ENOENT && ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)
                      ? "Ο σύνδεσμος δείχνει σε αρχείο που δεν υπάρχει."
                      : "Δεν ήταν δυνατή η ανάγνωση του αρχείου: " + errno_text(error) + ".";
        return std::nullopt;
    }
    if (!S_ISREG(status.st_mode)) {
        *reason = S_ISFIFO(status.st_mode)   ? "Δεν είναι αρχείο αλλά σωλήνας (FIFO)."
                  : S_ISSOCK(status.st_mode) ? "Δεν είναι αρχείο αλλά υποδοχή (socket)."
                  : S_ISDIR(status.st_mode)  ? "Δεν είναι αρχείο αλλά φάκελος."
                                             : "Δεν είναι αρχείο αλλά συσκευή.";
        return std::nullopt;
    }
    file.size = static_cast<std::int64_t>(status.st_size);
    // The cast makes the multiplication 64-bit also where time_t is narrower; 5 s and 7 ns give
    // 5000000007.
    file.modified_ns = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
#endif
    return file;
}

ProjectFolderWalk walk_project_folder(const QString& folder, const std::atomic<bool>* cancel) {
    ProjectFolderWalk walk;
    const fs::path root = path_of_utf8(QDir(folder).absolutePath().toStdString());
    std::error_code error;
    if (!fs::is_directory(root, error)) {
        walk.folder_error = "Ο φάκελος έργων δεν βρέθηκε: " + QDir::toNativeSeparators(folder).toStdString();
        return walk;
    }
    std::vector<fs::path> folders{root};
    while (!folders.empty()) {
        const fs::path current = std::move(folders.back());
        folders.pop_back();
        fs::directory_iterator it(current, error);
        // Reads error at the moment it is called, so it must run before error is cleared.
        const auto unreadable_folder = [&] {
            if (current == root) {
                walk.folder_error =
                    "Ο φάκελος έργων δεν διαβάστηκε: " + QDir::toNativeSeparators(folder).toStdString() + ": " +
                    system_error_text(error);
            } else {
                walk.unreadable.push_back(
                    {register_path(current), "Ο φάκελος δεν ανοίγει: " + system_error_text(error) + "."});
            }
        };
        if (error) {
            unreadable_folder();
            if (current == root) {
                return walk;
            }
            error.clear();
            continue;
        }
        for (const fs::directory_iterator end; it != end; it.increment(error)) {
            // A cancelled walk returns what it has so far, not sorted.
            if (cancel != nullptr && cancel->load()) {
                walk.cancelled = true;
                return walk;
            }
            const fs::directory_entry& entry = *it;
            // Kept apart from error, so that a failed type query is not taken for a listing that
            // broke off.
            std::error_code type_error;
            // The entry's own type, links not followed: the listing gives it without a call.
            if (fs::is_directory(entry.symlink_status(type_error))) {
                folders.push_back(entry.path());
                continue;
            }
            if (!is_project_file_name(entry.path())) {
                continue;
            }
            std::string reason;
            if (std::optional<FoundProjectFile> file = examine_project_file(entry.path(), &reason)) {
                walk.files.push_back(std::move(*file));
            } else if (!fs::is_directory(fs::status(entry.path(), type_error))) {
                // A link to a folder named like a project is a folder, passed over as one.
                walk.unreadable.push_back({register_path(entry.path()), std::move(reason)});
            }
        }
        if (error) {
            // The listing broke off half-way: what it gave is kept, the folder is named.
            unreadable_folder();
            // A partial listing of the root is dropped, so a caller never sees folder_error
            // together with files.
            if (current == root) {
                walk.files.clear();
                walk.unreadable.clear();
                return walk;
            }
            error.clear();
        }
    }
    const auto by_path = [](const auto& a, const auto& b) { return a.path < b.path; };
    std::sort(walk.files.begin(), walk.files.end(), by_path);
    std::sort(walk.unreadable.begin(), walk.unreadable.end(), by_path);
    return walk;
}

} // namespace korvel
