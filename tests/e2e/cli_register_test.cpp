// korvel-cli register and conflicts on a folder of project files, as an office script runs them:
// the listing (text and JSON lines) with an unreadable file, the index kept in the data folder,
// the double bookings and the exit statuses, under C.UTF-8 and el_GR.UTF-8.
#include "core/project_file.h"
#include "e2e/cli_runner.h"
#include "greek_locale.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sstream>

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

    CliRun run(const QStringList& args, const QString& locale = QStringLiteral("C.UTF-8")) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), data_home.path());
        environment.insert(QStringLiteral("LC_ALL"), locale);
        environment.insert(QStringLiteral("LANG"), locale);
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(KORVEL_CLI), args);
        process.waitForFinished(60000);
        return {process.exitCode(), process.readAllStandardOutput().toStdString(),
                process.readAllStandardError().toStdString()};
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
              "«Γεώργιος Νίκου»");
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
