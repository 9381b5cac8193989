/*
 * Checks the fingerprint command by comparing its output with the fingerprints that the library
 * functions compute in the test process from the same saved file. Each program gives one line of
 * 64 characters and a line end, in project order, and the tests cut the output at those positions.
 * Wrong arguments and an unreadable project end with status 2 and a Greek message.
 */
#include "core/project_file.h"
#include "e2e/cli_runner.h"
#include "exporter/document_project.h"
#include "storage/fingerprint.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace korvel;

namespace {

using test::CliRun;
using test::write_file;

CliRun run_fingerprint(const QStringList& args) {
    return test::run_cli(QStringList{QStringLiteral("fingerprint")} + args);
}

// Two theory programs against one practice program, so the two types must print different numbers
// of lines. Only the first theory program has a lesson, which the test edits later.
Project two_protocols() {
    Project project;
    project.student.last_name = "Παπαδόπουλος";
    TheoryLesson lesson;
    lesson.date = "10/05/2025";
    lesson.end = "08:45";
    project.theory_programs = {TheoryProgram::make("111/2024", "B", "", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β", "", true, {lesson}),
                               TheoryProgram::make("222/2024", "A1", "", "ΜΟΤΟ")};
    PracticeProgram practice;
    practice.protocol_number = "111/2024";
    practice.requested_category = "B";
    project.practice_programs = {practice};
    return project;
}

} // namespace

TEST(CliFingerprint, PrintsOneFingerprintPerProgramInOrder) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("έργο.dee.json"));
    const Project project = two_protocols();
    save_project(path, project);

    const CliRun theory = run_fingerprint({path, QStringLiteral("--type"), QStringLiteral("theory")});
    EXPECT_EQ(theory.exit_code, 0) << theory.err;
    // The expected values come from the file loaded again, not from the project in memory, so both
    // sides start from the same stored data.
    const auto documents = theory_document_projects(load_project(path));
    ASSERT_EQ(documents.size(), 2u);
    EXPECT_EQ(theory.out, generated_document_fingerprint(documents[0], "theory") + "\n" +
                              generated_document_fingerprint(documents[1], "theory") + "\n");

    // Changing one lesson of the first program changes only the first line.
    Project edited = project;
    edited.theory_programs[0].lessons[0].end = "08:50";
    save_project(path, edited);
    // The option now stands before the path, which shows that the order of the arguments does not
    // matter.
    const CliRun after = run_fingerprint({QStringLiteral("--type"), QStringLiteral("theory"), path});
    // Asserted so that the cuts below stay within the text.
    ASSERT_EQ(after.out.size(), theory.out.size());
    // Characters 0 to 63 are the first fingerprint and 64 is its line end, so the second line
    // starts at 65.
    EXPECT_NE(after.out.substr(0, 64), theory.out.substr(0, 64));
    EXPECT_EQ(after.out.substr(65), theory.out.substr(65));

    const CliRun practice = run_fingerprint({path, QStringLiteral("--type"), QStringLiteral("practice")});
    EXPECT_EQ(practice.exit_code, 0);
    // One practice program: 64 characters and a line end.
    EXPECT_EQ(practice.out.size(), 65u);
}

TEST(CliFingerprint, WrongArgumentsAndDamagedFilesExitWithAGreekMessage) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.dee.json"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A UTF-8 byte-order mark followed by an empty JSON object.
    file.write("\xEF\xBB\xBF{}");
    // Closed here so that the bytes are on disk before the command reads them.
    file.close();

    const CliRun damaged = run_fingerprint({path, QStringLiteral("--type"), QStringLiteral("theory")});
    EXPECT_EQ(damaged.exit_code, 2); // an unreadable input, as for every command
    EXPECT_EQ(damaged.out, "");
    EXPECT_NE(damaged.err.find("Δεν ήταν δυνατό να ανοίξει το έργο: "), std::string::npos) << damaged.err;

    // In turn: no type, an unknown type, and no path. The first two name the damaged file, yet the
    // usage text is expected.
    for (const QStringList& args : {QStringList{path}, QStringList{path, QStringLiteral("--type"), QStringLiteral("x")},
                                    QStringList{QStringLiteral("--type"), QStringLiteral("theory")}}) {
        const CliRun wrong = run_fingerprint(args);
        EXPECT_EQ(wrong.exit_code, 2);
        EXPECT_NE(wrong.err.find("Χρήση: korvel-cli fingerprint"), std::string::npos);
    }
}
