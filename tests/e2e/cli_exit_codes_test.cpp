// One exit status rule for every korvel-cli command: 0 when it did its work, 1 when an export
// failed or a check found messages, 2 when an input cannot be read or is not valid, or the command
// line is wrong; always with a Greek message on stderr when it is not 0.

#include "core/records.h"
#include "e2e/cli_runner.h"
#include "unit/hostile_json_files.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace korvel;
using test::CliRun;
using test::run_cli;

namespace {

// Runs the program over tables of argument lists and checks that the exit status follows from the
// outcome, along with the message and the files written. passing_project() builds a small project
// that passes the checks for theory and practice; the tests save it as JSON in a temporary folder,
// either whole or with fields cleared. project_commands() turns one project path into the command
// lines that read it. The same list serves the unreadable projects, where each command must give
// 2, and the valid one, where each must give 0, so a command added there is tested both ways.
Project passing_project() {
    Project p;
    p.student.last_name = "Νικολάου";
    p.student.first_name = "Μαρία";
    p.student.created_at = "01/05/2025 10:00:00";
    p.student.issue_date = "01/05/2025";
    TheoryLesson lesson;
    lesson.date = "10/05/2025";
    lesson.instructor = "Γεωργίου";
    lesson.start = "08:00";
    lesson.end = "08:45";
    p.theory_programs = {TheoryProgram::make("111/2025", "B", "", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β", "", true, {lesson})};
    PracticeProgram practice;
    practice.protocol_number = "111/2025";
    practice.requested_category = "B";
    // The values are given by position and must follow the field order of the lesson type. The
    // lesson has the same instructor and hours as the theory lesson but falls two days later, so
    // the two do not overlap.
    practice.lessons = {{"12/05/2025", "ΙΚΑ-1", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β", "Γεωργίου", "1", "08:00", "08:45"}};
    p.practice_programs = {practice};
    return p;
}

// A message meant for the user: it holds Greek letters.
bool is_greek(const std::string& text) {
    // The range is the Unicode block for Greek and Coptic, and one character from it is enough.
    // The text is decoded from UTF-8 first, so that the pattern sees characters and not bytes.
    return QString::fromStdString(text).contains(QRegularExpression(QStringLiteral("[\\x{0370}-\\x{03FF}]")));
}

// Every command that reads a project, with the place of the project in its arguments.
QList<QStringList> project_commands(const QString& project, const QString& out) {
    // `out` comes without an extension. The theory and practice exports of a format share one
    // path, so in a run over the whole list the second of each pair meets the file the first one
    // wrote.
    return {
        {"validate", project},
        {"validate", project, "--practice"},
        {"fingerprint", project, "--type", "theory"},
        {"fingerprint", project, "--type", "practice"},
        {"export-theory", project, out + ".pdf"},
        {"export-practice", project, out + ".pdf"},
        {"export-xlsx", project, out + ".xlsx"},
        {"export-practice-xlsx", project, out + ".xlsx"},
    };
}

} // namespace

TEST(CliExitCodes, WrongCommandLinesGiveTwo) {
    // The rows cover missing and surplus arguments, unknown commands and options, and a bad option
    // value. "certify" with an edition but no --browser, for example, is incomplete.
    const QList<QStringList> cases = {
        {},
        {"no-such-command"},
        {"read-dee"},
        {"read-dee", "a.pdf", "b.pdf"},
        {"validate"},
        {"validate", "a.dee.json", "b.dee.json"},
        {"validate", "a.dee.json", "--theory"},
        {"fingerprint", "a.dee.json"},
        {"fingerprint", "a.dee.json", "--type", "other"},
        {"export-theory", "a.dee.json"},
        {"export-practice", "a.dee.json", "b.pdf", "c.pdf"},
        {"export-xlsx"},
        {"export-practice-xlsx", "a.dee.json"},
        {"identity"},
        {"identity", "--headless"},
        {"certify"},
        {"certify", "a.pdf", "--edition", "basic"},
    };
    for (const QStringList& args : cases) {
        const CliRun run = run_cli(args);
        EXPECT_EQ(run.exit_code, 2) << args.join(' ').toStdString() << ": " << run.err;
        EXPECT_TRUE(is_greek(run.err)) << args.join(' ').toStdString() << ": " << run.err;
        // Usage text belongs on standard error, so a script that reads standard output does not
        // take it for a result.
        EXPECT_EQ(run.out, "") << args.join(' ').toStdString();
    }
}

TEST(CliExitCodes, UnreadableOrInvalidProjectsGiveTwoAndWriteNothing) {
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out"));
    // Four ways to fail: no file at all, text that is not JSON, JSON that is a list instead of an
    // object, and an object whose "lessons" is a number.
    QStringList projects = {dir.filePath(QStringLiteral("missing.dee.json")),
                            test::write_file(dir, QStringLiteral("text.dee.json"), "όχι json"),
                            test::write_file(dir, QStringLiteral("list.dee.json"), "[]"),
                            test::write_file(dir, QStringLiteral("lessons.dee.json"), R"({"lessons": 5})")};
    // The shared set of hostile files joins the same list, so each of them also goes through each
    // project command.
    for (const test::HostileJsonFile& file : test::hostile_json_files()) {
        const QString path = dir.filePath(QString::fromStdString(file.name));
        test::place(file, path.toStdString());
        projects << path;
    }
    for (const QString& project : projects) {
        for (const QStringList& args : project_commands(project, out)) {
            const CliRun run = run_cli(args);
            const std::string shown = args.join(' ').toStdString();
            EXPECT_EQ(run.exit_code, 2) << shown << ": " << run.err;
            // The message must begin with these words, not merely contain them.
            EXPECT_EQ(run.err.rfind("Δεν ήταν δυνατό να ανοίξει το έργο: ", 0), 0u) << shown << ": " << run.err;
            // Exactly one newline: the reason is given on a single line, however broken the input
            // is.
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << shown << ": " << run.err;
            EXPECT_EQ(run.out, "") << shown;
        }
    }
    // The runs above shared this output path, so one look after the loop covers them all.
    EXPECT_FALSE(QFileInfo::exists(out + ".pdf"));
    EXPECT_FALSE(QFileInfo::exists(out + ".xlsx"));

    // A card that cannot be read is an unreadable input too.
    const CliRun card = run_cli({"read-dee", test::write_file(dir, QStringLiteral("card.pdf"), "not a pdf")});
    EXPECT_EQ(card.exit_code, 2) << card.err;
    EXPECT_TRUE(is_greek(card.err)) << card.err;
}

TEST(CliExitCodes, FailedExportsAndChecksWithMessagesGiveOne) {
    QTemporaryDir dir;
    Project failing = passing_project();
    // Two gaps, the student's first name and the vehicle of the practice lesson, give both forms
    // of validate something to report.
    failing.student.first_name.clear();
    failing.practice_programs[0].lessons[0].vehicle.clear();
    const QString project =
        test::write_file(dir, QStringLiteral("failing.dee.json"), QByteArray::fromStdString(failing.to_json().dump(2)));
    for (const QStringList& args : {QStringList{"validate", project}, QStringList{"validate", project, "--practice"}}) {
        const CliRun run = run_cli(args);
        EXPECT_EQ(run.exit_code, 1) << args.join(' ').toStdString() << ": " << run.err;
        // The messages that validate finds are its result, so they go to standard output even
        // though the status is 1.
        EXPECT_NE(run.out, "");
    }
    // An output place where no file can be made: the export fails after reading the project.
    const QString passing = test::write_file(dir, QStringLiteral("passing.dee.json"),
                                             QByteArray::fromStdString(passing_project().to_json().dump(2)));
    // This path is a plain file, so "plain-file/out.pdf" cannot be created. Unlike a folder
    // without write permission, that also holds when the tests run as root.
    const QString nowhere = dir.filePath(QStringLiteral("plain-file"));
    test::write_file(dir, QStringLiteral("plain-file"), "x");
    for (const QString command : {"export-theory", "export-practice"}) {
        const CliRun run = run_cli({command, passing, nowhere + QStringLiteral("/out.pdf")});
        EXPECT_EQ(run.exit_code, 1) << command.toStdString() << ": " << run.err;
    }
    for (const QString command : {"export-xlsx", "export-practice-xlsx"}) {
        const CliRun run = run_cli({command, passing, nowhere + QStringLiteral("/out.xlsx")});
        EXPECT_EQ(run.exit_code, 1) << command.toStdString() << ": " << run.err;
        EXPECT_TRUE(is_greek(run.err)) << command.toStdString() << ": " << run.err;
    }
}

TEST(CliExitCodes, WorkDoneGivesZero) {
    QTemporaryDir dir;
    const QString project = test::write_file(dir, QStringLiteral("passing.dee.json"),
                                             QByteArray::fromStdString(passing_project().to_json().dump(2)));
    const QString out = dir.filePath(QStringLiteral("out"));
    for (const QStringList& args : project_commands(project, out)) {
        const CliRun run = run_cli(args);
        EXPECT_EQ(run.exit_code, 0) << args.join(' ').toStdString() << ": " << run.err;
    }
    EXPECT_TRUE(QFileInfo::exists(out + ".pdf"));
    EXPECT_TRUE(QFileInfo::exists(out + ".xlsx"));
    // No temporary file may remain beside the finished exports. QDir::Hidden is needed to list
    // names that begin with a dot too.
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden), QStringList());
    // The identity of an unreadable PDF is the empty identity, as the helper treats it.
    const CliRun identity = run_cli({"identity", dir.filePath(QStringLiteral("missing.pdf"))});
    EXPECT_EQ(identity.exit_code, 0) << identity.err;
}
