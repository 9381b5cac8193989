/*
 * Decides which practice programs get a declaration and builds the Greek messages for the rest.
 * The test on a single lesson feeds the test on a narrowed project, and that one sorts the
 * practice descriptors into declared and left out. The list of offered descriptors and the project
 * reduced to declared programs both start from this split, so they agree on what counts. Nothing
 * is stored between calls, so a changed project has to be split again.
 */
#include "exporter/practice_declarations.h"

#include "core/date_time.h"
#include "core/text_trim.h"

namespace korvel {
namespace {

// Shared by the one-program, several-programs and no-program messages, each of which places it in
// the middle of a sentence; a change of wording must still read correctly in all three.
const char* const HELD_LESSON = "ολοκληρωμένο πρακτικό μάθημα (ημερομηνία, όχημα, κατηγορία, εκπαιδευτής και ώρες)";

} // namespace

bool is_complete_practice_lesson(const PracticeLesson& lesson) {
    for (const std::string* value :
         {&lesson.date, &lesson.vehicle, &lesson.category, &lesson.instructor, &lesson.start, &lesson.end}) {
        if (is_blank(*value)) {
            return false;
        }
    }
    const auto start = parse_time(lesson.start);
    const auto end = parse_time(lesson.end);
    // Both times are checked before they are dereferenced, so the order of the tests matters. The
    // comparison is strict: 10:00 to 10:00 is not a complete lesson.
    return parse_date(lesson.date) && start && end && *end > *start;
}

bool has_complete_practice_lesson(const Project& document_project) {
    for (const FlatPracticeLesson& row : document_project.practice_lessons) {
        if (is_complete_practice_lesson(row.lesson)) {
            return true;
        }
    }
    return false;
}

PracticeDeclarations practice_declarations(const Project& project) {
    PracticeDeclarations result;
    // The keys come from every program's position, so a program's key does not depend on which
    // others have lessons.
    for (DocumentDescriptor& descriptor : document_descriptors(project, PRACTICE_DOCUMENT)) {
        // The reference is needed so that the descriptor lands in the result and not in a copy of
        // the list. The project is examined before the descriptor is moved away on the next line.
        auto& list = has_complete_practice_lesson(descriptor.project) ? result.declared : result.left_out;
        list.push_back(std::move(descriptor));
    }
    return result;
}

std::vector<DocumentDescriptor> declarable_descriptors(const Project& project, std::string_view document_type) {
    if (document_type == PRACTICE_DOCUMENT) {
        return practice_declarations(project).declared;
    }
    return document_descriptors(project, document_type);
}

std::string left_out_practice_message(const std::vector<DocumentDescriptor>& left_out) {
    if (left_out.empty()) {
        return {};
    }
    std::string names;
    for (const DocumentDescriptor& descriptor : left_out) {
        // Builds a quoted list: labels A and B become «A», «B».
        names += (names.empty() ? "«" : ", «") + descriptor.label + "»";
    }
    if (left_out.size() == 1) {
        return "Δεν δημιουργείται δήλωση πρακτικών για το " + names + ": δεν έχει κανένα " + HELD_LESSON +
               ", και η δήλωση βεβαιώνει ώρες που πραγματοποιήθηκαν.";
    }
    return "Δεν δημιουργούνται δηλώσεις πρακτικών για τα " + names + ": δεν έχουν κανένα " + HELD_LESSON +
           ", και η δήλωση βεβαιώνει ώρες που πραγματοποιήθηκαν.";
}

std::string no_practice_declaration_message() {
    return std::string("Δεν δημιουργήθηκε δήλωση πρακτικών: κανένα πρωτόκολλο δεν έχει ") + HELD_LESSON +
           ". Η δήλωση βεβαιώνει ώρες που πραγματοποιήθηκαν· συμπληρώστε πρώτα τα πρακτικά μαθήματα.";
}

// Starts from a full copy, so the student, school and other fields stay, then refills the programs
// and lessons from the declared descriptors in their order. An empty declared list leaves both
// empty.
Project project_with_declared_practice(const Project& project, const PracticeDeclarations& declarations) {
    Project result = project;
    result.practice_programs.clear();
    result.practice_lessons.clear();
    for (const DocumentDescriptor& descriptor : declarations.declared) {
        for (const PracticeProgram& program : descriptor.project.practice_programs) {
            result.practice_programs.push_back(program);
        }
        for (const FlatPracticeLesson& row : descriptor.project.practice_lessons) {
            result.practice_lessons.push_back(row);
        }
    }
    return result;
}

} // namespace korvel
