/*
 * Copies PDFs into the program's document folders under names built from cleaned parts, and
 * computes the SHA-256 of a file. Both storing functions first resolve the source to an existing
 * file, then build the target name, and copy only when the source is not already that target. The
 * copy goes through a temporary beside the target, so an earlier file of that name is replaced in
 * one step. Failures handled here reach the caller as StorageError with a Greek message.
 */
#include "storage/stored_files.h"

#include "core/system_error_text.h"
#include "core/temporary_file.h"
#include "storage/data_folder.h"
#include "storage/storage_error.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>

namespace korvel {

namespace {

// Files are copied and hashed in blocks of 1 MiB, so memory use does not grow with their size.
constexpr qint64 BLOCK_SIZE = 1024 * 1024;
// Counted in UTF-16 units for each part, not for the whole name: 120 Greek letters take 240 bytes
// in UTF-8.
constexpr qsizetype MAX_NAME_PART = 120;

QString qstring(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string shown(const QString& path) {
    return QDir::toNativeSeparators(path).toStdString();
}

// Only a lone "~" or one followed by a separator means the home folder; mid(1) keeps that
// separator, so "~/a.pdf" becomes the home path plus "/a.pdf". canonicalFilePath resolves links
// but is empty for a path that does not exist, and the cleaned absolute path then stands in, which
// gives the error message something to show.
QString expanded_absolute(const QString& path) {
    QString expanded = path;
    if (expanded == QStringLiteral("~") || expanded.startsWith(QStringLiteral("~/")) ||
        expanded.startsWith(QStringLiteral("~\\"))) {
        expanded = QDir::homePath() + expanded.mid(1);
    }
    const QFileInfo info(expanded);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// A folder is refused just like a missing path. The result has its links resolved, which same_file
// relies on.
QString existing_source(const QString& path) {
    const QString source = expanded_absolute(path);
    if (!QFileInfo(source).isFile()) {
        throw StorageError("Δεν βρέθηκε το PDF: " + shown(source));
    }
    return source;
}

QString time_stamp() {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
}

// The source must already be canonical, as only the target is resolved here. A target that does
// not exist yet has an empty canonical path and never matches.
bool same_file(const QString& source, const QString& target) {
    const QString existing = QFileInfo(target).canonicalFilePath();
    return !existing.isEmpty() && existing == source;
}

// Goes through UTF-16 so that Greek names do not depend on the narrow character encoding of the
// system.
std::filesystem::path fs_path(const QString& path) {
    return std::filesystem::path(path.toStdU16String());
}

[[noreturn]] void copy_failed(const QString& target, const QString& error) {
    throw StorageError("Δεν ήταν δυνατή η αντιγραφή του PDF στο " + shown(target) + ": " + error.toStdString());
}

// A failed write through QFile: its own text is the system's English (or "Unknown error"), so
// the reason is taken from the error number the write left, when there is one.
[[noreturn]] void write_failed(const QString& target, const QFile& file, int error_number) {
    if (error_number != 0) {
        copy_failed(target,
                    QString::fromStdString(system_error_text(std::error_code(error_number, std::generic_category()))));
    }
    copy_failed(target, file.errorString());
}

// Copies source to a temporary beside the target with the source's times and permission bits,
// then moves it over the target in one step.
void copy_atomically(const QString& source, const QString& target) {
    // The optional lets the construction sit inside the try block while the object lives on until
    // publish.
    std::optional<TemporaryFile> written;
    try {
        written.emplace(fs_path(target));
    } catch (const std::system_error& error) {
        copy_failed(target, QString::fromStdString(system_error_text(error.code())));
    }
    const QString temporary = QString::fromStdU16String(written->path().u16string());
    // The times as the user's file had them, before this copy reads it.
    const QFileInfo source_info(source);
    const QDateTime modified = source_info.lastModified();
    const QDateTime accessed = source_info.lastRead();
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        copy_failed(target, in.errorString());
    }
    QFile out(temporary);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        copy_failed(target, out.errorString());
    }
    while (!in.atEnd()) {
        const QByteArray block = in.read(BLOCK_SIZE);
        // An empty block alone is no proof of failure; the file's error state decides.
        if (block.isEmpty() && in.error() != QFileDevice::NoError) {
            copy_failed(target, in.errorString());
        }
        // Successful calls do not clear errno, so a number left from earlier work would otherwise
        // be reported as the reason for this write.
        errno = 0;
        if (out.write(block) != block.size()) {
            write_failed(target, out, errno);
        }
    }
    errno = 0;
    if (!out.flush()) {
        write_failed(target, out, errno);
    }
    // The times are set after the flush, since bytes written later would move the modification
    // time again, and before the close, since setFileTime needs an open file.
    out.setFileTime(modified, QFileDevice::FileModificationTime);
    out.setFileTime(accessed, QFileDevice::FileAccessTime);
    out.close();
    // close returns nothing, so a failure while closing shows only in the error state.
    if (out.error() != QFileDevice::NoError) {
        copy_failed(target, out.errorString());
    }
    // Set while the file still has its temporary name, so the target appears with its permission
    // bits already in place.
    QFile::setPermissions(temporary, QFile::permissions(source));
    try {
        // The target is first touched here: a failure in any earlier step leaves an existing file
        // of that name as it was.
        written->publish();
    } catch (const std::system_error& error) {
        copy_failed(target, QString::fromStdString(system_error_text(error.code())));
    }
}

} // namespace

// Each run of characters outside the allowed set becomes one underscore, then dots, underscores,
// hyphens and spaces are stripped from both ends: "111/2025" gives "111_2025", and "(A.B.)" gives
// "A_B". If nothing is left, the fallback is returned as given, without cleaning.
std::string stored_file_name_part(std::string_view text, std::string_view fallback) {
    static const QRegularExpression unsafe(QStringLiteral("[^0-9A-Za-z\\x{0391}-\\x{03A9}\\x{03B1}-\\x{03C9}_\\-]+"));
    QString part = qstring(text).trimmed().replace(unsafe, QStringLiteral("_"));
    const auto strippable = [](QChar c) { return c == u'.' || c == u'_' || c == u'-' || c == u' '; };
    qsizetype begin = 0;
    qsizetype end = part.size();
    while (begin < end && strippable(part[begin])) {
        ++begin;
    }
    while (end > begin && strippable(part[end - 1])) {
        --end;
    }
    // The cut comes after the stripping, so a shortened part may still end in an underscore or
    // hyphen.
    part = part.mid(begin, std::min(end - begin, MAX_NAME_PART));
    return part.isEmpty() ? std::string(fallback) : part.toStdString();
}

// The document code names the file when it has usable characters, otherwise the candidate,
// otherwise the source's own name. Only the last two get a time stamp: storing another PDF with
// the same code replaces the earlier copy.
QString store_source_pdf(const QString& path, std::string_view document_code, std::string_view candidate_name) {
    const QString source = existing_source(path);
    const std::string code = stored_file_name_part(document_code, "");
    const std::string candidate = stored_file_name_part(candidate_name, "");
    QString stem;
    if (!code.empty()) {
        stem = QString::fromStdString(code);
    } else if (!candidate.empty()) {
        stem = QString::fromStdString(candidate) + u'_' + time_stamp();
    } else {
        const QString source_stem = QFileInfo(source).completeBaseName();
        stem = QString::fromStdString(stored_file_name_part(source_stem.toStdString())) + u'_' + time_stamp();
    }
    const QString target = QDir(documents_dir()).absoluteFilePath(stem + QStringLiteral(".pdf"));
    // Storing a file that already is the stored copy leaves it alone and just returns its path.
    if (!same_file(source, target)) {
        copy_atomically(source, target);
    }
    return target;
}

QString store_generated_pdf(const QString& path, std::string_view document_type, std::string_view document_code,
                            std::string_view candidate_name, std::string_view protocol_number,
                            std::string_view category) {
    // The type goes into the file name uncleaned, so only these two words are let through, before
    // the disk is looked at.
    if (document_type != "theory" && document_type != "practice") {
        throw StorageError("Μη έγκυρο είδος παραγόμενου εγγράφου.");
    }
    const QString source = existing_source(path);
    if (QFileInfo(source).suffix().toLower() != QStringLiteral("pdf")) {
        throw StorageError("Το παραγόμενο αρχείο δεν είναι PDF.");
    }
    {
        // The inner block closes this handle before the copy opens the source again.
        QFile file(source);
        if (!file.open(QIODevice::ReadOnly)) {
            throw StorageError("Δεν ήταν δυνατή η ανάγνωση του PDF " + shown(source) + ": " +
                               file.errorString().toStdString());
        }
        // A file shorter than five bytes fails this comparison too, so an empty one is refused.
        if (file.read(5) != QByteArrayLiteral("%PDF-")) {
            throw StorageError("Το παραγόμενο αρχείο δεν έχει έγκυρη κεφαλίδα PDF.");
        }
    }
    std::string identity = stored_file_name_part(document_code, "");
    if (identity.empty()) {
        identity = stored_file_name_part(candidate_name, "");
    }
    if (identity.empty()) {
        identity = stored_file_name_part(QFileInfo(source).completeBaseName().toStdString());
    }
    // The protocol number and category are both optional. Code "K7", protocol "111/2025", category
    // "B" and type "practice" give "K7_111_2025_B_practice.pdf"; without the middle two it is
    // "K7_practice.pdf". There is no time stamp, so the same particulars lead to the same target.
    std::string suffix = stored_file_name_part(protocol_number, "");
    const std::string cleaned_category = stored_file_name_part(category, "");
    if (!cleaned_category.empty()) {
        suffix += (suffix.empty() ? "" : "_") + cleaned_category;
    }
    const std::string name =
        identity + "_" + (suffix.empty() ? "" : suffix + "_") + std::string(document_type) + ".pdf";
    const QString target = QDir(generated_documents_dir()).absoluteFilePath(QString::fromStdString(name));
    if (!same_file(source, target)) {
        copy_atomically(source, target);
    }
    return target;
}

// Gives 64 upper-case hexadecimal digits. An empty file is no error and yields the digest of zero
// bytes.
std::string file_sha256(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw StorageError("Δεν ήταν δυνατή η ανάγνωση του αρχείου " + shown(path) + ": " +
                           file.errorString().toStdString());
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    while (!file.atEnd()) {
        const QByteArray block = file.read(BLOCK_SIZE);
        // A read that fails partway throws, so a digest of only the first part of the file is
        // never returned.
        if (block.isEmpty() && file.error() != QFileDevice::NoError) {
            throw StorageError("Δεν ήταν δυνατή η ανάγνωση του αρχείου " + shown(path) + ": " +
                               file.errorString().toStdString());
        }
        hash.addData(block);
    }
    return hash.result().toHex().toUpper().toStdString();
}

} // namespace korvel
