#pragma once

// Reading and writing the JSON files the program keeps (project files, settings, catalogue):
// UTF-8 text, two-space indentation, non-ASCII characters written as themselves, no line feed
// after the closing brace, and every write replacing the file in one step.

#include "core/records.h"

#include <QByteArray>
#include <QString>

namespace korvel {

struct JsonFileRead {
    enum Problem { NONE, UNREADABLE, BYTE_ORDER_MARK, NOT_UTF8, NOT_JSON };
    Problem problem = NONE;
    Json value;     // the parsed value when problem is NONE
    QString detail; // the system's or the parser's text for UNREADABLE and NOT_JSON
};

// Reads and parses a JSON file. Never throws. A leading byte-order mark counts as a problem of
// its own: the files are written without one, and a file that has one was made elsewhere.
JsonFileRead read_json_file(const QString& path);

// The text of a JSON file: two-space indentation, non-ASCII as itself, no trailing line feed.
QByteArray json_file_text(const Json& value);

// Writes the bytes to a temporary file beside `path` and moves it over `path` in one step, so
// that a crash or a full disk never leaves a half-written file. Returns an empty text on
// success, otherwise the system's error text.
QString write_file_atomically(const QString& path, const QByteArray& bytes);

} // namespace korvel
