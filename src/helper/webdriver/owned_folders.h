#pragma once

// Temporary folders that belong to one process while it runs: each carries its owner's process id,
// so that the next start can remove what a process that was killed (or crashed) left behind
// without touching a folder that another running process still uses.

#include <filesystem>
#include <string_view>

namespace korvel::webdriver {

// Marks `folder` as this process's. Failures are ignored: an unmarked folder is removed later only
// once it is old.
void mark_folder_owner(const std::filesystem::path& folder);

// Removes the folders directly inside `parent` whose names begin with `prefix` and whose owner has
// ended (or, unmarked, that have not changed for an hour). Errors are ignored.
void remove_abandoned_folders(const std::filesystem::path& parent, std::string_view prefix);

} // namespace korvel::webdriver
