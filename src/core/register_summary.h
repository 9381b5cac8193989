#pragma once

// What the school's register shows of one project file: the candidate, the protocols, how far
// the theory and practice lessons have come, and the state of each declaration. Pure functions
// over the record; the states of the declarations are decided where the registry lives and
// handed in.

#include "core/booking_conflicts.h"
#include "core/json_file.h"
#include "core/records.h"
#include "core/same_candidate.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel {

struct RegisterProtocol {
    std::string protocol_number;
    std::string requested_category;
    bool operator==(const RegisterProtocol&) const = default;
};

// One declaration of the project: its type ("theory" or "practice"), the descriptor's category
// (empty when the project has one document of the type and it has no category) and its state:
// "none", "current", "stale", "certified", "uploaded", "missing" or "altered".
struct RegisterDeclaration {
    std::string document_type;
    std::string category;
    std::string state;
    bool operator==(const RegisterDeclaration&) const = default;
};

struct RegisterSummary {
    std::string last_name;
    std::string first_name;
    std::vector<RegisterProtocol> protocols;
    int theory_dated = 0;         // theory rows whose date reads
    int theory_required = 0;      // theory rows of all programs
    std::string last_theory_date; // dd/MM/yyyy of the latest readable theory date, or empty
    double practice_hours = 0;    // teaching hours of the practice lessons whose times read
    std::vector<RegisterDeclaration> declarations;
    // The papers that tell one candidate in two files (same_candidate.h), as typed.
    std::string afm;
    std::string identity_document;

    // "111/2024 Β | 222/2024 Α1"
    std::string protocols_text() const;
    // "Θεωρητικά Β: τρέχουσα; Πρακτικά Β: δεν έχει δημιουργηθεί"
    std::string declarations_text() const;
    bool operator==(const RegisterSummary&) const = default;
};

// Everything but the declarations.
RegisterSummary summarize_project(const Project& project);

// The candidate of the summary's file: its papers and protocol numbers.
CandidateIdentity summary_identity(const RegisterSummary& summary);

// What the register keeps of one project file: the summary, the practice lessons and the theory
// lessons (for the school's week), or the Greek reason it could not be read (the project
// reader's own message).
struct RegisterFileContent {
    std::string error;
    RegisterSummary summary;
    std::vector<Booking> bookings;
    std::vector<Booking> theory;
};

// Reads a project file's bytes (as read_bounded_file gave them) for the register; `path` names
// the bookings' source. `declarations`, when given, fills in the states of the declarations.
using DeclarationStates = std::function<std::vector<RegisterDeclaration>(const Project&)>;
RegisterFileContent read_register_content(const FileBytes& file, std::string_view path,
                                          const DeclarationStates& declarations = {});

// The Greek words of a declaration state.
std::string_view register_state_text(std::string_view state);

// One thing left to do for a candidate. The kinds follow the road of a declaration: the theory
// lessons dated, the practice lessons typed, the declaration written (again, when the project
// changed since or its file is gone or altered), certified, then uploaded to the candidate.
struct RegisterStep {
    enum class Kind { TheoryDates, PracticeLessons, MakeDeclaration, RenewDeclaration, Certify, Upload };
    Kind kind = Kind::TheoryDates;
    std::string document_type; // "theory" or "practice"; empty for the theory dates
    std::string category;      // the declaration's category, possibly empty
    int count = 0;             // the theory rows without a readable date
    bool operator==(const RegisterStep&) const = default;
};

// Everything left to do for the candidate, in the order the office works: the theory dates
// first, then each declaration as listed, theory before practice. Empty when nothing is left.
std::vector<RegisterStep> register_next_steps(const RegisterSummary& summary);
// "Δήλωση θεωρητικών B: βεβαίωση"
std::string register_step_text(const RegisterStep& step);
// The first step's text, or "Τίποτα δεν εκκρεμεί".
std::string register_next_step_text(const RegisterSummary& summary);

} // namespace korvel
