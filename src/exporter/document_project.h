#pragma once

// Every declaration is made for exactly one DEE protocol. Before anything is drawn or written,
// the project is narrowed to a DocumentProject holding one theory or one practice program; the
// writers, the fingerprint and the registry all work on such snapshots. The small pieces that
// every declaration writer shares (protocol line, stamp, signature, hour counting, column
// tables, text cleaning) live here too, so the PDFs and the workbooks cannot disagree.

#include "core/records.h"

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace korvel {

// A value copy of a Project in which the program-level fields come from one program. It is a
// snapshot: later edits of the project do not reach it.
struct DocumentProject : Project {
    DocumentProject() = default;
    explicit DocumentProject(Project project) : Project(std::move(project)) {}
};

// The document types, as the registry, the store and the fingerprint spell them.
inline constexpr std::string_view THEORY_DOCUMENT = "theory";
inline constexpr std::string_view PRACTICE_DOCUMENT = "practice";

struct TableColumn {
    std::string_view header;
    std::string_view field; // the lesson member that fills the column
};

// The seven columns of a theory lesson table, in order.
inline constexpr std::array<TableColumn, 7> LESSON_HEADERS = {{
    {"ΗΜΕΡΟΜΗΝΙΑ", "date"},
    {"ΔΙΔΑΣΚΩΝ", "instructor"},
    {"ΕΙΔΟΣ ΕΚΠΑΙΔΕΥΣΗΣ", "kind"},
    {"ΩΡΕΣ", "hours"},
    {"ΩΡΑ ΕΝΑΡΞΗΣ", "start"},
    {"ΩΡΑ ΛΗΞΗΣ", "end"},
    {"ΠΕΡΙΓΡΑΦΗ ΕΚΠΑΙΔΕΥΤΙΚΗΣ ΕΝΟΤΗΤΑΣ", "description"},
}};

// The seven columns of a practice lesson table; "teaching_hours" is shown through
// practice_hours_value and format_hours, never as typed.
inline constexpr std::array<TableColumn, 7> PRACTICE_HEADERS = {{
    {"ΗΜΕΡΟΜΗΝΙΑ", "date"},
    {"ΑΡ. ΚΥΚΛ. ΟΧΗΜΑΤΟΣ", "vehicle"},
    {"ΚΑΤΗΓΟΡΙΑ", "category"},
    {"ΕΚΠΑΙΔΕΥΤΗΣ", "instructor"},
    {"ΔΙΔΑΚΤΙΚΕΣ ΩΡΕΣ", "teaching_hours"},
    {"ΩΡΑ ΑΡΧΗ", "start"},
    {"ΩΡΑ ΤΕΛΟΣ", "end"},
}};

inline constexpr std::string_view COMPLETION_TEXT =
    "Ο υποψήφιος έχει πραγματοποιήσει τις ελάχιστες υποχρεωτικές ώρες θεωρητικής εκπαίδευσης.";

// The cleaned values of a theory row in LESSON_HEADERS order, and of a practice row in
// PRACTICE_HEADERS order (hours as their display text).
std::array<std::string, 7> lesson_row_values(const TheoryLesson& lesson);
std::array<std::string, 7> practice_row_values(const PracticeLesson& lesson);

// --- Narrowing ----------------------------------------------------------------------------------

// The programs documents are made for. Theory: the stored programs, or one built from the
// older flat fields. Practice: the stored programs, or one empty program per theory program
// that receives the flat practice lessons. Never empty.
std::vector<TheoryProgram> theory_programs(const Project& project);
std::vector<PracticeProgram> practice_programs(const Project& project);

DocumentProject project_for_theory_program(const Project& project, const TheoryProgram& program);
DocumentProject project_for_practice_program(const Project& project, const PracticeProgram& program);

std::vector<DocumentProject> theory_document_projects(const Project& project);
std::vector<DocumentProject> practice_document_projects(const Project& project);

// The comparison form of a practice category used to give flat practice lessons to programs:
// "ΜΟΤΟ", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β", "ΕΠΑΓΓΕΛΜΑΤΙΚΗ C", "ΕΠΑΓΓΕΛΜΑΤΙΚΗ D" or the cleaned upper-case text.
std::string normalise_practice_category(std::string_view category);

// --- Shared pieces ------------------------------------------------------------------------------

struct DocumentProtocolEntry {
    std::string protocol_number;
    std::string requested_category;
    bool operator==(const DocumentProtocolEntry&) const = default;
};

// Distinct protocol entries of the project, from the first source that has any.
std::vector<DocumentProtocolEntry> protocol_entries(const Project& project);
// "111/2024 - Β | 222/2024 - Α1".
std::string protocol_summary(const Project& project);

// Every dated row of the project's `lessons` is one teaching hour; the rows' `hours` values are
// not summed.
int total_teaching_hours(const Project& project);

std::vector<std::string> stamp_lines(const Project& project);

struct SignatureDetails {
    std::string title;
    std::string signer;
};
SignatureDetails signature_details(const Project& project, std::string_view document_type);

// Teaching hours of a practice row: its typed value, or else the span of its times in
// 45-minute teaching hours; 0 when neither reads.
double practice_hours_value(const PracticeLesson& lesson);
// "2" for whole numbers, otherwise two decimals with a decimal comma ("1,33").
std::string format_hours(double hours);

struct PracticeSummary {
    double total = 0;
    std::map<std::string, double> by_day;      // trimmed date text -> hours
    std::map<std::string, double> by_category; // trimmed category ("Χωρίς κατηγορία") -> hours
};
// Over the project's `practice_lessons`, dated rows only.
PracticeSummary practice_summary(const Project& project);

// Carriage returns become blanks and surrounding white space goes; inner line feeds stay.
std::string safe_text(std::string_view text);
// The same for any JSON value; null, false, zero and empty values give empty text.
std::string safe_value_text(const Json& value);

} // namespace korvel
