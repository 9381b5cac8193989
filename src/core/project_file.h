#pragma once

// The project file (*.dee.json): a Project written as JSON.
//
// Written: UTF-8, two-space indentation, non-ASCII characters as themselves, keys in the
// record's order, `version` 10, no line feed after the closing brace, through a temporary file
// that replaces the old file in one step. Read: any `version`; every missing key takes its
// empty value.
//
// Refused on reading, with a Greek ProjectFileError (the caller shows it after "Δεν ήταν
// δυνατό να ανοίξει το έργο: " and changes nothing): a file that cannot be read, that begins
// with a byte-order mark, that is not UTF-8 or not JSON, whose top level is not a record, whose
// `student` is not a record, or whose lists of records (`lessons`, `theory_programs`,
// `protocol_entries`, `practice_programs`, `practice_lessons`, the student's
// `protocol_entries` and each program's `lessons`) are not lists or hold anything but records.
// The program never writes such a file; dropping the odd items silently would lose whatever
// the file's author meant by them at the next save. The registry under `generated_documents`
// is read leniently by its own reader and is not checked here.
//
// Refused as well, before anything else is made of it: a file with more programs or lessons
// than a DEE can give (the bounds below), with a message that names the count.

#include "core/json_file.h"
#include "core/records.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvel {

class CategoryCatalogue;

// A DEE carries one protocol per requested licence category, and a candidate asks for a few
// categories at most; 50 theory programs, practice programs or protocol entries leave room for
// any office while keeping every command's work small.
inline constexpr std::size_t MAX_PROJECT_PROGRAMS = 50;
// A program's rows are its teaching hours: the longest training of the catalogue has a few
// dozen, and a school that adds rows by hand stays far below 1,000.
inline constexpr std::size_t MAX_PROGRAM_LESSONS = 1000;

class ProjectFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes the project and gives the bytes written. Throws ProjectFileError carrying the system's
// error text; the old file, if any, is then left as it was.
QByteArray save_project(const QString& path, const Project& project);

// Reads and checks a project file and gives its JSON as read. Throws ProjectFileError.
Json read_project_file(const QString& path);
// The same checks on a project file's bytes. Throws ProjectFileError.
Json read_project_text(std::string_view bytes);
// The same checks on a file already read with read_bounded_file (whose problems get the same
// messages as read_project_file's). Throws ProjectFileError.
Json read_project_bytes(const FileBytes& file);
// Reads a project file into the record. Throws ProjectFileError.
Project load_project(const QString& path);

// The theory programs that opening a project installs: the file's `theory_programs`, each
// through the program constructor (a missing `training_category` is taken from the DEE
// reader's `inferred_training_type`). An older file without programs (key missing or list
// empty) gives one program built from the student's protocol fields and the top-level
// `training_category`, `default_instructor` and `lessons`. Never empty.
std::vector<TheoryProgram> opened_theory_programs(const Json& project_file);

// The training categories of the programs opening would install that the catalogue does not
// hold, exactly as stored (trimmed, otherwise unchanged), in program order without repeats. A
// program whose `training_category` key is absent or empty is not checked: its inferred
// category is matched leniently when the program is shown. A file with any such name is
// refused with "Το έργο περιέχει άγνωστο είδος εκπαίδευσης: " and the names joined by ", ".
std::vector<std::string> unknown_training_categories(const Json& project_file, const CategoryCatalogue& catalogue);

} // namespace korvel
