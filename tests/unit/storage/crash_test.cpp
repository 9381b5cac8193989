#include "core/json_file.h"
#include "core/project_file.h"
#include "crash_writer/contents.h"
#include "storage/settings_store.h"
#include "storage_fixture.h"

#include <QDir>
#include <QProcess>

#include <chrono>
#include <gtest/gtest.h>
#include <random>
#include <thread>

using namespace korvel;

using CrashSafety = DataFolderTest;

// A program killed at any moment while it rewrites the settings and a project leaves each file
// holding one complete version, never a mixture or a truncated text.
TEST_F(CrashSafety, KilledWritersLeaveOldOrNewCompleteFiles) {
#ifdef _WIN32
    const QString writer = QStringLiteral(KORVEL_BINARY_DIR "/tests/storage_crash_writer.exe");
#else
    const QString writer = QStringLiteral(KORVEL_BINARY_DIR "/tests/storage_crash_writer");
#endif
    ASSERT_TRUE(QFileInfo::exists(writer)) << writer.toStdString();
    const QString project_path = data_home.filePath(QStringLiteral("έργο.dee.json"));
    save_settings(crash_test::settings_version(1));
    save_project(project_path, crash_test::project_version(1));

    const QByteArray settings_texts[2] = {json_file_text(crash_test::settings_version(1).to_json()),
                                          json_file_text(crash_test::settings_version(2).to_json())};
    Project written[2] = {crash_test::project_version(1), crash_test::project_version(2)};
    QByteArray project_texts[2];
    for (int i = 0; i < 2; ++i) {
        written[i].version = 10;
        project_texts[i] = json_file_text(written[i].to_json());
    }

    std::mt19937 random(20261215);
#ifdef _WIN32
    // A Windows program (under Wine above all) takes far longer to get going between its writes.
    std::uniform_int_distribution<int> delay_us(0, 400000);
#else
    std::uniform_int_distribution<int> delay_us(0, 40000);
#endif
    int versions_seen[2] = {0, 0};
    for (int kill = 0; kill < 20; ++kill) {
        QProcess process;
        process.start(writer, {project_path});
        ASSERT_TRUE(process.waitForStarted(5000));
        ASSERT_TRUE(process.waitForReadyRead(10000));
        std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
        process.kill(); // SIGKILL: no clean-up of any kind runs in the writer
        ASSERT_TRUE(process.waitForFinished(5000));

        const QByteArray settings = read_file(settings_path());
        const QByteArray project = read_file(project_path);
        ASSERT_TRUE(settings == settings_texts[0] || settings == settings_texts[1]) << "kill " << kill;
        ASSERT_TRUE(project == project_texts[0] || project == project_texts[1]) << "kill " << kill;
        ++versions_seen[project == project_texts[1] ? 1 : 0];
        EXPECT_TRUE(load_settings() == crash_test::settings_version(1) ||
                    load_settings() == crash_test::settings_version(2));
        const Project loaded = load_project(project_path);
        EXPECT_TRUE(loaded == written[0] || loaded == written[1]);
    }
    // Both versions turned up, so the kills did land at different moments of the writer's work
    // (the chance of twenty kills all finding the same version is about one in half a million).
    EXPECT_GT(versions_seen[0], 0);
    EXPECT_GT(versions_seen[1], 0);

    // Kills during a write leave that write's temporary; the next write of the same file removes
    // them all.
    save_settings(crash_test::settings_version(1));
    save_project(project_path, crash_test::project_version(1));
    for (const QString& folder : {data_home.path(), QFileInfo(settings_path()).path()}) {
        EXPECT_EQ(QDir(folder).entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden), QStringList())
            << folder.toStdString();
    }
}
