#pragma once

// Files that must never be seen half-written (credentials, browser preference) are written to a
// temporary file of their own beside the target and moved over it in one step.

#include <filesystem>
#include <span>

namespace korvel::helper {

// Writes `bytes` to `target` atomically, creating missing folders. `owner_only` makes the file
// readable by its owner alone (POSIX). Failures throw std::system_error with the system's text;
// no temporary file is left behind.
void write_file_atomically(const std::filesystem::path& target, std::span<const unsigned char> bytes,
                           bool owner_only = false);

} // namespace korvel::helper
