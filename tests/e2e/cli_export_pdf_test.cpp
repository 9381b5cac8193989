/*
 * Runs the command-line program's two PDF export commands as separate processes and judges them by
 * exit status, by exact Greek text on the two output streams and by reading the written PDFs back.
 * Every test builds a project in memory, saves it as JSON in its own temporary folder and passes
 * that path to the command, so nothing is shared between tests but the constant lesson and the
 * builders. Success is status 0, an export that cannot be made is 1, and unreadable input or wrong
 * arguments are 2. The refusal tests also check that no output file is left behind.
 */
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

// Sets just the three fields these tests depend on; the others keep their defaults. The strings
// and lessons are taken by value and moved, so a caller's own lesson is copied and stays usable.
PracticeProgram practice_program(std::string protocol, std::string category, std::vector<PracticeLesson> lessons) {
    PracticeProgram program;
    program.protocol_number = std::move(protocol);
    program.requested_category = std::move(category);
    program.lessons = std::move(lessons);
    return program;
}

// A complete lesson: date, vehicle, category, instructor and hours are all filled in, which is
// what the practice declaration demands. Tests copy it and change one field, so an incomplete
// lesson differs from it in that field alone.
const PracticeLesson HELD{"12/05/2025", "ΙΚΑ-1", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β", "Γεωργίου", "1", "08:00", "08:45"};

// Both protocols appear among the theory and the practice programs, so either export should give
// two sections. The second theory program has no lessons on purpose, while both practice programs
// need a held lesson to get a section.
Project two_protocols() {
    Project p;
    p.student.last_name = "Νικολάου";
    TheoryLesson lesson;
    lesson.date = "01/02/2025";
    lesson.description = "Σήμανση";
    p.theory_programs = {TheoryProgram::make("111/2025", "Β", "", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β", "", true, {lesson}),
                         TheoryProgram::make("222/2025", "Α2", "", "ΜΟΤΟ Α2")};
    PracticeLesson moto = HELD;
    moto.date = "13/05/2025";
    moto.category = "ΜΟΤΟ A2";
    p.practice_programs = {practice_program("111/2025", "Β", {HELD}), practice_program("222/2025", "Α2", {moto})};
    return p;
}

// The name can be chosen so that one test can keep several projects in the same folder without
// overwriting the first.
QString write_project(const QTemporaryDir& dir, const Project& p, const QString& name = "project.dee.json") {
    return write_file(dir, name, QByteArray::fromStdString(p.to_json().dump(2)));
}

QString project_file(const QTemporaryDir& dir) {
    return write_project(dir, two_protocols());
}

} // namespace

TEST(CliExportPdf, WritesOneSectionPerProgram) {
    QTemporaryDir dir;
    const QString project = project_file(dir);
    // The output has no extension and its folder does not exist yet. The command has to create the
    // folder and add the extension, since the result is read from out/theory.pdf.
    const CliRun theory = run_cli({"export-theory", project, dir.filePath("out/theory")});
    ASSERT_EQ(theory.exit_code, 0) << theory.err;
    const auto read = test::read_back(dir.filePath("out/theory.pdf").toStdString());
    // Asserted, not just expected, because the lines below index the second page and would read
    // past the end of a shorter list.
    ASSERT_EQ(read.pages.size(), 2u);
    EXPECT_TRUE(read.pages[0].contains("ΩΡΙΑΙΟ ΤΥΠΙΚΟ ΠΡΟΓΡΑΜΜΑ ΘΕΩΡΗΤΙΚΩΝ - ΕΡΑΣΙΤΕΧΝΙΚΗ Β"));
    EXPECT_TRUE(read.pages[0].contains("Σήμανση"));
    // This program has no lessons, yet it still gets its page: unlike practice, theory export does
    // not leave out empty programs.
    EXPECT_TRUE(read.pages[1].contains("ΠΡΩΤΟΚΟΛΛΑ / ΚΑΤΗΓΟΡΙΕΣ: 222/2025 - Α2"));

    const CliRun practice = run_cli({"export-practice", project, dir.filePath("practice.pdf")});
    ASSERT_EQ(practice.exit_code, 0) << practice.err;
    const auto practice_read = test::read_back(dir.filePath("practice.pdf").toStdString());
    ASSERT_EQ(practice_read.pages.size(), 2u);
    EXPECT_TRUE(practice_read.pages[1].contains("ΠΡΩΤΟΚΟΛΛΟ / ΚΑΤΗΓΟΡΙΑ: 222/2025 - Α2"));
}

// A practice declaration certifies hours held: a protocol without a complete lesson gets no
// section, and a project without any gets no file.
TEST(CliExportPdf, PracticeSectionsOnlyForProtocolsWithALessonHeld) {
    QTemporaryDir dir;
    Project p = two_protocols();
    // Only the vehicle is missing, which is enough to make the lesson count as not held.
    PracticeLesson no_vehicle = HELD;
    no_vehicle.vehicle.clear();
    // One partly filled and one blank lesson: neither counts as held, so protocol 222/2025 loses
    // its section while 111/2025 keeps its own.
    p.practice_programs[1].lessons = {no_vehicle, PracticeLesson{}};
    const QString partly = write_project(dir, p, "partly.dee.json");
    const CliRun some = run_cli({"export-practice", partly, dir.filePath("some.pdf")});
    ASSERT_EQ(some.exit_code, 0) << some.err;
    // Leaving a protocol out is not a failure: the status stays 0 and the notice goes to standard
    // error, with standard output empty.
    EXPECT_EQ(some.out, "");
    // Comparing the whole stream also proves that the notice comes once and that the protocol with
    // a held lesson gets none.
    EXPECT_EQ(some.err, "Δεν δημιουργείται δήλωση πρακτικών για το «Α2 — Πρωτόκολλο 222/2025»: δεν έχει κανένα "
                        "ολοκληρωμένο πρακτικό μάθημα (ημερομηνία, όχημα, κατηγορία, εκπαιδευτής και ώρες), και η "
                        "δήλωση βεβαιώνει ώρες που πραγματοποιήθηκαν.\n");
    const auto read = test::read_back(dir.filePath("some.pdf").toStdString());
    ASSERT_EQ(read.pages.size(), 1u);
    EXPECT_TRUE(read.pages[0].contains("ΠΡΩΤΟΚΟΛΛΟ / ΚΑΤΗΓΟΡΙΑ: 111/2025 - Β"));
    EXPECT_TRUE(read.pages[0].contains("ΙΚΑ-1"));

    // The check and the workbook are not declarations: they stay as they were.
    const CliRun check = run_cli({"validate", partly, "--practice"});
    EXPECT_EQ(check.exit_code, 1);
    // The single message comes from the lesson without a vehicle. A blank lesson is not reported,
    // as the check of the second project further down shows.
    EXPECT_EQ(check.out, "222/2025 - Α2 / γραμμή 2: απαιτούνται ημερομηνία, όχημα, κατηγορία, εκπαιδευτής και ώρες.\n");
    EXPECT_EQ(run_cli({"export-practice-xlsx", partly, dir.filePath("some.xlsx")}).exit_code, 0);

    // Covers both ways of having nothing held: a program with just a blank lesson and a program
    // with an empty list.
    p.practice_programs[0].lessons = {PracticeLesson{}};
    p.practice_programs[1].lessons.clear();
    const QString none = write_project(dir, p, "none.dee.json");
    const CliRun refused = run_cli({"export-practice", none, dir.filePath("none.pdf")});
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "Δεν δημιουργήθηκε δήλωση πρακτικών: κανένα πρωτόκολλο δεν έχει ολοκληρωμένο πρακτικό "
                           "μάθημα (ημερομηνία, όχημα, κατηγορία, εκπαιδευτής και ώρες). Η δήλωση βεβαιώνει ώρες που "
                           "πραγματοποιήθηκαν· συμπληρώστε πρώτα τα πρακτικά μαθήματα.\n");
    EXPECT_FALSE(QFile::exists(dir.filePath("none.pdf")));
    // The project refused for export still passes the check, because blank and absent lessons are
    // not errors there.
    const CliRun passes = run_cli({"validate", none, "--practice"});
    EXPECT_EQ(passes.exit_code, 0) << passes.out;
}

