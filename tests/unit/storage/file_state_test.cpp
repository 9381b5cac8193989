// Whether a project file still holds what the window opened or last saved.
#include "storage/file_state.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Replaces the whole file, as WriteOnly truncates it. Without a valid time the file keeps the one
// the system gives it at writing. A failed ASSERT returns from this helper alone, so the calling
// test carries on with its own checks.
void write(const QString& path, const QByteArray& bytes, const QDateTime& modified = {}) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.flush(); // before the time is set, or the write at closing sets it again
    if (modified.isValid()) {
        ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    }
}

TEST(FileState, RecordsSizeTimeAndHash) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("έργο.dee.json"));
    const QDateTime when(QDate(2026, 5, 14), QTime(9, 30));
    write(path, "{\"a\": 1}", when);
    const korvel::FileState state = korvel::file_state(path);
    EXPECT_TRUE(state.exists);
    EXPECT_EQ(state.size, 8);
    EXPECT_EQ(state.modified, when);
    // The recorded hash is SHA-256 in upper-case hex, so a lower-case digest of the same bytes
    // would not compare equal.
    EXPECT_EQ(state.sha256,
              QCryptographicHash::hash("{\"a\": 1}", QCryptographicHash::Sha256).toHex().toUpper().toStdString());
    EXPECT_FALSE(korvel::file_state(dir.filePath(QStringLiteral("λείπει.json"))).exists);
}

TEST(FileState, OnlyOtherContentsOrAMissingFileCountAsAChange) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("έργο.dee.json"));
    const QByteArray opened = "{\"last_name\": \"Αντωνίου\"}";
    struct Case {
        const char* what;
        std::function<void()> meanwhile;
        bool changed;
    };
    // The third case swaps the last two letters of the name, ου for υο. Each takes two bytes in
    // UTF-8, so size and time match the recorded ones and the hash alone shows the change.
    const Case cases[] = {
        {"nothing", [] {}, false},
        {"same bytes written again later", [&] { write(path, opened, QDateTime(QDate(2030, 1, 1), QTime(8, 0))); },
         false},
        {"other bytes of the same size and time",
         [&] { write(path, "{\"last_name\": \"Αντωνίυο\"}", QDateTime(QDate(2026, 5, 14), QTime(9, 30))); }, true},
        {"a longer file", [&] { write(path, opened + " "); }, true},
        {"deleted", [&] { QFile::remove(path); }, true},
    };
    for (const Case& c : cases) {
        // An earlier case may have changed or deleted the file, so each one starts again from the
        // same bytes and time.
        write(path, opened, QDateTime(QDate(2026, 5, 14), QTime(9, 30)));
        const korvel::FileState recorded = korvel::file_state(path);
        c.meanwhile();
        EXPECT_EQ(korvel::file_changed(recorded, korvel::file_state(path)), c.changed) << c.what;
    }
}

TEST(FileState, AWrittenFileIsKnownByTheBytesMeantNotByWhatFollowed) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("έργο.dee.json"));
    // This text and the other writer's below are both 14 bytes long, so a comparison of sizes
    // could not tell them apart.
    const QByteArray ours = "{\"ours\": true}";
    write(path, ours);
    EXPECT_FALSE(korvel::file_changed(korvel::written_file_state(path, ours), korvel::file_state(path)));
    // Another writer got in between our write and our look at the file.
    write(path, "{\"them\": true}");
    EXPECT_TRUE(korvel::file_changed(korvel::written_file_state(path, ours), korvel::file_state(path)));
}

} // namespace
