#pragma once

// The project files (*.dee.json) under a folder and its subfolders, as the register lists them:
// each regular file with its size and time, and each entry that cannot be read with its Greek
// reason, a subfolder that cannot be entered or an entry named like a project file that is no
// file (a dangling link, a FIFO, a device). Nothing is opened: a FIFO opened for reading would
// wait for a writer for ever. Links to folders are not followed (a link back up would never end).

#include <QString>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace korvel {

struct FoundProjectFile {
    std::string path; // absolute, UTF-8, forward slashes on every system
    std::int64_t size = 0;
    std::int64_t modified_ns = 0; // nanoseconds since 1970-01-01 UTC
};

struct UnreadableEntry {
    std::string path;
    std::string reason; // Greek, a sentence
    bool operator==(const UnreadableEntry&) const = default;
};

struct ProjectFolderWalk {
    std::vector<FoundProjectFile> files;     // in path order
    std::vector<UnreadableEntry> unreadable; // in path order
    std::string folder_error;                // Greek: the folder is not there or cannot be listed
    bool cancelled = false;
};

ProjectFolderWalk walk_project_folder(const QString& folder, const std::atomic<bool>* cancel = nullptr);

// A path as the register keys it: UTF-8 with forward slashes, as Qt writes paths, so that the
// open project's own path (QFileInfo) meets its row.
std::string register_path(const std::filesystem::path& path);

bool is_project_file_name(const std::filesystem::path& path);

// One entry's size and time, or the reason it is no file to read (`reason` set, none returned).
std::optional<FoundProjectFile> examine_project_file(const std::filesystem::path& path, std::string* reason);

} // namespace korvel
