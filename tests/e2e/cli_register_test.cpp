// korvel-cli register and conflicts on a folder of project files, as an office script runs them:
// the listing (text and JSON lines) with an unreadable file, the index kept in the data folder,
// the double bookings and the exit statuses, under C.UTF-8 and el_GR.UTF-8; names and plates
// typed otherwise, a candidate copied into a second file, entries that cannot be read, an index
// that cannot be kept, and several runs at once.
#include "access_denied.h"
#include "core/project_file.h"
#include "e2e/cli_runner.h"
#include "greek_locale.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace korvel;

namespace {

using test::CliRun;

Project candidate(const std::string& last, const std::string& first, const std::string& protocol,
                  const std::string& start, const std::string& end, const std::string& instructor,
                  const std::string& vehicle) {
    Project project;
    project.student.last_name = last;
    project.student.first_name = first;
    TheoryLesson theory;
    theory.date = "03/02/2025";
    project.theory_programs.push_back(TheoryProgram::make(protocol, "B", "", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β", "", true, {theory}));
    PracticeProgram program;
    program.protocol_number = protocol;
    program.requested_category = "B";
    program.lessons = {{"10/03/2025", vehicle, "ΕΡΑΣΙΤΕΧΝΙΚΗ Β", instructor, "1", start, end}};
    project.practice_programs.push_back(program);
    return project;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        result.push_back(line);
    }
    return result;
}

class CliRegisterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(data_home.isValid() && folder.isValid());
        QDir(folder.path()).mkpath(QStringLiteral("Μάρτιος"));
        save_project(path("a.dee.json"),
                     candidate("Παπαδοπούλου", "Ελένη", "111/2025", "10:00", "10:45", "Γεώργιος Νίκου", "ΙΡΧ-1234"));
        // Shares the instructor (typed otherwise) at an overlapping time.
        save_project(path("Μάρτιος/b.dee.json"),
                     candidate("Γεωργίου", "Νίκος", "222/2025", "10:30", "11:15", " γεώργιος νίκου", "ΖΗΚ-1"));
        // Same car, but only touching a's lesson.
        save_project(path("Μάρτιος/c.dee.json"),
                     candidate("Αλεξίου", "Μαρία", "333/2025", "09:15", "10:00", "Άλλος", "ΙΡΧ-1234"));
        test::write_file(folder, QStringLiteral("broken.dee.json"), QByteArrayLiteral("[1, 2"));
    }

    QString path(const QString& relative) const { return QDir(folder.path()).filePath(relative); }

    // `child` runs in the child process before the program starts (limits, capabilities).
    void start(QProcess& process, const QStringList& args, const QString& locale = QStringLiteral("C.UTF-8"),
               const std::function<void()>& child = {}, const QString& data = {}) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), data.isEmpty() ? data_home.path() : data);
        environment.insert(QStringLiteral("LC_ALL"), locale);
        environment.insert(QStringLiteral("LANG"), locale);
        process.setProcessEnvironment(environment);
        if (child) {
            process.setChildProcessModifier(child);
        }
        process.start(QStringLiteral(KORVEL_CLI), args);
    }

    static CliRun finish(QProcess& process) {
        // A run that waits on something never ends by itself: it is a failure, not a hang.
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
            return {-1, process.readAllStandardOutput().toStdString(), "did not end"};
        }
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                process.readAllStandardOutput().toStdString(), process.readAllStandardError().toStdString()};
    }

    CliRun run(const QStringList& args, const QString& locale = QStringLiteral("C.UTF-8"),
               const std::function<void()>& child = {}) {
        QProcess process;
        start(process, args, locale, child);
        return finish(process);
    }

    QTemporaryDir data_home;
    QTemporaryDir folder;
};

} // namespace

