// Which practice declarations a project may have: only protocols with a lesson held.
#include "exporter/practice_declarations.h"

#include <gtest/gtest.h>

using namespace korvel;

namespace {

// Complete in each field, so a case that spoils one field shows that field's own effect. The
// values stand in member order: date, vehicle, category, instructor, hours, start, end.
const PracticeLesson HELD{"12/05/2025", "ΙΚΑ-1", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β", "Γεωργίου", "1", "08:00", "08:45"};

// Sets just the number, the category and the lessons; the program's other fields keep their
// defaults.
PracticeProgram program(std::string protocol, std::string category, std::vector<PracticeLesson> lessons) {
    PracticeProgram p;
    p.protocol_number = std::move(protocol);
    p.requested_category = std::move(category);
    p.lessons = std::move(lessons);
    return p;
}

// The theory and practice programs are parallel lists: same order, same numbers, same categories.
// The third has no protocol number, so its label is the bare category "C", while the others read
// like "B — Πρωτόκολλο 111/2025".
Project three_protocols(std::vector<PracticeLesson> b, std::vector<PracticeLesson> a1, std::vector<PracticeLesson> c) {
    Project p;
    p.theory_programs = {TheoryProgram::make("111/2025", "B"), TheoryProgram::make("222/2025", "A1"),
                         TheoryProgram::make("", "C")};
    p.practice_programs = {program("111/2025", "B", std::move(b)), program("222/2025", "A1", std::move(a1)),
                           program("", "C", std::move(c))};
    return p;
}

// Keeps the order of the list, so comparing the result checks the order of the descriptors as well
// as their names.
std::vector<std::string> labels(const std::vector<DocumentDescriptor>& list) {
    std::vector<std::string> out;
    for (const DocumentDescriptor& d : list) {
        out.push_back(d.label);
    }
    return out;
}

} // namespace

TEST(PracticeDeclarations, ALessonHeldHasEverythingFilledAndReadableTimes) {
    // Works on a copy of HELD, so one case's change never reaches the next. The parameter is
    // generic because every lambda in the table has its own type.
    const auto with = [](auto change) {
        PracticeLesson lesson = HELD;
        change(lesson);
        return lesson;
    };
    const struct {
        const char* name;
        PracticeLesson lesson;
        bool held;
    } cases[] = {
        {"complete", HELD, true},
        {"year first, times typed short", with([](PracticeLesson& l) {
             // Day-first and year-first dates both have to be understood: this is 12/05/2025
             // again.
             l.date = "2025-05-12";
             // Read as 08:00, which is still before the untouched end of 08:45, so the lesson
             // stays complete.
             l.start = "800";
         }),
         true},
        {"no vehicle", with([](PracticeLesson& l) { l.vehicle = " "; }), false},
        {"no category", with([](PracticeLesson& l) { l.category.clear(); }), false},
        {"no instructor", with([](PracticeLesson& l) { l.instructor.clear(); }), false},
        {"no end", with([](PracticeLesson& l) { l.end.clear(); }), false},
        {"no such date", with([](PracticeLesson& l) { l.date = "31/02/2025"; }), false},
        {"no such time", with([](PracticeLesson& l) { l.start = "25:00"; }), false},
        {"end before start", with([](PracticeLesson& l) { l.end = "07:00"; }), false},
        {"hours alone", with([](PracticeLesson& l) { l = PracticeLesson{}; }), false},
    };
    for (const auto& c : cases) {
        // The case name is printed on failure, since all the cases share this one line.
        EXPECT_EQ(is_complete_practice_lesson(c.lesson), c.held) << c.name;
    }
}

TEST(PracticeDeclarations, ProtocolsWithoutALessonHeldAreLeftOutWithTheirKeys) {
    PracticeLesson partly = HELD;
    partly.instructor.clear();
    // One complete lesson is enough: B has a blank row beside HELD and is declared. A1 has a
    // lesson without an instructor and C has no lessons, so both are left out.
    const Project project = three_protocols({PracticeLesson{}, HELD}, {partly}, {});
    const PracticeDeclarations split = practice_declarations(project);
    EXPECT_EQ(labels(split.declared), std::vector<std::string>{"B — Πρωτόκολλο 111/2025"});
    EXPECT_EQ(labels(split.left_out), (std::vector<std::string>{"A1 — Πρωτόκολλο 222/2025", "C"}));
    // A program's key does not depend on which others have lessons.
    const auto all = document_descriptors(project, PRACTICE_DOCUMENT);
    // The whole list is in program order, so C is index 2 there but index 1 among those left out.
    // Comparing keys across the two positions shows that filtering does not renumber them.
    EXPECT_EQ(split.declared[0].key, all[0].key);
    EXPECT_EQ(split.left_out[1].key, all[2].key);
    EXPECT_EQ(labels(declarable_descriptors(project, PRACTICE_DOCUMENT)), labels(split.declared));
    // Theory is not filtered: all three stay declarable although none of these theory programs has
    // a lesson.
    EXPECT_EQ(declarable_descriptors(project, THEORY_DOCUMENT).size(), 3u);

    EXPECT_EQ(left_out_practice_message(split.left_out),
              "Δεν δημιουργούνται δηλώσεις πρακτικών για τα «A1 — Πρωτόκολλο 222/2025», «C»: δεν έχουν κανένα "
              "ολοκληρωμένο πρακτικό μάθημα (ημερομηνία, όχημα, κατηγορία, εκπαιδευτής και ώρες), και η δήλωση "
              "βεβαιώνει ώρες που πραγματοποιήθηκαν.");
    // With nothing left out there is no message at all, not a sentence with an empty list.
    EXPECT_EQ(left_out_practice_message({}), "");

    // The file of the declared ones holds their programs and lessons alone.
    const Project declared = project_with_declared_practice(project, split);
    ASSERT_EQ(declared.practice_programs.size(), 1u);
    EXPECT_EQ(declared.practice_programs[0].protocol_number, "111/2025");
    // The flat list is filled from the declared program, though the source project left its own
    // empty. The blank row comes along with its program, so there are two entries and HELD is the
    // second.
    ASSERT_EQ(declared.practice_lessons.size(), 2u);
    EXPECT_EQ(declared.practice_lessons[1].lesson, HELD);
    EXPECT_EQ(declared.practice_lessons[1].protocol_number, "111/2025");

    // The older flat list counts the same way, through the programs it is given to.
    Project flat;
    flat.theory_programs = project.theory_programs;
    PracticeLesson a1_held = HELD; // of the A1 protocol's own category, so no earlier program claims it
    a1_held.category = "A1";
    // There are no practice programs here. The entry's number and category match the second theory
    // program, and that is the protocol that becomes declared.
    flat.practice_lessons = {FlatPracticeLesson{a1_held, "222/2025", "A1", ""}};
    EXPECT_EQ(labels(practice_declarations(flat).declared), std::vector<std::string>{"A1 — Πρωτόκολλο 222/2025"});
}

TEST(PracticeDeclarations, NothingToDeclareShowsNoReadyButton) {
    // With an empty list the button keeps its plain caption and stays disabled, even with the last
    // argument true.
    const DocumentButtonView view = document_button_view(PRACTICE_DOCUMENT, {}, true);
    EXPECT_EQ(view.text, "Δήλωση Πρακτικών");
    EXPECT_EQ(view.style, DocumentButtonStyle::Plain);
    EXPECT_FALSE(view.enabled);
}
