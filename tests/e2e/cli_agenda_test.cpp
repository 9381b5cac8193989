// korvel-cli agenda on a folder of project files, as an office script runs it: the week's lessons
// one line each (and as JSON lines) under C.UTF-8 and el_GR.UTF-8, the default week, the filters
// typed as an office types them, the calendar file read back with libical, the week's PDF read
// back with MuPDF, and every wrong command line or folder ending with 2 and a Greek reason.
#include "core/iso_week.h"
#include "core/project_file.h"
#include "e2e/cli_runner.h"
#include "greek_locale.h"
#include "unit/exporter/pdf_read_back.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <libical/ical.h>
#include <sstream>

using namespace korvel;

namespace {

using test::CliRun;

// Spelled with accents and small letters. The second project file holds this name in unaccented
// capitals, so the two strings differ byte for byte and a filter has to fold both to find them
// together.
const char* const PAPADOPOULOS = "ΕΚ-1 / Γεώργιος Παπαδόπουλος";
const char* const NIKOLAOU = "ΕΚ-5 / Μαρία Νικολάου";

// The parameters follow the order of a listed row, but the braced list is positional and takes the
// vehicle before the instructor and the times last. These are all strings, so two swapped entries
// would still compile and only show up as wrong columns.
PracticeLesson practice(std::string date, std::string start, std::string end, std::string instructor,
                        std::string vehicle) {
    return {std::move(date),  std::move(vehicle), "ΕΡΑΣΙΤΕΧΝΙΚΗ Β", std::move(instructor), "1",
            std::move(start), std::move(end)};
}

// Builds a project with one theory and one practice program that share protocol and category, so a
// candidate's theory and practice rows carry the same protocol number. With no theory given, the
// theory program is still added, just without lessons.
Project candidate(const std::string& last, const std::string& first, const std::string& protocol,
                  const std::string& category, std::vector<PracticeLesson> lessons,
                  std::vector<TheoryLesson> theory = {}) {
    Project project;
    project.student.last_name = last;
    project.student.first_name = first;
    project.theory_programs.push_back(
        TheoryProgram::make(protocol, category, "", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β", "", true, std::move(theory)));
    PracticeProgram program;
    program.protocol_number = protocol;
    program.requested_category = category;
    program.lessons = std::move(lessons);
    project.practice_programs.push_back(program);
    return project;
}

// Fills the four fields the agenda tests look at and leaves the rest at their defaults. Four empty
// strings give a blank lesson, as in a form row not filled in.
TheoryLesson theory(std::string date, std::string start, std::string end, std::string instructor) {
    TheoryLesson lesson;
    lesson.date = std::move(date);
    lesson.start = std::move(start);
    lesson.end = std::move(end);
    lesson.instructor = std::move(instructor);
    return lesson;
}

// std::getline drops the newline and adds no extra entry after a final one, so "a\nb\n" gives two
// lines and empty output gives an empty vector. A blank line in the middle is kept as an empty
// string, so it would upset the row counts.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        result.push_back(line);
    }
    return result;
}

// GoogleTest makes a new fixture object for each test, so every test gets its own three temporary
// folders and freshly written projects, and no test depends on the files of another.
class CliAgendaTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test goes on without its
    // folders.
    void SetUp() override {
        ASSERT_TRUE(data_home.isValid() && folder.isValid() && out.isValid());
        // The second project goes one level down, so its rows in the expected listings show that
        // subfolders are searched too.
        QDir(folder.path()).mkpath(QStringLiteral("Φεβρουάριος"));
        // 02/02/2026 is the Monday of week 2026-W06 and 09/02/2026 the Monday after, so a listing
        // of W06 must leave the second lesson out. The blank theory lesson must give no row. The
        // theory class of 3 February has the same time and instructor as one in the next project,
        // which lets the calendar and the PDF join the two.
        save_project(path("a.dee.json"),
                     candidate("Παπαδοπούλου", "Ελένη", "111/2026", "Β",
                               {practice("02/02/2026", "10:00", "10:45", PAPADOPOULOS, "ΙΡΧ-1234"),
                                practice("09/02/2026", "10:00", "10:45", PAPADOPOULOS, "ΙΡΧ-1234")},
                               {theory("03/02/2026", "08:00", "08:45", NIKOLAOU), theory("", "", "", "")}));
        // The same instructor typed in capitals, overlapping a's lesson.
        save_project(path("Φεβρουάριος/b.dee.json"),
                     candidate("Γεωργίου", "Νίκος", "222/2026", "Α1",
                               {practice("02/02/2026", "10:30", "11:15", "ΕΚ-1 / ΓΕΩΡΓΙΟΣ ΠΑΠΑΔΟΠΟΥΛΟΣ", "ΖΗΚ-1")},
                               {theory("03/02/2026", "08:00", "08:45", NIKOLAOU)}));
        // A lesson today, for the default week.
        save_project(path("c.dee.json"), candidate("Αλεξίου", "Μαρία", "333/2026", "Β",
                                                   {practice(QDate::currentDate().toString("dd/MM/yyyy").toStdString(),
                                                             "12:00", "12:45", "Νίκου", "ΝΒΡ-1180")}));
        // An array that is never closed, so parsing fails. It lies in the folder for every test,
        // which means the successful runs also show that one unreadable project does not change
        // the exit code.
        test::write_file(folder, QStringLiteral("broken.dee.json"), QByteArrayLiteral("[1, 2"));
    }

