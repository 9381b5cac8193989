#pragma once

// Which practice declarations a project may have. A practice declaration states that the candidate
// completed the practice hours and is fit for the practical examination, so a protocol without
// one lesson held has nothing to declare: it gets no declaration (no PDF, no section of one), and
// is neither counted nor offered by the windows. The workbook is a record, not a declaration, and
// keeps its sheet for every protocol. The practice window, the main window's declaration buttons
// and documents list, and korvel-cli export-practice all decide through here.

#include "exporter/document_registry.h"

#include <string>
#include <vector>

namespace korvel {

// A lesson held: date, vehicle, category, instructor, start and end all filled, the date and the
// times readable, and the end after the start.
bool is_complete_practice_lesson(const PracticeLesson& lesson);

// Whether a practice document project (one program, narrowed) holds a lesson held.
bool has_complete_practice_lesson(const Project& document_project);

struct PracticeDeclarations {
    std::vector<DocumentDescriptor> declared; // in program order, with the keys of all descriptors
    std::vector<DocumentDescriptor> left_out; // programs without a lesson held
};

PracticeDeclarations practice_declarations(const Project& project);

// The descriptors the windows list, count and offer: every theory descriptor; the declared
// practice ones.
std::vector<DocumentDescriptor> declarable_descriptors(const Project& project, std::string_view document_type);

// Why the listed programs get no declaration; empty when none is left out.
std::string left_out_practice_message(const std::vector<DocumentDescriptor>& left_out);

// The refusal when no program has a lesson held.
std::string no_practice_declaration_message();

// The project with only the declared practice programs, for writing their sections in one file.
Project project_with_declared_practice(const Project& project, const PracticeDeclarations& declarations);

} // namespace korvel
