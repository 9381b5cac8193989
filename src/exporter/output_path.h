#pragma once

// The file an export writes is the one asked for: the extension is added only to a name that has
// none (as the save dialogs do), and a path that names no file (empty, a folder, or ending in a
// separator) is refused instead of being turned into some other file.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace korvel {

// `path`, with `extension` (".pdf") appended when its file name has no extension of its own.
inline std::filesystem::path with_default_extension(const std::filesystem::path& path, std::string_view extension) {
    if (!path.has_filename() || path.has_extension()) {
        return path;
    }
    std::filesystem::path out = path;
    out += std::string(extension);
    return out;
}

// Why no file can be written at `path` before anything is tried, in Greek; nothing when it names
// a file (which may or may not exist yet).
inline std::optional<std::string> output_path_problem(const std::filesystem::path& path) {
    if (path.empty()) {
        return "δεν δόθηκε όνομα αρχείου εξόδου.";
    }
    std::error_code ignored;
    if (!path.has_filename() || std::filesystem::is_directory(path, ignored)) {
        return "η έξοδος πρέπει να είναι αρχείο, όχι φάκελος.";
    }
    return std::nullopt;
}

} // namespace korvel
