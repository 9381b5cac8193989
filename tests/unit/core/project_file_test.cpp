/*
 * Follows a project from window state to disk and back: assemble_project builds a Project from a
 * WindowState, save_project writes it as JSON, and load_project or read_project_text reads it,
 * throwing ProjectFileError with a Greek message when the content is damaged or too numerous. The
 * fixture two_protocol_state feeds both the assembly test and the round trip, so a change to its
 * values has to be followed in both. Other tests work on parsed JSON directly, for older file
 * shapes and unknown categories.
 */
#include "core/catalogue.h"
#include "core/project_assembly.h"
#include "core/project_file.h"
#include "unit/large_project_files.h"

#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <gtest/gtest.h>

using namespace korvel;

namespace {

QByteArray read_all(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ASSERT_TRUE leaves only this helper, which must return void for it; the calling test goes on,
// already marked as failed.
void write_all(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The quotation marks in the description have to be escaped in the file. The id is Json because
// callers pass a whole number, a text and a fraction.
TheoryLesson lesson(std::string date, std::string end, Json id) {
    TheoryLesson l;
    l.date = std::move(date);
    l.instructor = "Νίκου Γ.";
    l.kind = "ΚΟΚ 1";
    l.hours = "1";
    l.start = "08:00";
    l.end = std::move(end);
    l.description = "Σήμανση \"κατακόρυφη\"";
    l.lesson_id = std::move(id);
    return l;
}

// The two programs differ in protocol, category and instructor, so a test can tell values joined
// from both from those copied from the first alone.
WindowState two_protocol_state() {
    WindowState state;
    state.theory_programs = {
        TheoryProgram::make("111/2024", "B", "111/2024 B", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β", "Νίκου Γ.", true,
                            {lesson("10/05/2025", "08:45", 1), lesson("", "", "2α")}),
        TheoryProgram::make("222/2024", "A1", "222/2024 A1", "ΜΟΤΟ", "Άλλος", false, {lesson("", "", 1.5)}),
    };
    state.candidate.last_name = " Παπαδόπουλος ";
    state.candidate.first_name = "Γιώργος";
    // This typed value must give way to the programs' numbers, joined as "111/2024 | 222/2024".
    state.candidate.protocol_number = "παλιό, αντικαθίσταται";
    state.candidate.source_pdf = "/tmp/dee.pdf";
    state.settings.school.school_name = " Σχολή Οδηγών ";
    state.settings.school.study_director = "Διευθυντής";
    state.settings.school.school_stamp_extra = "Γραμμή 1\nΓραμμή 2";
    PracticeProgram practice;
    practice.protocol_number = "111/2024";
    practice.lessons = {PracticeLesson{}};
    state.practice_programs = {practice};
    state.practice_lessons = {FlatPracticeLesson{PracticeLesson{}, "111/2024", "B", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β"}};
    state.generated_documents = Json::parse(R"({"theory": [{"path": "/x.pdf"}], "practice": []})");
    return state;
}

} // namespace

// Each joined field has its own separator: " | " between protocol numbers, " / " between
// categories, a line break between raw texts. The training category, default instructor and top
// lessons hold one program's values and come from theory_programs[0].
TEST(ProjectAssembly, TwoProtocolsJoinAndTheFirstProgramMirrorsAtTheTop) {
    const Project p = assemble_project(two_protocol_state());
    ASSERT_EQ(p.protocol_entries.size(), 2u);
    EXPECT_EQ(p.student.protocol_entries, p.protocol_entries);
    EXPECT_EQ(p.student.protocol_number, "111/2024 | 222/2024");
    EXPECT_EQ(p.student.requested_category, "B / A1");
    EXPECT_EQ(p.student.protocol_raw, "111/2024 B\n222/2024 A1");
    EXPECT_EQ(p.student.last_name, "Παπαδόπουλος");
    EXPECT_EQ(p.student.source_pdf, "/tmp/dee.pdf");
    EXPECT_EQ(p.training_category, "ΕΡΑΣΙΤΕΧΝΙΚΗ Β");
    EXPECT_EQ(p.default_instructor, "Νίκου Γ.");
    EXPECT_EQ(p.lessons, p.theory_programs[0].lessons);
    EXPECT_EQ(p.version, 10);
    EXPECT_EQ(p.school.school_name, "Σχολή Οδηγών");
    EXPECT_EQ(p.school.school_owner, ""); // the settings record has the member, empty
    EXPECT_EQ(p.generated_documents["theory"][0]["path"], "/x.pdf");
    EXPECT_EQ(protocol_summary(p.theory_programs), "111/2024 - B | 222/2024 - A1");
}

TEST(ProjectAssembly, ProgramWithoutProtocolGivesNoEntryAndOwnerFallsBackToDirector) {
    WindowState state;
    state.theory_programs = {TheoryProgram::make("", "", "", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β")};
    // JSON without a school_owner member is what sets off the fallback to the study director.
    // Settings built in code count as having the member, so in the test above the owner stays
    // empty although a director is given.
    state.settings = Settings::from_json(Json::parse(R"({"study_director": "Διευθυντής"})"));
    const Project p = assemble_project(state);
    EXPECT_TRUE(p.protocol_entries.empty());
    EXPECT_EQ(p.student.protocol_number, "");
    EXPECT_EQ(p.student.requested_category, "");
    EXPECT_EQ(p.school.school_owner, "Διευθυντής");
    EXPECT_EQ(protocol_summary(p.theory_programs), "");
    // A missing half takes its dash with it: a category alone gives "A2", a protocol alone
    // "5/2025".
    EXPECT_EQ(protocol_summary({TheoryProgram::make("", "A2"), TheoryProgram::make("5/2025")}), "A2 | 5/2025");

    state.theory_programs.clear();
    const Project none = assemble_project(state);
    EXPECT_EQ(none.training_category, "");
    EXPECT_TRUE(none.lessons.empty());
}

TEST(ProjectAssembly, SuggestedFileNamesAndSafeParts) {
    const auto programs = [](std::vector<std::pair<std::string, std::string>> list) {
        std::vector<TheoryProgram> out;
        for (auto& [requested, training] : list) {
            out.push_back(TheoryProgram::make("", requested, "", training));
        }
        return out;
    };
    // Last name and one category per program are joined by underscores. The training category
    // serves where the requested one is empty, and a program with neither adds nothing, so " " and
    // "C/E" give just C_E. The stop in "Παπάς." becomes an underscore ahead of the joining one,
    // hence the double underscore.
    const struct {
        const char* last_name;
        std::vector<TheoryProgram> programs;
        const char* extension;
        const char* expected;
    } cases[] = {
        {"Παπαδόπουλος-Νίκου", programs({{"B", ""}, {"A1", ""}}), "dee.json", "Παπαδόπουλος-Νίκου_B_A1.dee.json"},
        {"  ", {}, "dee.json", "Υποψηφιος_Προγραμμα.dee.json"},
        {"Παπάς.", programs({{"", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β"}}), "xlsx", "Παπάς__ΕΡΑΣΙΤΕΧΝΙΚΗ_Β.xlsx"},
        {"Ο'Νιλ / Smith", programs({{" ", ""}, {"C/E", ""}}), "praktika.xlsx", "Ο_Νιλ_Smith_C_E.praktika.xlsx"},
        {"ΐΰϊ", programs({{"Α2", ""}}), "dee.json", "ΐΰϊ_Α2.dee.json"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(suggested_filename(c.last_name, c.programs, c.extension), c.expected) << c.last_name;
    }

    // A part on its own also loses underscores, hyphens and stops at both ends, so "Παπάς." gives
    // "Παπάς" here. A run of unsuitable characters becomes one underscore, and if nothing is left
    // the fallback is returned, even an empty one.
    const struct {
        const char* text;
        const char* fallback;
        const char* expected;
    } parts[] = {
        {"Παπάς.", "x", "Παπάς"},
        {" _-.Νίκου-._ ", "x", "Νίκου"},
        {"...", "Υποψήφιος", "Υποψήφιος"},
        {"a  b//c", "", "a_b_c"},
        {"", "", ""},
        {"Ωραία Ζωή", "", "Ωραία_Ζωή"},
    };
    for (const auto& c : parts) {
        EXPECT_EQ(safe_filename_part(c.text, c.fallback), c.expected) << c.text;
    }
}

TEST(ProjectFile, RoundTripKeepsEveryValueAndTheFileForm) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("έργο.dee.json"));
    Project project = assemble_project(two_protocol_state());
    project.version = 3; // always written as 10
    save_project(path, project);
    const QByteArray text = read_all(path);
    EXPECT_TRUE(text.startsWith("{\n  \"version\": 10,\n  \"school_name\": \"Σχολή Οδηγών\""));
    EXPECT_FALSE(text.endsWith('\n'));
    EXPECT_TRUE(text.contains("\"lesson_id\": 1.5"));
    EXPECT_TRUE(text.contains("Γραμμή 1\\nΓραμμή 2"));
    // The file holds 10, so the project in memory needs 10 again before the two can compare equal.
    project.version = 10;
    EXPECT_EQ(load_project(path), project);
    EXPECT_EQ(load_project(path).to_json(), project.to_json());                  // lesson ids keep their JSON type
    // QDir::Hidden also lists names that start with a dot, which QDir::Files alone would miss.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1); // no temporary left
}

TEST(ProjectFile, RefusesDamagedFilesWithAGreekMessageAndLeavesThemAlone) {
    QTemporaryDir dir;
    // The cases go from bytes to syntax to shape. The BOM is refused although valid JSON follows
    // it; 0xE1 opens a three-byte UTF-8 sequence that the quotation mark then breaks. From "list"
    // on the text parses, and where a member has the wrong type the message names its path.
    const struct {
        const char* name;
        QByteArray bytes;
        const char* message;
    } cases[] = {
        {"bom", "\xEF\xBB\xBF{}", "σήμανση BOM"},
        {"latin1", "{\"last_name\": \"\xE1\"}", "UTF-8"},
        {"text", "όχι json", "δεν είναι έγκυρο JSON"},
        {"truncated", "{\"version\": 10, \"student\": {", "δεν είναι έγκυρο JSON"},
        {"list", "[{}]", "δεν είναι εγγραφή JSON"},
        {"number", "10", "δεν είναι εγγραφή JSON"},
        {"programs", R"({"theory_programs": [{}, 5]})", "«theory_programs» πρέπει να είναι λίστα εγγραφών"},
        {"lessons", R"({"theory_programs": [{"lessons": ["x"]}]})", "«theory_programs[].lessons»"},
        {"lessons-not-list", R"({"lessons": {}})", "«lessons»"},
        {"practice", R"({"practice_lessons": [null]})", "«practice_lessons»"},
        {"student", R"({"student": "Παπάς"})", "«student» δεν είναι εγγραφή"},
        {"entries", R"({"student": {"protocol_entries": [[]]}})", "«student.protocol_entries»"},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(QString::fromUtf8(c.name));
        write_all(path, c.bytes);
        try {
            (void)load_project(path);
            ADD_FAILURE() << c.name;
        } catch (const ProjectFileError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << c.name << ": " << error.what();
        }
        EXPECT_EQ(read_all(path), c.bytes) << c.name;
    }
    try {
        (void)load_project(dir.filePath(QStringLiteral("missing.dee.json")));
        ADD_FAILURE();
    } catch (const ProjectFileError& error) {
        // The system's reason, in Greek.
        EXPECT_EQ(std::string(error.what()),
                  "Δεν ήταν δυνατή η ανάγνωση του αρχείου: δεν υπάρχει τέτοιο αρχείο ή φάκελος");
    }
    // A registry in an older shape is its reader's business, not a reason to refuse the file.
    write_all(dir.filePath(QStringLiteral("registry")), R"({"generated_documents": {"theory": {"path": "x"}}})");
    EXPECT_NO_THROW((void)load_project(dir.filePath(QStringLiteral("registry"))));
}

TEST(ProjectFile, SaveIntoAMissingFolderFailsAndWritesNothing) {
    QTemporaryDir dir;
    EXPECT_THROW(save_project(dir.filePath(QStringLiteral("no/such/folder/x.dee.json")), Project{}), ProjectFileError);
    const QString path = dir.filePath(QStringLiteral("x.dee.json"));
    write_all(path, "old");
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    if (!QFile(path).open(QIODevice::Append)) { // root ignores the folder's permissions
        EXPECT_THROW(save_project(path, Project{}), ProjectFileError);
        EXPECT_EQ(read_all(path), "old");
    }
    // QTemporaryDir deletes its contents when it goes out of scope, which needs write permission
    // on the folder, so it is given back first.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST(ProjectFile, OlderFilesGiveOneProgramAndAnyVersionOpens) {
    // An empty theory_programs list counts like an absent one: a single program is built from the
    // top-level category, instructor and lessons and the student's protocol fields.
    const Json older = Json::parse(R"({
        "version": 9,
        "training_category": "ΕΡΑΣΙΤΕΧΝΙΚΗ Β", "default_instructor": " Νίκου ",
        "student": {"protocol_number": "12/2020", "requested_category": "B", "protocol_raw": "12/2020 B"},
        "lessons": [{"date": "10/05/2025", "lesson_id": 1}],
        "theory_programs": []
    })");
    const auto programs = opened_theory_programs(older);
    ASSERT_EQ(programs.size(), 1u);
    EXPECT_EQ(programs[0].protocol_number, "12/2020");
    EXPECT_EQ(programs[0].training_category, "ΕΡΑΣΙΤΕΧΝΙΚΗ Β");
    EXPECT_EQ(programs[0].default_instructor, "Νίκου");
    EXPECT_TRUE(programs[0].same_instructor);
    ASSERT_EQ(programs[0].lessons.size(), 1u);
    EXPECT_FALSE(programs[0].lessons[0].has(TheoryLesson::INSTRUCTOR)); // laid back with the default
    // Reading keeps the version found in the file; it is saving that writes 10.
    EXPECT_EQ(Project::from_json(older).version, 9);

    // inferred_training_type counts where training_category is missing: the first program takes
    // "μοτο" from it, the second keeps its own "ΜΟΤΟ". The number 0 reads as false for
    // same_instructor.
    const Json newer = Json::parse(R"({"theory_programs": [
        {"protocol_number": "1/2024", "inferred_training_type": "μοτο"},
        {"protocol_number": "2/2024", "training_category": "ΜΟΤΟ", "inferred_training_type": "άλλο",
         "same_instructor": 0}]})");
    const auto installed = opened_theory_programs(newer);
    ASSERT_EQ(installed.size(), 2u);
    EXPECT_EQ(installed[0].training_category, "μοτο");
    EXPECT_EQ(installed[1].training_category, "ΜΟΤΟ");
    EXPECT_FALSE(installed[1].same_instructor);
    EXPECT_EQ(opened_theory_programs(Json::object()).size(), 1u);
}

TEST(ProjectFile, UnknownTrainingCategoriesAreCheckedExactly) {
    const CategoryCatalogue catalogue =
        CategoryCatalogue::load_file(QStringLiteral(KORVEL_DATA_DIR "/categories.json"));
    // Outer spaces are ignored, so " ΜΟΤΟ " is known, but case and inner spaces count. An inferred
    // type or an empty category is passed over, and a repeated unknown is listed once, at its
    // first place.
    const Json file = Json::parse(R"({"theory_programs": [
        {"training_category": "ΕΡΑΣΙΤΕΧΝΙΚΗ Β"},
        {"training_category": "ερασιτεχνικη  β"},
        {"training_category": " ΜΟΤΟ "},
        {"inferred_training_type": "άγνωστο"},
        {"training_category": ""},
        {"training_category": "ΦΟΡΤΗΓΟ"},
        {"training_category": "ερασιτεχνικη  β"}]})");
    EXPECT_EQ(unknown_training_categories(file, catalogue), (std::vector<std::string>{"ερασιτεχνικη  β", "ΦΟΡΤΗΓΟ"}));
    // Without theory_programs the top-level training_category is the one checked.
    EXPECT_EQ(unknown_training_categories(Json::parse(R"({"training_category": "Παλιό"})"), catalogue),
              std::vector<std::string>{"Παλιό"});
    EXPECT_TRUE(unknown_training_categories(Json::object(), catalogue).empty());
}

TEST(ProjectFile, MoreProgramsOrLessonsThanADeeGivesAreRefusedWithTheirCount) {
    using test::sized_project;
    // Both limits are inclusive: a file exactly at the limit loads, while 51 programs or 1001
    // lessons are refused below.
    EXPECT_NO_THROW((void)read_project_text(sized_project({MAX_PROJECT_PROGRAMS, 2}).dump()));
    EXPECT_NO_THROW((void)read_project_text(sized_project({2, MAX_PROGRAM_LESSONS}).dump()));

    // Starts from a fresh small project each time, so the changed list is the one over its limit
    // and the message can be traced to it.
    const auto with = [](const std::function<void(Json&)>& change) {
        Json project = sized_project({2, 2});
        change(project);
        return project;
    };
    const auto repeated = [](const Json& item, std::size_t count) {
        Json list = Json::array();
        for (std::size_t i = 0; i < count; ++i) {
            list.push_back(item);
        }
        return list;
    };
    // Program numbers in the messages count from 1, so theory_programs[1] is reported as program
    // 2. The flat practice list has its own limit, 50000, which equals 50 programs of 1000
    // lessons.
    const struct {
        const char* name;
        Json project;
        const char* message;
    } cases[] = {
        {"theory programs", sized_project({51, 1}), "έχει 51 θεωρητικά προγράμματα (50 το πολύ)"},
        {"a million programs", with([&](Json& p) { p["theory_programs"] = repeated(Json::object(), 1000000); }),
         "έχει 1000000 θεωρητικά προγράμματα"},
        {"practice programs", with([&](Json& p) { p["practice_programs"] = repeated(p["practice_programs"][0], 51); }),
         "έχει 51 προγράμματα πρακτικών"},
        {"entries", with([&](Json& p) { p["protocol_entries"] = repeated(Json::object(), 60); }), "έχει 60 πρωτόκολλα"},
        {"student entries", with([&](Json& p) { p["student"]["protocol_entries"] = repeated(Json::object(), 51); }),
         "ο υποψήφιος έχει 51 πρωτόκολλα"},
        {"top lessons", sized_project({1, 1001}), "έχει 1001 θεωρητικά μαθήματα (1000 το πολύ)"},
        {"program lessons", with([&](Json& p) { p["theory_programs"][1]["lessons"] = repeated(Json::object(), 1001); }),
         "το θεωρητικό πρόγραμμα 2 έχει 1001 μαθήματα (1000 το πολύ)"},
        {"practice lessons",
         with([&](Json& p) { p["practice_programs"][0]["lessons"] = repeated(Json::object(), 100000); }),
         "το πρόγραμμα πρακτικών 1 έχει 100000 μαθήματα"},
        {"flat practice lessons", with([&](Json& p) { p["practice_lessons"] = repeated(Json::object(), 50001); }),
         "έχει 50001 πρακτικά μαθήματα (50000 το πολύ)"},
    };
    for (const auto& c : cases) {
        try {
            (void)read_project_text(c.project.dump());
            ADD_FAILURE() << c.name;
        } catch (const ProjectFileError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << c.name << ": " << error.what();
            // With start position 0, rfind can match only at the very beginning, so this checks
            // that the message starts with the prefix.
            EXPECT_EQ(std::string(error.what()).rfind("Το αρχείο δεν είναι έγκυρο έργο: ", 0), 0u) << error.what();
        }
    }
}