    QString path(const QString& relative) const { return QDir(folder.path()).filePath(relative); }
    // Gives the absolute path with native separators, the form expected in the last column, in the
    // JSON "file" value and in the message about an unreadable project.
    std::string file(const QString& relative) const {
        return QDir::toNativeSeparators(QDir(folder.path()).absoluteFilePath(relative)).toStdString();
    }

    // Starts the real program as a child process and waits for it, so exit code, output and
    // messages are those a script would see. KORVEL_CLI is a macro holding the program's path, set
    // by the build.
    CliRun run(QStringList args, const QString& locale = QStringLiteral("C.UTF-8"),
               const QProcessEnvironment& extra = {}) {
        QProcess process;
        // The child starts from the environment of the test run and changes only what matters
        // here. XDG_DATA_HOME points to a temporary folder, so the user's own data folder is not
        // used.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), data_home.path());
        // LC_ALL overrides LANG and the other LC_ variables, so the locale of the machine running
        // the tests has no effect.
        environment.insert(QStringLiteral("LC_ALL"), locale);
        environment.insert(QStringLiteral("LANG"), locale);
        // Applied last, so a test can add variables or replace the ones set above.
        for (const QString& key : extra.keys()) {
            environment.insert(key, extra.value(key));
        }
        process.setProcessEnvironment(environment);
        args.prepend(QStringLiteral("agenda"));
        process.start(QStringLiteral(KORVEL_CLI), args);
        // Both output streams are collected by QProcess while it waits, and are read once the
        // child has ended.
        process.waitForFinished(60000);
        return {process.exitCode(), process.readAllStandardOutput().toStdString(),
                process.readAllStandardError().toStdString()};
    }

    // Exports go to "out", apart from the project folder, so a file written by one run is not
    // among the files the next run searches.
    QTemporaryDir data_home;
    QTemporaryDir folder;
    QTemporaryDir out;
};

} // namespace

