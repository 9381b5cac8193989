#pragma once

// What a project file was when the window opened or last saved it, so that the next save can
// tell whether another program or another office computer has written it meanwhile.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <string>

namespace korvel {

struct FileState {
    bool exists = false;
    qint64 size = 0;
    QDateTime modified;
    std::string sha256; // empty when the file could not be read
};

// The file as it is now. Never throws: a missing file does not exist, and one that cannot be
// read has no hash.
FileState file_state(const QString& path);

// The file just written with `bytes`. Its size and hash are those of the bytes, not of what is
// on disk a moment later, so a writer that slipped in between is still noticed at the next save.
FileState written_file_state(const QString& path, const QByteArray& bytes);

// Whether the file now holds something other than what was recorded: it is gone, cannot be
// read, or its size or hash differ. A new modification time over the same bytes (a copy, a
// synchronising tool) is no change: nothing would be lost by writing over it.
bool file_changed(const FileState& recorded, const FileState& now);

} // namespace korvel