TEST_F(CliRegisterTest, ListsEveryProjectOneLineEachUnderBothLocales) {
    ASSERT_TRUE(test::greek_locale_available());
    for (const QString& locale : {QStringLiteral("C.UTF-8"), QString::fromLatin1(test::GREEK_LOCALE)}) {
        SCOPED_TRACE(locale.toStdString());
        const CliRun text = run({QStringLiteral("register"), folder.path()}, locale);
        EXPECT_EQ(text.exit_code, 0) << text.err;
        const std::vector<std::string> rows = lines(text.out);
        ASSERT_EQ(rows.size(), 4u) << text.out;
        const std::string a = QDir(folder.path()).absoluteFilePath(QStringLiteral("a.dee.json")).toStdString();
        const auto a_row =
            std::find_if(rows.begin(), rows.end(), [&](const std::string& r) { return r.rfind(a, 0) == 0; });
        ASSERT_NE(a_row, rows.end());
        EXPECT_EQ(a_row->substr(0, a_row->rfind('\t')),
                  a + "\tΠαπαδοπούλου\tΕλένη\t111/2025 B\t1/1\t03/02/2025\t1.00\tΘεωρητικά B: δεν έχει δημιουργηθεί; "
                      "Πρακτικά B: δεν έχει δημιουργηθεί");
        const auto broken = std::find_if(rows.begin(), rows.end(), [](const std::string& r) {
            return r.find("broken.dee.json\t") != std::string::npos;
        });
        ASSERT_NE(broken, rows.end());
        EXPECT_NE(broken->find("\tΔεν διαβάστηκε: Το αρχείο δεν είναι έγκυρο JSON"), std::string::npos) << *broken;

        const CliRun json = run({QStringLiteral("register"), QStringLiteral("--json"), folder.path()}, locale);
        EXPECT_EQ(json.exit_code, 0) << json.err;
        int projects = 0;
        for (const std::string& line : lines(json.out)) {
            const Json value = Json::parse(line);
            if (value.contains("error")) {
                EXPECT_NE(value["path"].get<std::string>().find("broken"), std::string::npos);
                continue;
            }
            ++projects;
            EXPECT_EQ(value["practice_hours"], 1.0);
            EXPECT_EQ(value["theory_required"], 1);
            EXPECT_EQ(value["declarations"][0]["state"], "none");
        }
        EXPECT_EQ(projects, 3);
    }
    // The index lives in the data folder named by the environment.
    EXPECT_FALSE(QDir(data_home.path() + QStringLiteral("/Tavrin/register")).entryList({"*.sqlite"}).isEmpty());
}

TEST_F(CliRegisterTest, ConflictsPrintsEachPairAndEndsWithOneWhenThereAreAny) {
    const CliRun found = run({QStringLiteral("conflicts"), folder.path()});
    EXPECT_EQ(found.exit_code, 1);
    const std::vector<std::string> rows = lines(found.out);
    ASSERT_EQ(rows.size(), 1u) << found.out;
    EXPECT_EQ(rows[0].substr(0, rows[0].find('\t')),
              "10/03/2025: Παπαδοπούλου Ελένη 10:00-10:45 και Γεωργίου Νίκος 10:30-11:15 — κοινός εκπαιδευτής "
              "«Γεώργιος Νίκου» / «γεώργιος νίκου»");
    EXPECT_NE(found.err.find("Βρέθηκαν 1 διπλή κράτηση."), std::string::npos) << found.err;
    // The unreadable file could not be checked, and says so.
    EXPECT_NE(found.err.find("Δεν διαβάστηκε και δεν ελέγχθηκε: "), std::string::npos) << found.err;

    // Moving b's lesson to touch a's: no conflict left, and only b is read again.
    save_project(path("Μάρτιος/b.dee.json"),
                 candidate("Γεωργίου", "Νίκος", "222/2025", "10:45", "11:30", "Γεώργιος Νίκου", "ΖΗΚ-1"));
    const CliRun none = run({QStringLiteral("conflicts"), folder.path()});
    EXPECT_EQ(none.exit_code, 0) << none.err;
    EXPECT_EQ(none.out, "");
}

TEST_F(CliRegisterTest, WrongCommandLinesAndMissingFolderEndWithTwo) {
    for (const QStringList& args : {QStringList{"register"}, QStringList{"register", folder.path(), "--csv"},
                                    QStringList{"conflicts"}, QStringList{"conflicts", folder.path(), "x"}}) {
        const CliRun r = run(args);
        EXPECT_EQ(r.exit_code, 2) << args.join(' ').toStdString();
        EXPECT_NE(r.err.find("Χρήση: korvel-cli "), std::string::npos);
    }
    for (const char* command : {"register", "conflicts"}) {
        const CliRun r = run({QString::fromLatin1(command), path(QStringLiteral("nowhere"))});
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_NE(r.err.find("Ο φάκελος έργων δεν βρέθηκε: "), std::string::npos) << r.err;
    }
}