TEST_F(CliAgendaTest, ListsTheWeeksLessonsOneLineEachByDateAndTimeUnderBothLocales) {
    // Fails the test when the Greek locale is not installed; otherwise the second pass would not
    // really run under it.
    ASSERT_TRUE(test::greek_locale_available());
    const std::string a = file("a.dee.json");
    const std::string b = file("Φεβρουάριος/b.dee.json");
    // Rows go by date, then start. The two classes at 08:00 on 3 February tie, and Γεωργίου comes
    // before Παπαδοπούλου although 222/2026 is the higher protocol number. Theory has no vehicle,
    // but its column stays as two tabs in a row, so later columns keep their places.
    const std::vector<std::string> expected = {
        "02/02/2026\t10:00\t10:45\tπρακτικό\tΕΚ-1 / Γεώργιος Παπαδόπουλος\tΙΡΧ-1234\tΠαπαδοπούλου Ελένη\t111/2026\t" +
            a,
        "02/02/2026\t10:30\t11:15\tπρακτικό\tΕΚ-1 / ΓΕΩΡΓΙΟΣ ΠΑΠΑΔΟΠΟΥΛΟΣ\tΖΗΚ-1\tΓεωργίου Νίκος\t222/2026\t" + b,
        "03/02/2026\t08:00\t08:45\tθεωρητικό\tΕΚ-5 / Μαρία Νικολάου\t\tΓεωργίου Νίκος\t222/2026\t" + b,
        "03/02/2026\t08:00\t08:45\tθεωρητικό\tΕΚ-5 / Μαρία Νικολάου\t\tΠαπαδοπούλου Ελένη\t111/2026\t" + a,
    };
    for (const QString& locale : {QStringLiteral("C.UTF-8"), QString::fromLatin1(test::GREEK_LOCALE)}) {
        SCOPED_TRACE(locale.toStdString());
        const CliRun text = run({folder.path(), QStringLiteral("--week"), QStringLiteral("2026-W06")}, locale);
        EXPECT_EQ(text.exit_code, 0) << text.err;
        EXPECT_EQ(lines(text.out), expected);
        // The file that could not be read is named, in Greek, and left out.
        EXPECT_NE(text.err.find("Δεν διαβάστηκε και δεν περιλήφθηκε: " + file("broken.dee.json") +
                                ": Το αρχείο δεν είναι έγκυρο JSON"),
                  std::string::npos)
            << text.err;

        const CliRun json = run(
            {folder.path(), QStringLiteral("--week"), QStringLiteral("2026-W06"), QStringLiteral("--json")}, locale);
        EXPECT_EQ(json.exit_code, 0) << json.err;
        const std::vector<std::string> rows = lines(json.out);
        // Stops here on a wrong count, since rows 0 and 3 are indexed below.
        ASSERT_EQ(rows.size(), expected.size());
        // Parsed and dumped again before comparing, so the spacing of the printed line does not
        // matter, only its content.
        const Json first = Json::parse(rows[0]);
        EXPECT_EQ(first.dump(), Json({{"date", "02/02/2026"},
                                      {"start", "10:00"},
                                      {"end", "10:45"},
                                      {"kind", "practice"},
                                      {"instructor", PAPADOPOULOS},
                                      {"vehicle", "ΙΡΧ-1234"},
                                      {"candidate", "Παπαδοπούλου Ελένη"},
                                      {"protocol", "111/2026"},
                                      {"file", a}})
                                    .dump());
        // JSON rows carry fixed English words for the kind where the text rows have Greek ones.
        EXPECT_EQ(Json::parse(rows[3])["kind"], "theory");
        // The key must be there with an empty string; a missing key would read as null and fail.
        EXPECT_EQ(Json::parse(rows[3])["vehicle"], "");
    }
}

TEST_F(CliAgendaTest, TheCurrentWeekByDefaultAndAnyRangeOfDates) {
    const CliRun current = run({folder.path()});
    EXPECT_EQ(current.exit_code, 0) << current.err;
    const CliRun named =
        run({folder.path(), QStringLiteral("--week"), QString::fromStdString(iso_week_text(QDate::currentDate()))});
    // Two empty outputs would be equal as well, so the next check looks for the lesson dated
    // today.
    EXPECT_EQ(current.out, named.out);
    EXPECT_NE(current.out.find("\tΑλεξίου Μαρία\t333/2026\t"), std::string::npos) << current.out;

    // 1 to 9 February: a's lesson of Monday the 9th as well.
    const CliRun range = run({folder.path(), QStringLiteral("--from"), QStringLiteral("01/02/2026"),
                              QStringLiteral("--to"), QStringLiteral("09/02/2026")});
    EXPECT_EQ(range.exit_code, 0) << range.err;
    const std::vector<std::string> rows = lines(range.out);
    // Four rows of W06 plus the lesson of 9 February, which shows that the --to day is included. 1
    // February is a Sunday, so the range also crosses a week boundary.
    ASSERT_EQ(rows.size(), 5u) << range.out;
    // 10 characters of date, a tab, 5 of time and a tab make 17. They are all ASCII, so bytes and
    // characters agree.
    EXPECT_EQ(rows[4].substr(0, 17), "09/02/2026\t10:00\t");
}

