/*
 * Shared base of the storage tests: the environment is set before a test body runs, so paths asked
 * for inside it resolve under data_home. The helpers move raw bytes, so a test can plant damaged
 * contents.
 */
#pragma once

// Every storage test gets its own data folder: XDG_DATA_HOME (LOCALAPPDATA on Windows) points
// at a fresh temporary folder for the test's duration.

#include "storage/data_folder.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class DataFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes GoogleTest skip the test body, so nothing runs against the
        // real data folder.
        ASSERT_TRUE(data_home.isValid());
#ifdef _WIN32
        qputenv("LOCALAPPDATA", data_home.path().toUtf8());
#else
        qputenv("XDG_DATA_HOME", data_home.path().toUtf8());
#endif
    }
    void TearDown() override {
#ifdef _WIN32
        qunsetenv("LOCALAPPDATA");
#else
        qunsetenv("XDG_DATA_HOME");
#endif
    }

    static void write_file(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    static QByteArray read_file(const QString& path) {
        QFile file(path);
        // A file that cannot be opened reads the same as an empty one.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void write_settings(const QByteArray& bytes) {
        write_file(korvel::settings_path(), bytes);
    }
    QByteArray read_settings() {
        return read_file(korvel::settings_path());
    }

    QTemporaryDir data_home;
};