TEST_F(CliRegisterTest, OneInstructorAndOneVehicleHoweverTyped) {
    // d shares a's car typed in lower-case Latin look-alikes with a space, and the instructor of a
    // and b typed without accents, in capitals, with two spaces.
    save_project(path("d.dee.json"),
                 candidate("Δήμου", "Άννα", "444/2025", "10:15", "10:40", "ΓΕΩΡΓΙΟΣ  ΝΙΚΟΥ", "ipx 1234"));
    const CliRun found = run({QStringLiteral("conflicts"), folder.path()});
    EXPECT_EQ(found.exit_code, 1);
    std::vector<std::string> pairs;
    for (const std::string& row : lines(found.out)) {
        pairs.push_back(row.substr(0, row.find('\t')));
    }
    EXPECT_EQ(pairs, (std::vector<std::string>{
                         "10/03/2025: Παπαδοπούλου Ελένη 10:00-10:45 και Δήμου Άννα 10:15-10:40 — κοινός εκπαιδευτής "
                         "«Γεώργιος Νίκου» / «ΓΕΩΡΓΙΟΣ  ΝΙΚΟΥ», κοινό όχημα «ΙΡΧ-1234» / «ipx 1234»",
                         "10/03/2025: Παπαδοπούλου Ελένη 10:00-10:45 και Γεωργίου Νίκος 10:30-11:15 — κοινός "
                         "εκπαιδευτής «Γεώργιος Νίκου» / «γεώργιος νίκου»",
                         "10/03/2025: Δήμου Άννα 10:15-10:40 και Γεωργίου Νίκος 10:30-11:15 — κοινός εκπαιδευτής "
                         "«ΓΕΩΡΓΙΟΣ  ΝΙΚΟΥ» / «γεώργιος νίκου»",
                     }))
        << found.out;
    EXPECT_NE(found.err.find("Βρέθηκαν 3 διπλές κρατήσεις."), std::string::npos) << found.err;
}

TEST_F(CliRegisterTest, OneCandidateInTwoFilesIsNotADoubleBookingWithHerself) {
    struct Case {
        const char* name;
        const char* afm_a;
        const char* afm_copy;
        const char* document_a;
        const char* document_copy;
        bool same;
    };
    const std::vector<Case> cases = {
        {"same tax number", "123456789", "123456789", "", "", true},
        {"no tax number, same identity document typed otherwise", "", "", "ΑΚ 123456", "AK123456", true},
        {"one tax number missing: the identity document decides", "123456789", "", "ΑΚ 123456", "ΑΚ-123456", true},
        {"other tax numbers are other people", "123456789", "987654321", "ΑΚ 123456", "ΑΚ 123456", false},
        {"nothing to tell them by", "", "", "", "", false},
    };
    QDir(folder.path()).mkpath(QStringLiteral("Αντίγραφα"));
    const QString a = path("a.dee.json");
    const QString copy = path("Αντίγραφα/a (αντίγραφο).dee.json");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Project original =
            candidate("Παπαδοπούλου", "Ελένη", "111/2025", "10:00", "10:45", "Γεώργιος Νίκου", "ΙΡΧ-1234");
        original.student.afm = c.afm_a;
        original.student.identity_document = c.document_a;
        save_project(a, original);
        // The copy was edited afterwards: the first name mended, the lesson kept.
        Project edited = original;
        edited.student.first_name = "Ελένη-Μαρία";
        edited.student.afm = c.afm_copy;
        edited.student.identity_document = c.document_copy;
        save_project(copy, edited);

        const CliRun found = run({QStringLiteral("conflicts"), folder.path()});
        EXPECT_EQ(found.exit_code, 1);
        const std::vector<std::string> rows = lines(found.out);
        const std::string duplicate =
            "Ίδιος υποψήφιος σε 2 αρχεία (κρατήστε ένα): Παπαδοπούλου Ελένη, 111/2025\t" +
            QDir(folder.path()).absoluteFilePath(QStringLiteral("a.dee.json")).toStdString() + "\t" +
            QDir(folder.path()).absoluteFilePath(QStringLiteral("Αντίγραφα/a (αντίγραφο).dee.json")).toStdString();
        if (c.same) {
            // The clash with b once, not once more for the copy; the copy never clashes with a.
            ASSERT_EQ(rows.size(), 1u) << found.out;
            EXPECT_NE(rows[0].find("Γεωργίου Νίκος"), std::string::npos);
            EXPECT_NE(found.err.find("Βρέθηκαν 1 διπλή κράτηση."), std::string::npos) << found.err;
            EXPECT_NE(found.err.find(duplicate + "\n"), std::string::npos) << found.err;
        } else {
            EXPECT_EQ(rows.size(), 3u) << found.out;
            EXPECT_EQ(found.err.find("Ίδιος υποψήφιος"), std::string::npos) << found.err;
        }
    }
}

