#include "core/records.h"
#include "e2e/cli_runner.h"
#include "unit/exporter/pdf_read_back.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <gtest/gtest.h>

using namespace korvel;

namespace {

using test::CliRun;
using test::write_file;

using test::run_cli;

QString project_file(const QTemporaryDir& dir) {
    Project p;
    p.student.last_name = "Νικολάου";
    TheoryLesson lesson;
    lesson.date = "01/02/2025";
    lesson.description = "Σήμανση";
    p.theory_programs = {TheoryProgram::make("111/2025", "Β", "", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β", "", true, {lesson}),
                         TheoryProgram::make("222/2025", "Α2", "", "ΜΟΤΟ Α2")};
    return write_file(dir, "project.dee.json", QByteArray::fromStdString(p.to_json().dump(2)));
}

} // namespace

TEST(CliExportPdf, WritesOneSectionPerProgram) {
    QTemporaryDir dir;
    const QString project = project_file(dir);
    const CliRun theory = run_cli({"export-theory", project, dir.filePath("out/theory.txt")});
    ASSERT_EQ(theory.exit_code, 0) << theory.err;
    const auto read = test::read_back(dir.filePath("out/theory.pdf").toStdString());
    ASSERT_EQ(read.pages.size(), 2u);
    EXPECT_TRUE(read.pages[0].contains("ΩΡΙΑΙΟ ΤΥΠΙΚΟ ΠΡΟΓΡΑΜΜΑ ΘΕΩΡΗΤΙΚΩΝ - ΕΡΑΣΙΤΕΧΝΙΚΗ Β"));
    EXPECT_TRUE(read.pages[0].contains("Σήμανση"));
    EXPECT_TRUE(read.pages[1].contains("ΠΡΩΤΟΚΟΛΛΑ / ΚΑΤΗΓΟΡΙΕΣ: 222/2025 - Α2"));

    const CliRun practice = run_cli({"export-practice", project, dir.filePath("practice.pdf")});
    ASSERT_EQ(practice.exit_code, 0) << practice.err;
    const auto practice_read = test::read_back(dir.filePath("practice.pdf").toStdString());
    ASSERT_EQ(practice_read.pages.size(), 2u);
    EXPECT_TRUE(practice_read.pages[1].contains("ΠΡΩΤΟΚΟΛΛΟ / ΚΑΤΗΓΟΡΙΑ: 222/2025 - Α2"));
}

TEST(CliExportPdf, RefusesBadProjectsAndArguments) {
    QTemporaryDir dir;
    const QString broken = write_file(dir, "broken.dee.json", "{\"student\": ");
    const CliRun bad = run_cli({"export-theory", broken, dir.filePath("x.pdf")});
    EXPECT_EQ(bad.exit_code, 2); // an unreadable input, as for every command
    EXPECT_EQ(bad.err.rfind("Δεν ήταν δυνατό να ανοίξει το έργο: ", 0), 0u) << bad.err;
    EXPECT_FALSE(QFile::exists(dir.filePath("x.pdf")));

    const CliRun unwritable = run_cli({"export-practice", project_file(dir), dir.filePath("broken.dee.json/x.pdf")});
    EXPECT_EQ(unwritable.exit_code, 1);
    EXPECT_FALSE(unwritable.err.empty());

    EXPECT_EQ(run_cli({"export-theory", broken}).exit_code, 2);
}

TEST(CliExportPdf, UnwritableTargetsGiveTheGreekFailureOnce) {
    QTemporaryDir dir;
    const QString project = project_file(dir);
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    // A folder no file can be made in, and a file standing where the folder should be.
    for (const QString& target : {QStringLiteral("/proc/out.pdf"), dir.filePath("project.dee.json/out.pdf")}) {
        for (const char* command : {"export-theory", "export-practice"}) {
            const CliRun run = run_cli({command, project, target});
            EXPECT_EQ(run.exit_code, 1) << command << " " << target.toStdString();
            EXPECT_EQ(run.out, "");
            // One line: the Greek failure and the reason, with none of MuPDF's own lines besides.
            EXPECT_EQ(run.err.rfind("Αποτυχία εξαγωγής: ", 0), 0u) << run.err;
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
            EXPECT_GT(run.err.size(), std::string("Αποτυχία εξαγωγής: \n").size()) << "the reason follows";
            EXPECT_FALSE(QFile::exists(target));
        }
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
}
