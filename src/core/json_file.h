#pragma once

// Reading and writing the JSON files the program keeps (project files, settings, catalogue,
// the helper's files): UTF-8 text, two-space indentation, non-ASCII characters written as
// themselves, no line feed after the closing brace, and every write replacing the file in one
// step.
//
// Every such file may come from outside, so reading is bounded: only a regular file is opened
// for reading (a device, a pipe or a folder would never end or never answer), its size is
// checked before a byte is read, and the parser refuses values nested deeper than any file of
// ours goes, before the nesting can exhaust the stack of whatever walks the value afterwards.

#include "core/records.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace korvel {

// Far above any project or settings file a school makes (a year of lessons is a few hundred KB).
inline constexpr std::uintmax_t MAX_JSON_FILE_BYTES = 64ull * 1024 * 1024;
// Our files nest five levels deep; a value nested deeper than this is not one of ours.
inline constexpr int MAX_JSON_DEPTH = 512;

struct JsonFileRead {
    enum Problem { NONE, UNREADABLE, NOT_A_FILE, TOO_LARGE, BYTE_ORDER_MARK, NOT_UTF8, NOT_JSON, TOO_DEEP };
    Problem problem = NONE;
    Json value;     // the parsed value when problem is NONE
    QString detail; // the system's text for UNREADABLE, the byte offset of the error for NOT_JSON
};

// The bytes of a file read from outside: a regular file of at most `max_bytes`. Never blocks on
// a pipe or a device and never throws; `problem` is NONE, UNREADABLE, NOT_A_FILE or TOO_LARGE.
struct FileBytes {
    JsonFileRead::Problem problem = JsonFileRead::NONE;
    std::string bytes;
    QString detail; // the system's text for UNREADABLE
};
FileBytes read_bounded_file(const std::filesystem::path& path, std::uintmax_t max_bytes = MAX_JSON_FILE_BYTES);

// Parses JSON text with the nesting bound. Never throws: a syntax error, a number no double can
// hold and a value nested deeper than MAX_JSON_DEPTH are all problems (NOT_JSON, TOO_DEEP).
JsonFileRead parse_json_text(std::string_view text);

// The checks of a file's bytes (byte-order mark, UTF-8) and the bounded parse.
JsonFileRead parse_json_file_bytes(std::string_view bytes);

// Reads and parses a JSON file, bounded as above. Never throws. A leading byte-order mark
// counts as a problem of its own: the files are written without one, and a file that has one
// was made elsewhere.
JsonFileRead read_json_file(const QString& path);
JsonFileRead read_json_file(const std::filesystem::path& path);

// The text of a JSON file: two-space indentation, non-ASCII as itself, no trailing line feed.
QByteArray json_file_text(const Json& value);

// Writes the bytes to a temporary file beside `path` and moves it over `path` in one step, so
// that a crash or a full disk never leaves a half-written file. Returns an empty text on
// success, otherwise the system's error text.
QString write_file_atomically(const QString& path, const QByteArray& bytes);

} // namespace korvel