TEST_F(CliRegisterTest, AFolderThatCannotBeListedEndsWithTwoAndItsReason) {
    const test::LockedFolder locked(path("Κλειστός"));
    for (const char* command : {"register", "conflicts"}) {
        SCOPED_TRACE(command);
        const CliRun r = run({QString::fromLatin1(command), locked.path()}, QStringLiteral("C.UTF-8"),
                             test::drop_permission_overrides_for_exec);
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "Ο φάκελος έργων δεν διαβάστηκε: " + locked.path().toStdString() +
                             ": δεν υπάρχει δικαίωμα πρόσβασης\n");
    }
}

TEST_F(CliRegisterTest, EntriesThatCannotBeReadAreListedWithTheirReasonAndNeverWaitedOn) {
    QDir(folder.path()).mkpath(QStringLiteral("Μάρτιος/Κλειστός"));
    save_project(path("Μάρτιος/Κλειστός/e.dee.json"),
                 candidate("Ευθυμίου", "Ε", "555/2025", "10:00", "10:45", "Γεώργιος Νίκου", "ΧΧΧ-1"));
    const test::LockedFolder locked(path("Μάρτιος/Κλειστός"));
    ASSERT_TRUE(QFile::link(path("σβησμένο.dee.json"), path("dangling.dee.json")));
    ASSERT_EQ(::mkfifo(path("σωλήνας.dee.json").toLocal8Bit().constData(), 0644), 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path("συσκευή.dee.json")));
    const std::map<std::string, std::string> reasons = {
        {path("Μάρτιος/Κλειστός").toStdString(), "Ο φάκελος δεν ανοίγει: δεν υπάρχει δικαίωμα πρόσβασης."},
        {path("dangling.dee.json").toStdString(), "Ο σύνδεσμος δείχνει σε αρχείο που δεν υπάρχει."},
        {path("σωλήνας.dee.json").toStdString(), "Δεν είναι αρχείο αλλά σωλήνας (FIFO)."},
        {path("συσκευή.dee.json").toStdString(), "Δεν είναι αρχείο αλλά συσκευή."},
    };

    const CliRun listed = run({QStringLiteral("register"), folder.path()}, QStringLiteral("C.UTF-8"),
                              test::drop_permission_overrides_for_exec);
    EXPECT_EQ(listed.exit_code, 0) << listed.err;
    std::map<std::string, std::string> unread;
    for (const std::string& row : lines(listed.out)) {
        const std::size_t tab = row.find("\tΔεν διαβάστηκε: ");
        if (tab != std::string::npos && row.find("broken.dee.json") == std::string::npos) {
            unread[row.substr(0, tab)] = row.substr(tab + std::string("\tΔεν διαβάστηκε: ").size());
        }
    }
    EXPECT_EQ(unread, reasons) << listed.out;
    EXPECT_EQ(lines(listed.out).size(), 8u) << listed.out;

    const CliRun checked = run({QStringLiteral("conflicts"), folder.path()}, QStringLiteral("C.UTF-8"),
                               test::drop_permission_overrides_for_exec);
    EXPECT_EQ(checked.exit_code, 1) << checked.err;
    for (const auto& [entry, reason] : reasons) {
        EXPECT_NE(checked.err.find("Δεν διαβάστηκε και δεν ελέγχθηκε: " + entry + ": " + reason + "\n"),
                  std::string::npos)
            << checked.err;
    }
}

namespace {

// The system's and SQLite's words never reach the user: nothing Latin is left once the path of
// the index file is taken out.
bool greek_only(std::string text, const std::string& data_home) {
    for (std::size_t at; (at = text.find(data_home)) != std::string::npos;) {
        const std::size_t end = text.find(".sqlite", at);
        text.erase(at, end == std::string::npos ? data_home.size() : end + 7 - at);
    }
    return !std::regex_search(text, std::regex("[A-Za-z]"));
}

std::string index_note(const std::vector<std::string>& lines) {
    const auto note = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.rfind("Το ευρετήριο των έργων δεν κρατήθηκε", 0) == 0;
    });
    return note == lines.end() ? std::string() : *note;
}