TEST(CliExportPdf, RefusesBadProjectsAndArguments) {
    QTemporaryDir dir;
    // JSON cut off in the middle of an object, so parsing fails before there is a project to
    // export.
    const QString broken = write_file(dir, "broken.dee.json", "{\"student\": ");
    const CliRun bad = run_cli({"export-theory", broken, dir.filePath("x.pdf")});
    EXPECT_EQ(bad.exit_code, 2); // an unreadable input, as for every command
    EXPECT_EQ(bad.err.rfind("Δεν ήταν δυνατό να ανοίξει το έργο: ", 0), 0u) << bad.err;
    EXPECT_FALSE(QFile::exists(dir.filePath("x.pdf")));

    // The project is good here, but the target's parent is the regular file written above, so no
    // folder can be made there. That is a failed export, status 1, as opposed to the unreadable
    // input before it.
    const CliRun unwritable = run_cli({"export-practice", project_file(dir), dir.filePath("broken.dee.json/x.pdf")});
    EXPECT_EQ(unwritable.exit_code, 1);
    EXPECT_FALSE(unwritable.err.empty());

    EXPECT_EQ(run_cli({"export-theory", broken}).exit_code, 2);
}

TEST(CliExportPdf, UnwritableTargetsGiveTheGreekFailureOnce) {
    QTemporaryDir dir;
    const QString project = project_file(dir);
    // A listing taken before the exports, with the project file in it, is compared at the end to
    // catch stray files such as a half-written PDF or a new folder.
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
            // The bare prefix with its line end is the shortest possible message, so anything
            // longer must carry a reason.
            EXPECT_GT(run.err.size(), std::string("Αποτυχία εξαγωγής: \n").size()) << "the reason follows";
            EXPECT_FALSE(QFile::exists(target));
        }
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
}