TEST_F(CliAgendaTest, FiltersFindAnInstructorOrAVehicleHoweverTyped) {
    // Runs W06 with one filter and reduces each row to kind and candidate, enough to tell the four
    // lessons apart. It also expects exit code 0, so a filter that finds nothing must still count
    // as success.
    const auto candidates = [&](const QStringList& filter) {
        QStringList args{folder.path(), QStringLiteral("--week"), QStringLiteral("2026-W06")};
        args += filter;
        const CliRun r = run(args);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        std::vector<std::string> names;
        for (const std::string& line : lines(r.out)) {
            std::vector<std::string> fields;
            std::istringstream in(line);
            for (std::string f; std::getline(in, f, '\t');) {
                fields.push_back(f);
            }
            // Counting from 0, field 3 is the kind and field 6 the candidate. The empty vehicle of
            // a theory row still yields a field, so the index holds for both kinds; at() throws on
            // a row that is too short.
            names.push_back(fields.at(3) + " " + fields.at(6));
        }
        return names;
    };
    // Accents and capitals aside: both spellings of the instructor.
    EXPECT_EQ(candidates({QStringLiteral("--instructor"), QStringLiteral("Παπαδόπουλος")}),
              (std::vector<std::string>{"πρακτικό Παπαδοπούλου Ελένη", "πρακτικό Γεωργίου Νίκος"}));
    // Small letters without accents, and without the "ΕΚ-5 / " in front: part of the stored text
    // is enough.
    EXPECT_EQ(candidates({QStringLiteral("--instructor"), QStringLiteral("μαρια νικολαου")}),
              (std::vector<std::string>{"θεωρητικό Γεωργίου Νίκος", "θεωρητικό Παπαδοπούλου Ελένη"}));
    EXPECT_EQ(candidates({QStringLiteral("--vehicle"), QStringLiteral("ιρχ-1234")}),
              (std::vector<std::string>{"πρακτικό Παπαδοπούλου Ελένη"}));
    EXPECT_EQ(candidates({QStringLiteral("--vehicle"), QStringLiteral("ΧΧΧ-0000")}), (std::vector<std::string>{}));
}

TEST_F(CliAgendaTest, CalendarFileReadBackWithLibicalHoldsTheLessonsAtAthensTime) {
    // Given without an extension; the file is then opened with ".ics" added, so the program must
    // append it.
    const QString ics = out.filePath(QStringLiteral("Νικολάου"));
    const CliRun r = run({folder.path(), QStringLiteral("--week"), QStringLiteral("2026-W06"),
                          QStringLiteral("--instructor"), QString::fromUtf8(NIKOLAOU), QStringLiteral("--ics"), ics});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "");
    QFile file(ics + QStringLiteral(".ics"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The parser needs text ending in a null byte, which QByteArray provides. The bytes are kept
    // for the comparison with the second export.
    icalcomponent* calendar = icalparser_parse_string(bytes.constData());
    ASSERT_NE(calendar, nullptr);
    std::vector<std::string> events;
    // Visits events alone, so other components of the calendar, such as a time zone definition, do
    // not enter the list.
    for (icalcomponent* e = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); e != nullptr;
         e = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
        // Converting to UTC tests the moment itself, however the file writes its zone: 08:00 in
        // Athens in February is two hours ahead of UTC, hence 060000Z.
        const icaltimetype start =
            icaltime_convert_to_zone(icalcomponent_get_dtstart(e), icaltimezone_get_utc_timezone());
        events.push_back(std::string(icaltime_as_ical_string(start)) + " " + icalcomponent_get_summary(e) + " | " +
                         icalcomponent_get_description(e));
    }
    // The parsed tree belongs to the caller. The texts were copied into std::string above, because
    // libical's pointers into the tree end with it.
    icalcomponent_free(calendar);
    // One event for two listed rows: the same class attended by both candidates is joined, with
    // their number and categories in the summary and their names in the description.
    EXPECT_EQ(events, (std::vector<std::string>{
                          "20260203T060000Z Θεωρία: 2 υποψήφιοι (Α1, Β) | Εκπαιδευτής: ΕΚ-5 / Μαρία Νικολάου\n"
                          "Υποψήφιοι:\n- Γεωργίου Νίκος (222/2026, κατηγορία Α1)\n- Παπαδοπούλου Ελένη (111/2026, "
                          "κατηγορία Β)"}));
    // The same export again gives the same events, UIDs and all (only the export time differs).
    const CliRun again =
        run({folder.path(), QStringLiteral("--week"), QStringLiteral("2026-W06"), QStringLiteral("--instructor"),
             QString::fromUtf8(NIKOLAOU), QStringLiteral("--ics"), ics + QStringLiteral(".ics")});
    EXPECT_EQ(again.exit_code, 0) << again.err;
    QFile second(ics + QStringLiteral(".ics"));
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    // DTSTAMP holds the time of export and may differ between the runs. The pattern takes the
    // whole line with its CRLF, so everything else must match exactly, order included.
    const auto without_stamp = [](QByteArray text) {
        return QString::fromUtf8(text).remove(QRegularExpression(QStringLiteral("DTSTAMP:[0-9TZ]+\r\n")));
    };
    EXPECT_EQ(without_stamp(second.readAll()), without_stamp(bytes));
}