// As a full disk fails it: no file of the run may grow past nothing (a pipe is no file).
void full_disk() {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_FSIZE, &none);
}

} // namespace

TEST_F(CliRegisterTest, AnIndexThatCannotBeKeptIsNamedOnceAndTheFilesAreListedFromThemselves) {
    const CliRun expected = run({QStringLiteral("register"), folder.path()});
    ASSERT_EQ(expected.exit_code, 0);
    struct Case {
        const char* name;
        std::function<void(const QString& data)> prepare;
        std::function<void()> child;
        std::string reason; // the system's, in Greek
    };
    const std::vector<Case> cases = {
        {"a file where the register folder should be",
         [](const QString& data) {
             QDir().mkpath(data + QStringLiteral("/Tavrin"));
             QFile file(data + QStringLiteral("/Tavrin/register"));
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         },
         {},
         ": μέρος της διαδρομής δεν είναι φάκελος): "},
        {"a data folder that cannot be written",
         [](const QString& data) {
             QDir().mkpath(data + QStringLiteral("/Tavrin/register"));
             for (const QString& sub : {QStringLiteral("/Tavrin/register"), QStringLiteral("/Tavrin")}) {
                 QFile::setPermissions(data + sub, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
             }
         },
         test::drop_permission_overrides_for_exec, ": δεν υπάρχει δικαίωμα πρόσβασης): "},
        {"a full disk", [](const QString&) {}, full_disk, ": το αρχείο ξεπερνά το μέγιστο μέγεθος που επιτρέπεται): "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir data;
        c.prepare(data.path());
        for (const char* command : {"register", "conflicts"}) {
            SCOPED_TRACE(command);
            QProcess process;
            start(process, {QString::fromLatin1(command), folder.path()}, QStringLiteral("C.UTF-8"), c.child,
                  data.path());
            const CliRun r = finish(process);
            const std::vector<std::string> notes = lines(r.err);
            ASSERT_FALSE(notes.empty());
            EXPECT_EQ(std::count_if(notes.begin(), notes.end(),
                                    [](const std::string& line) {
                                        return line.rfind("Το ευρετήριο των έργων δεν κρατήθηκε", 0) == 0;
                                    }),
                      1)
                << r.err;
            EXPECT_TRUE(greek_only(index_note(notes), data.path().toStdString())) << r.err;
            EXPECT_NE(index_note(notes).find(c.reason), std::string::npos) << r.err;
            if (std::string(command) == "register") {
                EXPECT_EQ(r.exit_code, 0);
                EXPECT_EQ(r.out, expected.out);
                EXPECT_EQ(notes.size(), 1u) << r.err;
            } else {
                EXPECT_EQ(r.exit_code, 1);
                EXPECT_EQ(lines(r.out).size(), 1u) << r.out;
            }
        }
        QFile::setPermissions(data.path() + QStringLiteral("/Tavrin"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QFile::setPermissions(data.path() + QStringLiteral("/Tavrin/register"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
}

TEST_F(CliRegisterTest, EightRunsStartedAtOnceOnAFolderWithoutAnIndexAllSucceed) {
    // Enough files that the runs are still writing the index when the others open it.
    for (int i = 0; i < 40; ++i) {
        save_project(path(QStringLiteral("Μάρτιος/x%1.dee.json").arg(i)),
                     candidate("Χ" + std::to_string(i), "Ψ", std::to_string(600 + i) + "/2025", "08:00", "08:45",
                               "Εκπαιδευτής " + std::to_string(i), "ΚΚΚ-" + std::to_string(i)));
    }
    const CliRun expected = run({QStringLiteral("register"), folder.path()});
    ASSERT_EQ(expected.exit_code, 0);
    ASSERT_EQ(lines(expected.out).size(), 44u);
    // Each round starts with no index at all; the interleavings differ from round to round.
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        QTemporaryDir data;
        std::vector<std::unique_ptr<QProcess>> processes;
        for (int i = 0; i < 8; ++i) {
            processes.push_back(std::make_unique<QProcess>());
            start(*processes.back(), {QStringLiteral("register"), folder.path()}, QStringLiteral("C.UTF-8"), {},
                  data.path());
        }
        for (auto& process : processes) {
            const CliRun r = finish(*process);
            EXPECT_EQ(r.exit_code, 0) << r.err;
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(r.out, expected.out);
        }
    }
}
