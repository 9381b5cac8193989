/*
 * Runs the CLI's validate command on files in a temporary folder and checks its exit code and both
 * output streams. Most tests build a Project, damage it where needed, write it as JSON and pass
 * the path; a plain path runs the theory rules and --practice the practice rules. The exit codes
 * expected are 0 with no output for a project that passes, 1 with the messages on standard output,
 * and 2 with the reason on the error stream when nothing could be checked.
 */
#include "core/practice_rules.h"
#include "core/records.h"
#include "core/theory_rules.h"
#include "e2e/cli_runner.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace korvel;

namespace {

using test::CliRun;
using test::write_file;

CliRun run_cli(const QStringList& args) {
    return test::run_cli(QStringList{QStringLiteral("validate")} + args);
}

std::string lines(const std::vector<std::string>& messages) {
    std::string text;
    for (const auto& m : messages) {
        text += m + "\n";
    }
    return text;
}

// Passes both checks as it stands, so a message in a test comes from what that test changed. The
// two lessons share the hours 08:00–08:45 but lie two days apart, which keeps them from clashing.
Project sample_project() {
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
    practice.lessons = {{"12/05/2025", "ΙΚΑ-1", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β", "Γεωργίου", "1", "08:00", "08:45"}};
    p.practice_programs = {practice};
    return p;
}

} // namespace

TEST(CliValidate, PassingProjectPrintsNothing) {
    QTemporaryDir dir;
    const QString path = write_file(dir, "ok.dee.json", QByteArray::fromStdString(sample_project().to_json().dump(2)));
    for (const QStringList& args : {QStringList{path}, QStringList{path, "--practice"}}) {
        const CliRun run = run_cli(args);
        EXPECT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

// The candidate cannot drive a B lesson while sitting the A1 theory: the practice check says so,
// the theory check does not.
TEST(CliValidate, PracticeCheckNamesAPracticeLessonDuringATheoryLesson) {
    Project p = sample_project();
    TheoryLesson a1 = p.theory_programs[0].lessons[0];
    // Onto the practice lesson's day: 08:30–09:15 overlaps 08:00–08:45 by fifteen minutes.
    a1.date = "12/05/2025";
    a1.start = "08:30";
    a1.end = "09:15";
    p.theory_programs.push_back(TheoryProgram::make("222/2025", "A1", "", "ΜΟΤΟ", "", true, {a1}));
    QTemporaryDir dir;
    const QString path = write_file(dir, "clash.dee.json", QByteArray::fromStdString(p.to_json().dump(2)));

    const CliRun practice = run_cli({path, "--practice"});
    EXPECT_EQ(practice.exit_code, 1);
    EXPECT_EQ(practice.out, "Ο υποψήφιος δεν μπορεί να είναι σε δύο μαθήματα ταυτόχρονα: πρακτικό 111/2025 - B "
                            "12/05/2025 08:00–08:45 και θεωρητικό 222/2025 - A1 12/05/2025 08:30–09:15.\n");
    const CliRun theory = run_cli({path});
    EXPECT_EQ(theory.exit_code, 0) << theory.out;
}

TEST(CliValidate, PrintsTheoryOrPracticeMessagesOneALine) {
    Project p = sample_project();
    p.student.first_name.clear();
    p.theory_programs[0].lessons[0].end = "07:00";
    // The one fault of the practice lesson. The missing name and the theory lesson that ends at
    // 07:00, before its 08:00 start, must not show in the practice output, which is compared whole
    // below.
    p.practice_programs[0].lessons[0].vehicle.clear();
    QTemporaryDir dir;
    const QString path = write_file(dir, "bad.dee.json", QByteArray::fromStdString(p.to_json().dump(2)));

    const CliRun theory = run_cli({path});
    EXPECT_EQ(theory.exit_code, 1);
    EXPECT_EQ(theory.out, lines(validate_project(p)));
    // Pins one message literally, since the comparison above takes its expected text from the
    // library itself.
    EXPECT_NE(theory.out.find("Λείπει το ονοματεπώνυμο του υποψηφίου.\n"), std::string::npos);

    // The option is accepted before the path as well as after it.
    const CliRun practice = run_cli({"--practice", path});
    EXPECT_EQ(practice.exit_code, 1);
    EXPECT_EQ(practice.out, lines(validate_practice_project(p, true)));
    EXPECT_EQ(practice.out,
              "111/2025 - B / γραμμή 1: απαιτούνται ημερομηνία, όχημα, κατηγορία, εκπαιδευτής και ώρες.\n");
}

TEST(CliValidate, UnreadableFileOrBadJsonExitsWithAGreekMessage) {
    QTemporaryDir dir;
    const QString bad_json = write_file(dir, "bad.json", "{\"student\": ");
    // Valid JSON, but a list where a project is expected; the file above breaks off in the middle.
    const QString not_record = write_file(dir, "list.json", "[1, 2]");
    for (const QString& path : {bad_json, not_record, dir.filePath("missing.dee.json")}) {
        const CliRun run = run_cli({path});
        EXPECT_EQ(run.exit_code, 2) << path.toStdString();
        EXPECT_EQ(run.out, "");
        // rfind from position 0 can match at the very start only, so this tests the prefix and
        // leaves the reason after it open.
        EXPECT_EQ(run.err.rfind("Δεν ήταν δυνατό να ανοίξει το έργο: ", 0), 0u) << run.err;
    }
    const CliRun usage = run_cli({});
    EXPECT_EQ(usage.exit_code, 2);
    EXPECT_NE(usage.err.find("validate"), std::string::npos);
}