TEST_F(CliAgendaTest, WeekPdfHasAPageForEachVehicleWithItsLessons) {
    const QString pdf = out.filePath(QStringLiteral("εβδομάδα.pdf"));
    // "-" is part of every plate here: every vehicle, a page each.
    const CliRun r = run({folder.path(), QStringLiteral("--week"), QStringLiteral("2026-W06"),
                          QStringLiteral("--vehicle"), QStringLiteral("-"), QStringLiteral("--pdf"), pdf});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const test::PdfReadBack read = test::read_back(pdf.toStdString());
    // Theory lessons have an empty vehicle, which cannot contain "-", so they get no page. Pages
    // follow the plates: ΖΗΚ-1 comes before ΙΡΧ-1234.
    ASSERT_EQ(read.pages.size(), 2u);
    EXPECT_TRUE(read.pages[0].contains("ΟΧΗΜΑ: ΖΗΚ-1"));
    EXPECT_TRUE(read.pages[0].contains("Γεωργίου Νίκος"));
    EXPECT_TRUE(read.pages[1].contains("ΟΧΗΜΑ: ΙΡΧ-1234"));
    EXPECT_TRUE(read.pages[1].contains("Παπαδοπούλου Ελένη"));
    EXPECT_TRUE(read.pages[1].contains("ΠΡΟΓΡΑΜΜΑ ΕΒΔΟΜΑΔΑΣ 2026-W06 (02/02/2026 – 08/02/2026)"));

    // Without a filter: a page per instructor, theory classes with their count.
    const QString all = out.filePath(QStringLiteral("all.pdf"));
    const CliRun by_instructor =
        run({folder.path(), QStringLiteral("--week"), QStringLiteral("2026-W06"), QStringLiteral("--pdf"), all});
    EXPECT_EQ(by_instructor.exit_code, 0) << by_instructor.err;
    // Text is gathered from all pages because the check below does not depend on which page holds
    // the class.
    std::string text;
    // The loop binds to a member of the temporary result, which keeps that whole result alive
    // until the loop ends.
    for (const test::PageText& page : test::read_back(all.toStdString()).pages) {
        EXPECT_TRUE(page.contains("ΕΚΠΑΙΔΕΥΤΗΣ: "));
        text += page.all();
    }
    EXPECT_NE(text.find("Θεωρία · 2 υποψήφιοι"), std::string::npos) << text;
}

