/*
 * Checks how a project holding several protocols is split into one document project per theory or
 * practice program, and the figures and texts read from the result. The splitting tests start from
 * a project whose flat fields mirror its first program, narrow it, and look at what was replaced
 * and what was kept. Later tests feed small projects to the helpers for categories, protocol
 * summaries, hours, stamps and signatures. The last two tie the split back to the whole: a
 * narrowed practice document must give the same rule findings as one holding all theory programs,
 * and the documents together must not grow faster than the project.
 */
#include "core/practice_rules.h"
#include "exporter/document_project.h"
#include "greek_locale.h"

#include <gtest/gtest.h>

using namespace korvel;

namespace {

// An empty or blank date marks a row that counts for no hours, which several tests rely on.
TheoryLesson theory_row(std::string date, std::string hours = "1") {
    TheoryLesson lesson;
    lesson.date = std::move(date);
    lesson.hours = std::move(hours);
    return lesson;
}

// Start and end default to empty, so a row built from hours alone offers no times to fall back on.
PracticeLesson practice_row(std::string teaching_hours, std::string start = {}, std::string end = {}) {
    PracticeLesson lesson;
    lesson.teaching_hours = std::move(teaching_hours);
    lesson.start = std::move(start);
    lesson.end = std::move(end);
    return lesson;
}

// The two programs differ in instructor, category, raw text, row count and the same-instructor
// flag, so a field taken from the wrong one shows up. The flat training category, instructor and
// lessons repeat the first program.
Project two_protocol_project() {
    Project project;
    project.school.school_name = "Σχολή Οδηγών";
    project.student.last_name = "Παπαδόπουλος";
    project.student.protocol_number = "111/2024 | 222/2024";
    project.student.requested_category = "Β / Α1";
    project.student.protocol_entries = {{"111/2024", "Β", "raw 1"}, {"222/2024", "Α1", "raw 2"}};
    project.protocol_entries = project.student.protocol_entries;
    project.theory_programs = {
        TheoryProgram::make("111/2024", "Β", "raw 1", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β", "Α / Νίκου", true, {theory_row("01/02/2025")}),
        TheoryProgram::make("222/2024", "Α1", "raw 2", "ΜΟΤΟ Α1", "Β / Γεωργίου", false,
                            {theory_row("02/02/2025"), theory_row("")}),
    };
    project.training_category = "ΕΡΑΣΙΤΕΧΝΙΚΗ Β";
    project.default_instructor = "Α / Νίκου";
    // Must follow the assignment of the theory programs, since it copies the rows of the first
    // one.
    project.lessons = project.theory_programs[0].lessons;
    return project;
}

} // namespace

TEST(DocumentProject, TheoryNarrowingKeepsOneProgramAndItsProtocol) {
    const Project project = two_protocol_project();
    const auto docs = theory_document_projects(project);
    ASSERT_EQ(docs.size(), 2u);

    // The second document is the telling one: the flat fields already match the first program, so
    // a split that replaced nothing could pass unnoticed there.
    const DocumentProject& second = docs[1];
    EXPECT_EQ(second.student.protocol_number, "222/2024");
    EXPECT_EQ(second.student.requested_category, "Α1");
    EXPECT_EQ(second.student.protocol_raw, "raw 2");
    ASSERT_EQ(second.student.protocol_entries.size(), 1u);
    EXPECT_EQ(second.student.protocol_entries[0].protocol_number, "222/2024");
    EXPECT_EQ(second.protocol_entries, second.student.protocol_entries);
    EXPECT_EQ(second.training_category, "ΜΟΤΟ Α1");
    EXPECT_EQ(second.default_instructor, "Β / Γεωργίου");
    // The undated row travels with its program; narrowing does not filter rows.
    EXPECT_EQ(second.lessons.size(), 2u);
    ASSERT_EQ(second.theory_programs.size(), 1u);
    EXPECT_FALSE(second.theory_programs[0].same_instructor);
    EXPECT_EQ(second.student.last_name, "Παπαδόπουλος");
    EXPECT_EQ(second.school.school_name, "Σχολή Οδηγών");
    EXPECT_EQ(protocol_summary(second), "222/2024 - Α1");
    // Two rows but one date, so the total is 1 while the size above is 2.
    EXPECT_EQ(total_teaching_hours(second), 1);
    // The source project is untouched.
    EXPECT_EQ(project.theory_programs.size(), 2u);
    EXPECT_EQ(project.student.protocol_entries.size(), 2u);
}

TEST(DocumentProject, PracticeNarrowingKeepsTheTheoryFields) {
    Project project = two_protocol_project();
    PracticeProgram moto;
    moto.protocol_number = "222/2024";
    moto.requested_category = "Α1";
    moto.training_category = "ΜΟΤΟ Α1";
    moto.default_instructor = "Γ";
    moto.lessons = {practice_row("2")};
    // The first practice program is left blank on purpose: without a protocol number it must not
    // pick up the flat rows of 111/2024 or 222/2024.
    project.practice_programs = {PracticeProgram{}, moto};
    project.practice_lessons = {{practice_row("1"), "111/2024", "Β", ""}, {practice_row("2"), "222/2024", "Α1", ""}};

    const auto docs = practice_document_projects(project);
    ASSERT_EQ(docs.size(), 2u);
    const DocumentProject& doc = docs[1];
    EXPECT_EQ(doc.student.protocol_number, "222/2024");
    EXPECT_EQ(doc.training_category, "ΜΟΤΟ Α1");
    EXPECT_EQ(doc.default_instructor, "Α / Νίκου"); // kept from the project
    // Of the theory programs, the one its rows are checked against (its protocol's).
    ASSERT_EQ(doc.theory_programs.size(), 1u);
    EXPECT_EQ(doc.theory_programs[0].protocol_number, "222/2024");
    // The flat theory rows stay those of the project, as the instructor does: 1 row from 111/2024,
    // where the program of 222/2024 has 2.
    EXPECT_EQ(doc.lessons.size(), 1u);
    ASSERT_EQ(doc.practice_programs.size(), 1u);
    ASSERT_EQ(doc.practice_lessons.size(), 1u); // the flat list is not added to stored programs
    EXPECT_EQ(doc.practice_lessons[0].lesson.teaching_hours, "2");
    EXPECT_EQ(doc.practice_lessons[0].protocol_number, "222/2024");
    EXPECT_TRUE(docs[0].practice_lessons.empty());
    EXPECT_EQ(docs[0].student.protocol_number, "");
}

TEST(DocumentProject, OlderFlatFieldsGiveOneTheoryProgram) {
    // No theory programs are set, so the single document has to be built from the flat protocol
    // number, category and lessons.
    Project project;
    project.student.protocol_number = "5/2023";
    project.student.requested_category = "Β";
    project.training_category = "ΕΡΑΣΙΤΕΧΝΙΚΗ Β";
    project.lessons = {theory_row("01/01/2024"), theory_row("02/01/2024")};
    const auto docs = theory_document_projects(project);
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(docs[0].student.protocol_number, "5/2023");
    EXPECT_EQ(docs[0].lessons.size(), 2u);
    EXPECT_EQ(docs[0].training_category, "ΕΡΑΣΙΤΕΧΝΙΚΗ Β");

    // Even an empty project yields one document with no lessons, so the result has a first element
    // to work with.
    const auto empty = theory_document_projects(Project{});
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_TRUE(empty[0].lessons.empty());
    EXPECT_EQ(practice_document_projects(Project{}).size(), 1u);
}

TEST(DocumentProject, FlatPracticeLessonsGoToTheProgramOfTheirCategory) {
    Project project;
    // Neither program has a protocol number, which leaves the category as the means of matching
    // rows to them.
    project.theory_programs = {TheoryProgram::make("", "Β"), TheoryProgram::make("", "Α2")};
    auto lesson = [](std::string category, std::string date) {
        PracticeLesson l;
        l.category = std::move(category);
        l.date = std::move(date);
        return FlatPracticeLesson{l, "", "", ""};
    };
    // Rows 1 and 4 reach the first program through the Latin "B", row 2 reaches the second through
    // "ΜΟΤΟ Α2", and row 3, with no category, falls to the first. The order of the input is kept,
    // giving 1, 3, 4 and then 2.
    project.practice_lessons = {lesson("B", "1"), lesson("ΜΟΤΟ Α2", "2"), lesson("", "3"), lesson("B", "4")};
    const auto programs = practice_programs(project);
    ASSERT_EQ(programs.size(), 2u);
    ASSERT_EQ(programs[0].lessons.size(), 3u);
    EXPECT_EQ(programs[0].lessons[0].date, "1");
    EXPECT_EQ(programs[0].lessons[1].date, "3");
    EXPECT_EQ(programs[0].lessons[2].date, "4");
    ASSERT_EQ(programs[1].lessons.size(), 1u);
    EXPECT_EQ(programs[1].lessons[0].date, "2");

    // A protocol number match wins over the first program.
    project.theory_programs = {TheoryProgram::make("1/2024", "Β"), TheoryProgram::make("2/2024", "Β")};
    // Both programs share the category Β and the row has none, so the protocol number alone sends
    // it to the second.
    project.practice_lessons = {{PracticeLesson{}, "2/2024", "", ""}};
    EXPECT_EQ(practice_programs(project)[1].lessons.size(), 1u);
}

TEST(DocumentProject, CategoryNormalisation) {
    // Latin and Greek letters that look alike must give the same family, and case and surplus
    // spaces do not matter. Suffixes fall away, so "C1E" becomes the C family. A category outside
    // the known ones, such as "Τρακτέρ", is just put in capitals with its accent kept, and empty
    // stays empty.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"B", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β"},  {"Β", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β"}, {" ερασιτεχνικη  b ", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β"},
        {"ΒΕ", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β"}, {"A1", "ΜΟΤΟ"},          {"ΜΟΤΟ Α2", "ΜΟΤΟ"},
        {"moto", "ΜΟΤΟ"},         {"ΑΜ", "ΜΟΤΟ"},          {"C1E", "ΕΠΑΓΓΕΛΜΑΤΙΚΗ C"},
        {"D", "ΕΠΑΓΓΕΛΜΑΤΙΚΗ D"}, {"Τρακτέρ", "ΤΡΑΚΤΈΡ"},  {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(normalise_practice_category(c.in), c.out) << c.in;
    }
}

TEST(DocumentProject, ProtocolEntriesAreDistinctAndFallBackInOrder) {
    Project project;
    // The first two entries differ in their raw text alone and count as one. An entry without a
    // number shows its category, and one with neither adds nothing, so four entries give two
    // parts.
    project.student.protocol_entries = {{"111", "Β", ""}, {"111", "Β", "x"}, {"", "Α2", ""}, {"", "", "raw"}};
    EXPECT_EQ(protocol_summary(project), "111 - Β | Α2");

    project.student.protocol_entries.clear();
    // With the student's entries gone, the project's own list is next; a missing category leaves
    // the number without a dash.
    project.protocol_entries = {{"9/2020", "", ""}};
    EXPECT_EQ(protocol_summary(project), "9/2020");

    project.protocol_entries.clear();
    // Third in line are the theory programs, and after them the student's requested category.
    project.theory_programs = {TheoryProgram::make("7/2021", "C")};
    EXPECT_EQ(protocol_summary(project), "7/2021 - C");

    project.theory_programs.clear();
    project.student.requested_category = "Β";
    EXPECT_EQ(protocol_summary(project), "Β");
    EXPECT_EQ(protocol_summary(Project{}), "");
}

TEST(DocumentProject, TheoryHoursCountDatedRowsOnly) {
    Project project;
    for (int i = 0; i < 28; ++i) {
        // Rows 0 to 25 are dated and the last two hold spaces. The total is 26 and not 78, so a
        // dated row counts as one whatever its hours text says.
        project.lessons.push_back(theory_row(i < 26 ? "01/02/2025" : "  ", "3"));
    }
    EXPECT_EQ(total_teaching_hours(project), 26);
}

TEST(DocumentProject, StampLinesAndSignature) {
    Project project;
    EXPECT_TRUE(stamp_lines(project).empty());
    // The number is trimmed, and with no email the line ends there, without the separator.
    project.school.school_phone = " 2101234567 ";
    EXPECT_EQ(stamp_lines(project), std::vector<std::string>{"ΤΗΛ: 2101234567"});

    // The values are given by position, so reordering the members of the school type would
    // silently shift them here.
    project.school = {"Σχολή", "12/2020",   "Οδός 1",     "210",        "a@b.gr",
                      "0999",  "Α' Αθηνών", "Ιδιοκτήτης", "Διευθυντής", "\n  Γραμμή 1 \r\n\n Γραμμή 2\n"};
    // The free text at the end is split into lines, trimmed and freed of blank ones. Owner and
    // director do not appear among the stamp lines; they serve the signatures below.
    const std::vector<std::string> expected = {
        "Σχολή",    "Οδός 1",  "ΤΗΛ: 210 | EMAIL: a@b.gr", "ΑΦΜ: 0999 | ΔΟΥ: Α' Αθηνών", "ΑΡ. ΑΔΕΙΩΝ: 12/2020",
        "Γραμμή 1", "Γραμμή 2"};
    EXPECT_EQ(stamp_lines(project), expected);

    // Theory is signed by the director of studies, practice by the owner of the school.
    const auto theory = signature_details(project, THEORY_DOCUMENT);
    EXPECT_EQ(theory.title, "Ο ΔΙΕΥΘΥΝΤΗΣ ΣΠΟΥΔΩΝ");
    EXPECT_EQ(theory.signer, "Διευθυντής");
    const auto practice = signature_details(project, PRACTICE_DOCUMENT);
    EXPECT_EQ(practice.title, "Ο ΙΔΙΟΚΤΗΤΗΣ ΤΗΣ ΣΧΟΛΗΣ");
    EXPECT_EQ(practice.signer, "Ιδιοκτήτης");
}

namespace {

// Kept apart from the tests so that the same table runs under the default locale and the Greek
// one. Readable teaching hours win over the times; otherwise the minutes are divided by 45, so
// 08:00 to 09:30 is 90 / 45 = 2 and 8:00 to 9:00 is 60 / 45 = 1.33. An end before the start, or an
// impossible time such as 25:00, gives 0.
void expect_practice_hours_and_text() {
    const struct {
        PracticeLesson lesson;
        double hours;
        const char* text;
    } cases[] = {
        {practice_row("1,5"), 1.5, "1,50"},
        {practice_row("1.5"), 1.5, "1,50"},
        {practice_row("0.75"), 0.75, "0,75"},
        {practice_row(" 2 "), 2, "2"},
        {practice_row("", "08:00", "09:30"), 2, "2"},
        {practice_row("", "8:00", "9:00"), 4.0 / 3.0, "1,33"},
        {practice_row("", "10:00", "09:00"), 0, "0"},
        {practice_row("", "10:00", "25:00"), 0, "0"},
        {practice_row("abc", "08:00", "08:45"), 1, "1"},
        {practice_row("nan", "", ""), 0, "0"},
        {practice_row("", "", ""), 0, "0"},
    };
    for (const auto& c : cases) {
        // A tolerance is needed because 60 / 45 has no exact binary value.
        EXPECT_NEAR(practice_hours_value(c.lesson), c.hours, 1e-9) << c.lesson.teaching_hours;
        EXPECT_EQ(format_hours(practice_hours_value(c.lesson)), c.text) << c.lesson.teaching_hours;
    }
    EXPECT_EQ(format_hours(12.5), "12,50");
    // Rounding to two decimals comes out whole here, so the text is "3" and not "3,00".
    EXPECT_EQ(format_hours(2.99996), "3");
    // Rows as project files hold them: `hours` stands in only for a missing `teaching_hours`,
    // and a row with neither counts its times.
    const struct {
        const char* json;
        double hours;
    } stored[] = {
        {R"({"hours": "3"})", 3},
        {R"({"hours": 2.5})", 2.5},
        {R"({"start": "08:00", "end": "09:30"})", 2},
        {R"({"start": "08:00", "end": "08:45", "teaching_hours": "", "hours": "3"})", 1},
        {R"({"start": "08:00", "end": "09:30", "teaching_hours": "1.5"})", 1.5},
    };
    // An empty teaching_hours still counts as present: in the fourth row it keeps the stored "3"
    // out, and 08:00 to 08:45 gives 45 / 45 = 1. In the last row the stated 1.5 wins over the 2
    // its times would give.
    for (const auto& row : stored) {
        EXPECT_NEAR(practice_hours_value(PracticeLesson::from_json(Json::parse(row.json))), row.hours, 1e-9)
            << row.json;
    }
}

} // namespace

TEST(DocumentProject, PracticeHoursAndTheirText) {
    expect_practice_hours_and_text();
}

// A Greek desktop's decimal comma must not cut "1.5" to 1 or write the text with its own separator.
TEST(DocumentProject, PracticeHoursAreTheSameUnderTheGreekLocale) {
    // A machine without the locale fails here, so the check cannot pass by quietly running under
    // another one.
    ASSERT_TRUE(test::greek_locale_available());
    // Needs a name: an unnamed temporary would be destroyed before the next line runs.
    const test::GreekLocale greek;
    expect_practice_hours_and_text();
}

TEST(DocumentProject, PracticeSummaryCountsDatedRows) {
    Project project;
    auto row = [](std::string date, std::string category, std::string hours) {
        PracticeLesson l = practice_row(std::move(hours));
        l.date = std::move(date);
        l.category = std::move(category);
        return FlatPracticeLesson{l, "", "", ""};
    };
    // The undated row of 3 hours is left out of all sums: 2 + 1 + 1.5 = 4.5. The first day has 2 +
    // 1 = 3, category Β has 2 + 1.5 = 3.5, and the row without a category is summed under its own
    // heading.
    project.practice_lessons = {row("01/02/2025", "Β", "2"), row("01/02/2025", "", "1"), row("", "Β", "3"),
                                row("02/02/2025", "Β", "1,5")};
    const PracticeSummary summary = practice_summary(project);
    EXPECT_DOUBLE_EQ(summary.total, 4.5);
    EXPECT_DOUBLE_EQ(summary.by_day.at("01/02/2025"), 3);
    EXPECT_DOUBLE_EQ(summary.by_day.at("02/02/2025"), 1.5);
    EXPECT_DOUBLE_EQ(summary.by_category.at("Β"), 3.5);
    EXPECT_DOUBLE_EQ(summary.by_category.at("Χωρίς κατηγορία"), 1);
}

TEST(DocumentProject, SafeTextCleansAnyValue) {
    // The carriage return turns into a space while the inner line break stays; the outer blanks
    // go.
    EXPECT_EQ(safe_text(std::string_view("  α\r\nβ  \n")), "α \nβ");
    EXPECT_EQ(safe_value_text(Json(nullptr)), "");
    // False and zero read as no value, like null, so neither prints in a document.
    EXPECT_EQ(safe_value_text(Json(false)), "");
    EXPECT_EQ(safe_value_text(Json(0)), "");
    EXPECT_EQ(safe_value_text(Json(12)), "12");
    EXPECT_EQ(safe_value_text(Json(" x ")), "x");
}

TEST(DocumentProject, APracticeDocumentIsCheckedAsTheWholeProjectWouldCheckIt) {
    // Theory of 111 (Β) ends on 10/05, of 222 (ΜΟΤΟ) on 20/05; the practice of 333 has no theory
    // program of its own, so its rows meet their theory end through their category family.
    const auto theory = [](std::string protocol, std::string category, std::string date) {
        TheoryLesson lesson = theory_row(std::move(date));
        lesson.start = "10:00";
        lesson.end = "10:45";
        // The requested category stays empty, so the training category is what links these
        // programs to practice rows.
        return TheoryProgram::make(std::move(protocol), "", "", std::move(category), "", true, {lesson});
    };
    const auto practice = [](std::string protocol, std::vector<std::pair<std::string, std::string>> rows) {
        PracticeProgram program;
        program.protocol_number = std::move(protocol);
        for (auto& [date, category] : rows) {
            program.lessons.push_back({date, "ΙΚΑ-1", category, "Γ", "1", "09:00", "09:45"});
        }
        return program;
    };
    Project project;
    project.student.issue_date = "01/01/2024";
    project.theory_programs = {theory("111/2024", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β", "10/05/2025"),
                               theory("222/2024", "ΜΟΤΟ Α1", "20/05/2025"),
                               theory("444/2024", "ΕΠΑΓΓΕΛΜΑΤΙΚΗ C", "30/05/2025")};
    project.practice_programs = {practice("111/2024", {{"09/05/2025", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β"}}),
                                 practice("222/2024", {{"15/05/2025", "ΜΟΤΟ Α1"}, {"25/05/2025", "ΜΟΤΟ Α1"}}),
                                 practice("333/2024", {{"12/05/2025", "ΜΟΤΟ Α2"}, {"09/05/2025", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β"}}),
                                 practice("555/2024", {{"01/06/2025", "ΕΠΑΓΓΕΛΜΑΤΙΚΗ D"}})};
    for (const DocumentProject& doc : practice_document_projects(project)) {
        SCOPED_TRACE(doc.student.protocol_number);
        DocumentProject whole = doc;
        // The copy differs from the document in its theory programs alone, so equal findings show
        // that the ones left out had no bearing on the check.
        whole.theory_programs = project.theory_programs;
        EXPECT_EQ(validate_practice_project(doc, true), validate_practice_project(whole, true));
    }
    // The rows before their theory end are found: 111's, 222's first, both of 333's.
    std::size_t findings = 0;
    for (const DocumentProject& doc : practice_document_projects(project)) {
        for (const std::string& message : validate_practice_project(doc, true)) {
            // The comparison adds 1 for a matching message and 0 otherwise.
            findings += message.find("μετά το τελευταίο θεωρητικό") != std::string::npos;
        }
    }
    // Guards against the comparison above passing on empty lists. 111 gives one (09/05 before
    // 10/05), 222 one (15/05 before 20/05), and 333 two (12/05 before 20/05, 09/05 before 10/05).
    // The row of 555 on 01/06 lies after the latest theory end and adds none.
    EXPECT_EQ(findings, 4u);
}

TEST(DocumentProject, AllDocumentsTogetherAreAsLargeAsTheProject) {
    // Each program's document holds that program alone: n documents of a project of n programs
    // hold n programs, not n times n (which made every command quadratic in the programs), even
    // when every program and row shares one category family.
    Project project;
    TheoryLesson ended = theory_row("01/02/2025");
    ended.start = "08:00";
    ended.end = "08:45";
    PracticeLesson row = practice_row("1", "09:00", "09:45");
    row.category = "ΕΡΑΣΙΤΕΧΝΙΚΗ Β";
    for (int i = 0; i < 300; ++i) {
        const std::string protocol = std::to_string(1000 + i) + "/2025";
        project.theory_programs.push_back(TheoryProgram::make(protocol, "Β", "", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β", "", true, {ended}));
        project.protocol_entries.push_back({protocol, "Β", ""});
        PracticeProgram program;
        program.protocol_number = protocol;
        program.lessons = {row};
        project.practice_programs.push_back(program);
        // The same row is also stored in the flat list, so a document that took all flat rows
        // would show in the count.
        project.practice_lessons.push_back({row, protocol, "Β", ""});
    }
    project.student.protocol_entries = project.protocol_entries;
    std::size_t theory_held = 0;
    std::size_t practice_held = 0;
    std::size_t entries_held = 0;
    for (const auto& docs : {theory_document_projects(project), practice_document_projects(project)}) {
        for (const DocumentProject& doc : docs) {
            theory_held += doc.theory_programs.size();
            // Theory documents are counted here too, so the expected 600 leaves no room for
            // practice data in them.
            practice_held += doc.practice_programs.size() + doc.practice_lessons.size();
            entries_held += doc.protocol_entries.size() + doc.student.protocol_entries.size();
        }
    }
    EXPECT_EQ(theory_held, 300u + 300u); // its own in a theory document, its protocol's in a practice one
    EXPECT_EQ(practice_held, 300u * 2);  // a practice document's program and its flat rows
    EXPECT_EQ(entries_held, 600u * 2);   // one entry each, at the top and in the candidate
}
