/*
 * Runs the two workbook export commands on a small project saved in a temporary folder. It checks
 * that each writes a zip container, that a failed write gives status 1 with a Greek message, and
 * that a missing project or argument gives status 2.
 */
#include "core/records.h"
#include "e2e/cli_runner.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace korvel;

namespace {

using test::CliRun;
using test::write_file;

using test::run_cli;

// The file object closes, and so flushes, when the function returns; the project is therefore
// complete on disk before a caller starts the command.
QString project_file(const QTemporaryDir& dir) {
    Project p;
    p.student.last_name = "Νικολάου";
    p.theory_programs = {TheoryProgram::make("111/2025", "Β"), TheoryProgram::make("222/2025", "Α2")};
    const QString path = dir.filePath("project.dee.json");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(p.to_json().dump(2)));
    return path;
}

} // namespace

TEST(CliExportXlsx, WritesTheTheoryAndPracticeWorkbooks) {
    QTemporaryDir dir;
    const QString project = project_file(dir);
    for (const QString command : {"export-xlsx", "export-practice-xlsx"}) {
        // The folder does not exist at first and has a space in its name, so the first command
        // must create it.
        const QString out = dir.filePath("new folder/" + command + ".xlsx");
        const CliRun run = run_cli({command, project, out});
        EXPECT_EQ(run.exit_code, 0) << run.err;
        QFile file(out);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << command.toStdString();
        EXPECT_EQ(file.read(2), "PK"); // a zip container
    }
}

TEST(CliExportXlsx, ReportsAFailedExportAndBadArguments) {
    QTemporaryDir dir;
    const QString project = project_file(dir);
    // The project file stands where a folder is needed, so the write fails although the input is
    // fine.
    const CliRun failed = run_cli({"export-xlsx", project, dir.filePath("project.dee.json/out.xlsx")});
    EXPECT_EQ(failed.exit_code, 1);
    EXPECT_EQ(failed.err.rfind("Αποτυχία εξαγωγής: ", 0), 0u) << failed.err;

    const CliRun missing = run_cli({"export-practice-xlsx", dir.filePath("none.dee.json"), dir.filePath("o.xlsx")});
    EXPECT_EQ(missing.exit_code, 2);
    EXPECT_NE(missing.err.find("Δεν ήταν δυνατό να ανοίξει το έργο"), std::string::npos) << missing.err;
    EXPECT_FALSE(QFile::exists(dir.filePath("o.xlsx")));

    // The output path is left out, which is an argument error.
    EXPECT_EQ(run_cli({"export-xlsx", project}).exit_code, 2);
}