TEST_F(CliAgendaTest, WrongCommandLinesEndWithTwoAndAGreekReason) {
    // The reason is a part of the expected message, so a case may give just its beginning.
    struct Case {
        QStringList args;
        const char* reason;
    };
    const QString f = folder.path();
    const QString dir = out.path();
    // Some values have the right shape and fail on meaning: 2025 has 52 ISO weeks, so W53 does not
    // exist, and February has no 31st. A name of two spaces counts as none, and an existing folder
    // cannot be the output file.
    const std::vector<Case> cases = {
        {{}, "Δεν δόθηκε φάκελος έργων."},
        {{f, "--csv"}, "Άγνωστη επιλογή: --csv"},
        {{f, f}, "Περισσότεροι από ένας φάκελοι"},
        {{f, "--week", "2026-W60"}, "Μη έγκυρη εβδομάδα: «2026-W60»"},
        {{f, "--week", "2025-W53"}, "Μη έγκυρη εβδομάδα: «2025-W53»"},
        {{f, "--week", "06/2026"}, "Μη έγκυρη εβδομάδα"},
        {{f, "--week"}, "Η επιλογή --week θέλει τιμή."},
        {{f, "--week", "2026-W06", "--week", "2026-W07"}, "Η επιλογή --week δόθηκε δύο φορές."},
        {{f, "--from", "01/02/2026"}, "Τα --from και --to δίνονται μαζί."},
        {{f, "--from", "31/02/2026", "--to", "01/03/2026"}, "Μη έγκυρη ημερομηνία στο --from: «31/02/2026»"},
        {{f, "--from", "09/02/2026", "--to", "01/02/2026"},
         "Η ημερομηνία του --to (01/02/2026) είναι πριν από την ημερομηνία του --from (09/02/2026)."},
        {{f, "--week", "2026-W06", "--from", "01/02/2026", "--to", "02/02/2026"}, "Δίνεται είτε --week"},
        {{f, "--instructor", "Νίκου", "--vehicle", "ΙΡΧ"}, "Δίνεται μόνο ένα από τα --instructor, --vehicle."},
        {{f, "--json", "--pdf", "x.pdf"}, "Δίνεται μόνο ένα από τα --json, --ics, --pdf."},
        {{f, "--instructor", "  "}, "Το --instructor θέλει όνομα εκπαιδευτή."},
        {{f, "--ics", dir}, "Μη έγκυρη έξοδος"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliRun r = run(c.args);
        EXPECT_EQ(r.exit_code, 2);
        // Nothing on standard output, so a script reading the rows does not take an error for a
        // lesson.
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    }
    // The usage follows each reason of a wrong command line.
    EXPECT_NE(run({f, "--csv"}).err.find("Χρήση: korvel-cli agenda ΦΑΚΕΛΟΣ"), std::string::npos);
}

TEST_F(CliAgendaTest, AFolderThatCannotBeListedEndsWithTwoAndAFailedWriteWithOne) {
    // One path does not exist and the other is a project file, not a folder; both get the same
    // message.
    for (const QString& missing : {path(QStringLiteral("nowhere")), path(QStringLiteral("a.dee.json"))}) {
        const CliRun r = run({missing, QStringLiteral("--week"), QStringLiteral("2026-W06")});
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("Ο φάκελος έργων δεν βρέθηκε: "), std::string::npos) << r.err;
    }
    // The folder "nowhere" is not there and the program must not create it. The command line
    // itself is valid, so the exit code is 1, which lets a script tell a failed write from a wrong
    // request.
    const CliRun unwritable = run({folder.path(), QStringLiteral("--week"), QStringLiteral("2026-W06"),
                                   QStringLiteral("--ics"), out.filePath(QStringLiteral("nowhere/x.ics"))});
    EXPECT_EQ(unwritable.exit_code, 1);
    EXPECT_NE(unwritable.err.find("Αποτυχία εξαγωγής: Δεν ήταν δυνατή η εγγραφή του αρχείου «"), std::string::npos)
        << unwritable.err;
}

#ifdef __linux__
// libical (and ICU with it) is loaded by the calendar alone.
TEST_F(CliAgendaTest, OnlyTheCalendarLoadsLibical) {
    // With LD_DEBUG=files the glibc loader reports on standard error each library it handles, so
    // the program's error output shows what was loaded.
    QProcessEnvironment debug;
    debug.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
    const CliRun text =
        run({folder.path(), QStringLiteral("--week"), QStringLiteral("2026-W06")}, QStringLiteral("C.UTF-8"), debug);
    EXPECT_EQ(text.exit_code, 0);
    EXPECT_EQ(text.err.find("libical"), std::string::npos);
    const CliRun ics = run({folder.path(), QStringLiteral("--week"), QStringLiteral("2026-W06"),
                            QStringLiteral("--ics"), out.filePath(QStringLiteral("x.ics"))},
                           QStringLiteral("C.UTF-8"), debug);
    EXPECT_EQ(ics.exit_code, 0);
    // This also proves that the loader's report reaches the test; without it, finding no libical
    // in the first run would mean nothing.
    EXPECT_NE(ics.err.find("libkorvel_ical.so"), std::string::npos);
}
#endif
