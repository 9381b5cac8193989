/*
 * Condenses a project into the data of a register entry and works out what remains to be done for
 * it. read_register_content takes a file's bytes through Project::from_json and summarize_project,
 * then adds declaration states and bookings. The summary is the shared state: the text methods
 * format it, summary_identity takes identifiers from it, and register_next_steps compares its
 * totals and declaration states. Declarations must be filled in before steps are asked for, since
 * otherwise only missing theory dates can show up.
 */
#include "core/register_summary.h"

#include "core/date_time.h"
#include "core/practice_programs.h"
#include "core/practice_rules.h"
#include "core/project_file.h"
#include "core/theory_bookings.h"
#include "core/theory_rules.h"

#include <optional>

namespace korvel {

// Joins number and category with a space, and entries with " | ". An entry with neither is skipped
// and leaves no separator: ("12", "B"), ("", ""), ("", "C") gives "12 B | C".
std::string RegisterSummary::protocols_text() const {
    std::string text;
    for (const RegisterProtocol& protocol : protocols) {
        std::string one = protocol.protocol_number;
        if (!one.empty() && !protocol.requested_category.empty()) {
            one += " ";
        }
        one += protocol.requested_category;
        if (one.empty()) {
            continue;
        }
        text += (text.empty() ? "" : " | ") + one;
    }
    return text;
}

std::string RegisterSummary::declarations_text() const {
    std::string text;
    for (const RegisterDeclaration& declaration : declarations) {
        // Any document type other than "theory" is labelled as practical.
        std::string one = declaration.document_type == "theory" ? "Θεωρητικά" : "Πρακτικά";
        if (!declaration.category.empty()) {
            one += " " + declaration.category;
        }
        one += ": " + std::string(register_state_text(declaration.state));
        text += (text.empty() ? "" : "; ") + one;
    }
    return text;
}

// States not listed here, the empty one included, fall through to the text for a declaration not
// yet created. The returned views point at string literals, so they outlive the call.
std::string_view register_state_text(std::string_view state) {
    if (state == "current") {
        return "τρέχουσα";
    }
    if (state == "stale") {
        return "χρειάζεται νέα δημιουργία";
    }
    if (state == "certified") {
        return "ψηφιακά βεβαιωμένη";
    }
    if (state == "uploaded") {
        return "ανέβηκε στον μαθητή";
    }
    if (state == "missing") {
        return "το αρχείο δεν βρέθηκε";
    }
    if (state == "altered") {
        return "το αρχείο έχει τροποποιηθεί";
    }
    return "δεν έχει δημιουργηθεί";
}

RegisterSummary summarize_project(const Project& project) {
    RegisterSummary summary;
    summary.last_name = project.student.last_name;
    summary.first_name = project.student.first_name;
    summary.afm = project.student.afm;
    summary.identity_document = project.student.identity_document;
    // The programs are what the lesson book shows; an older file without them has its protocol
    // only in the student record.
    for (const TheoryProgram& program : project.theory_programs) {
        if (!program.protocol_number.empty() || !program.requested_category.empty()) {
            summary.protocols.push_back({program.protocol_number, program.requested_category});
        }
    }
    // Tests the collected list rather than theory_programs, so the student's protocol also steps
    // in when programs exist but none has a number or category.
    if (summary.protocols.empty() &&
        (!project.student.protocol_number.empty() || !project.student.requested_category.empty())) {
        summary.protocols.push_back({project.student.protocol_number, project.student.requested_category});
    }

    // Without programs, the project's own lessons are wrapped in one program with empty texts, so
    // the loop below totals both shapes the same way.
    const std::vector<TheoryProgram> programs =
        project.theory_programs.empty()
            ? std::vector<TheoryProgram>{TheoryProgram::make({}, {}, {}, {}, {}, true, project.lessons)}
            : project.theory_programs;
    std::optional<QDate> last;
    for (const TheoryProgram& program : programs) {
        summary.theory_dated += total_hours(program.lessons);
        // Each lesson row counts as one required hour, dated or not.
        summary.theory_required += static_cast<int>(program.lessons.size());
        for (const TheoryLesson& lesson : program.lessons) {
            // Keeps the latest date across the programs, whatever the row order. Dates that don't
            // parse are passed over; if none parses, last_theory_date is left unset.
            if (const auto date = parse_date(lesson.date); date && (!last || *date > *last)) {
                last = date;
            }
        }
    }
    if (last) {
        summary.last_theory_date = format_date(*last);
    }

    std::vector<PracticeLesson> practice;
    // Drops the protocol data beside each row, so the hours are one total for the whole project.
    for (const FlatPracticeLesson& row : flatten_practice_programs(project)) {
        practice.push_back(row.lesson);
    }
    summary.practice_hours = practice_lessons_hours(practice);
    return summary;
}

// Passes the numbers in protocol order; one is empty where a protocol has only a requested
// category.
CandidateIdentity summary_identity(const RegisterSummary& summary) {
    std::vector<std::string> numbers;
    numbers.reserve(summary.protocols.size());
    for (const RegisterProtocol& protocol : summary.protocols) {
        numbers.push_back(protocol.protocol_number);
    }
    return candidate_identity(summary.afm, summary.identity_document, numbers);
}

// Turns a std::exception from reading or summarizing into an error text, so one bad file needn't
// stop a caller that goes through many.
RegisterFileContent read_register_content(const FileBytes& file, std::string_view path,
                                          const DeclarationStates& declarations) {
    RegisterFileContent content;
    try {
        const Project project = Project::from_json(read_project_bytes(file));
        content.summary = summarize_project(project);
        // The callback is optional; without it the summary carries no declarations.
        if (declarations) {
            content.summary.declarations = declarations(project);
        }
        // Accepts both separators, so "a/b\c.x" gives "c.x"; a path with neither is used whole.
        // The name is a view into path.
        const std::size_t slash = path.find_last_of("/\\");
        const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
        content.bookings = practice_bookings(project, path, name);
        content.theory = theory_bookings(project, path, name);
    } catch (const std::exception& error) {
        // The reader's messages are Greek; anything else a record reader may throw is shown the
        // same way rather than hiding the file.
        content = RegisterFileContent{};
        content.error = error.what();
    }
    return content;
}

// Puts missing theory dates first, then at most one step per declaration in the order given. With
// 18 of 21 hours dated, the first step has count 3.
std::vector<RegisterStep> register_next_steps(const RegisterSummary& summary) {
    using Kind = RegisterStep::Kind;
    std::vector<RegisterStep> steps;
    if (summary.theory_dated < summary.theory_required) {
        steps.push_back({Kind::TheoryDates, {}, {}, summary.theory_required - summary.theory_dated});
    }
    // The register knows the practice hours of the whole project, not of each protocol: with none
    // typed at all, a practice declaration still to be written waits for the lessons themselves.
    const bool practice_typed = summary.practice_hours > 0;
    for (const RegisterDeclaration& declaration : summary.declarations) {
        const std::string& state = declaration.state;
        Kind kind;
        if (state == "uploaded") {
            continue;
        }
        if (state == "certified") {
            kind = Kind::Upload;
        } else if (state == "current") {
            kind = Kind::Certify;
        } else if (state == "stale" || state == "missing" || state == "altered") {
            // Checked before the practice hours, so an outdated or lost practice declaration asks
            // for renewal even when no hours are typed.
            kind = Kind::RenewDeclaration;
        } else if (declaration.document_type == "practice" && !practice_typed) {
            kind = Kind::PracticeLessons;
        } else {
            kind = Kind::MakeDeclaration;
        }
        steps.push_back({kind, declaration.document_type, declaration.category, 0});
    }
    return steps;
}

// The category brings its own leading space, so an empty one leaves no gap before the colon.
std::string register_step_text(const RegisterStep& step) {
    using Kind = RegisterStep::Kind;
    const std::string category = step.category.empty() ? std::string() : " " + step.category;
    const std::string declaration =
        (step.document_type == "practice" ? "Δήλωση πρακτικών" : "Δήλωση θεωρητικών") + category + ": ";
    switch (step.kind) {
    case Kind::TheoryDates:
        return "Ημερομηνίες θεωρητικών: λείπουν " + std::to_string(step.count);
    case Kind::PracticeLessons:
        return "Πρακτικά μαθήματα" + category + ": καταχώριση";
    case Kind::MakeDeclaration:
        return declaration + "δημιουργία";
    case Kind::RenewDeclaration:
        return declaration + "νέα δημιουργία";
    case Kind::Certify:
        return declaration + "βεβαίωση";
    case Kind::Upload:
        return declaration + "ανέβασμα στον μαθητή";
    }
    return {};
}

// Shows only the first step, so missing theory dates hide declaration steps until they are filled
// in. The empty check must come before front(), which needs at least one element.
std::string register_next_step_text(const RegisterSummary& summary) {
    const std::vector<RegisterStep> steps = register_next_steps(summary);
    return steps.empty() ? std::string("Τίποτα δεν εκκρεμεί") : register_step_text(steps.front());
}

} // namespace korvel
