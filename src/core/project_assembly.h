#pragma once

// Assembling a Project from what the main window holds, and the file names offered for it.
// The window keeps the live state; every caller that needs the project gets a fresh record from
// assemble_project, so changing the record changes nothing in the window.

#include "core/records.h"

#include <string>
#include <string_view>
#include <vector>

namespace korvel {

// What the main window holds at the moment a project is assembled.
struct WindowState {
    // Every theory program, the shown one already written back (kinds recalculated, values
    // trimmed), in the order of the program selector.
    std::vector<TheoryProgram> theory_programs;
    // The candidate fields as typed (trimmed here) and `source_pdf`. `protocol_number`,
    // `requested_category`, `protocol_raw` and `protocol_entries` are replaced from the programs.
    Student candidate;
    // The practice data: the practice window's, when it is open, else the window's own copy.
    std::vector<PracticeProgram> practice_programs;
    std::vector<FlatPracticeLesson> practice_lessons;
    Settings settings;
    // The generated-documents registry as the project file keeps it.
    Json generated_documents = Json::object();
};

// The project record: candidate record with joined protocol fields and `protocol_entries` (one
// per program with a protocol number or a requested category), the first program's category,
// default instructor and lessons at the top level for older readers, the school fields from the
// settings (owner falling back to the director of studies when the settings record has no
// owner member at all), the registry and version 10. Every text is trimmed, as reading the
// record's file would trim it.
Project assemble_project(const WindowState& state);

// One text per program (protocol number and requested category, the non-empty ones joined by
// " - "), the non-empty texts joined by " | ".
std::string protocol_summary(const std::vector<TheoryProgram>& programs);

// A file-name part as the main window offers it: every run of characters other than ASCII
// digits and letters, Greek letters (accented ones included, U+0386–U+03CE), "_" and "-"
// becomes one "_"; then leading and trailing "_", "." and "-" go; `fallback` when nothing is
// left. No length limit. Declaration file names offered to the user are built with it.
std::string safe_filename_part(std::string_view text, std::string_view fallback = {});

// The file name offered in save dialogs: surname part, "_", category part, ".", extension. The
// surname part is the last name with the replacement above (no stripping; "Υποψηφιος" when
// empty); the category part joins each program's requested category, or its training category
// when that is empty, by "_" ("Προγραμμα" when there is none).
std::string suggested_filename(std::string_view last_name, const std::vector<TheoryProgram>& programs,
                               std::string_view extension);

} // namespace korvel
