#pragma once

// Runs the built korvel-cli as a user would and keeps what it printed.

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <string>

namespace korvel::test {

struct CliRun {
    int exit_code = -1;
    std::string out;
    std::string err;
};

inline CliRun run_cli(const QStringList& args) {
    QProcess process;
    process.start(QStringLiteral(KORVEL_CLI), args);
    process.waitForFinished(30000);
    return {process.exitCode(), process.readAllStandardOutput().toStdString(),
            process.readAllStandardError().toStdString()};
}

inline QString write_file(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

} // namespace korvel::test
