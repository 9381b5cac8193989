/*
 * Records a file's size, time and SHA-256, and compares two such records to tell whether the
 * content has changed.
 */
#include "storage/file_state.h"

#include "storage/stored_files.h"

#include <QCryptographicHash>
#include <QFileInfo>

namespace korvel {

FileState file_state(const QString& path) {
    const QFileInfo info(path);
    FileState state;
    state.exists = info.exists();
    if (!state.exists) {
        return state;
    }
    state.size = info.size();
    state.modified = info.lastModified();
    try {
        state.sha256 = file_sha256(path);
    } catch (const std::exception&) {
        state.sha256.clear();
    }
    return state;
}

FileState written_file_state(const QString& path, const QByteArray& bytes) {
    FileState state;
    state.exists = true;
    state.size = bytes.size();
    state.modified = QFileInfo(path).lastModified();
    // Upper-case hexadecimal: file_changed compares hashes as text, so the letter case counts.
    state.sha256 = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toUpper().toStdString();
    return state;
}

bool file_changed(const FileState& recorded, const FileState& now) {
    // An empty hash is tested by itself: two unreadable states would otherwise have equal hashes
    // and could pass for unchanged.
    return !now.exists || now.sha256.empty() || now.size != recorded.size || now.sha256 != recorded.sha256;
}

} // namespace korvel
