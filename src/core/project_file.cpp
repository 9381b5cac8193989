/*
 * Saves projects as JSON and reads them back, refusing a file of the wrong shape or size before a
 * record is built from it. The three raw readers meet in one checking function, which turns a read
 * problem into a Greek error and then checks the counts and the structure. Loading converts the
 * checked JSON into a project. The last two functions take JSON already read and decide which
 * theory programs it opens with and which of their training categories the catalogue lacks; both
 * must choose between the program list and the older top-level fields in the same way.
 */
#include "core/project_file.h"

#include "core/catalogue.h"
#include "core/json_file.h"

#include <QDir>

#include <algorithm>

namespace korvel {

namespace {

// Whether `key`, when present, holds a list of records.
bool is_record_list(const Json& record, std::string_view key) {
    // A missing key passes, since older files lack some lists; an empty list passes too, as all_of
    // is true for an empty range.
    if (!json_has(record, key)) {
        return true;
    }
    const Json& list = record.find(key).value();
    return list.is_array() && std::all_of(list.begin(), list.end(), [](const Json& item) { return item.is_object(); });
}

[[noreturn]] void refuse_list(std::string_view where) {
    throw ProjectFileError("Το αρχείο δεν είναι έγκυρο έργο: το «" + std::string(where) +
                           "» πρέπει να είναι λίστα εγγραφών.");
}

// Anything that is not a list counts as 0 instead of failing here, because the counts are checked
// before the types. The structure check that follows refuses the wrong type with its own message.
std::size_t list_size(const Json& record, std::string_view key) {
    if (!record.is_object() || !json_has(record, key)) {
        return 0;
    }
    const Json& list = record.find(key).value();
    return list.is_array() ? list.size() : 0;
}

// "Το αρχείο δεν είναι έγκυρο έργο: έχει 2000 θεωρητικά προγράμματα (ένα ΔΕΕ δίνει το πολύ 50)."
void refuse_count(const std::string& counted, std::size_t count, std::size_t bound, std::string_view which) {
    throw ProjectFileError("Το αρχείο δεν είναι έγκυρο έργο: " + counted + " " + std::to_string(count) + " " +
                           std::string(which) + " (" + std::to_string(bound) + " το πολύ).");
}

// The bounds, checked on the counts alone before any item is looked at, so that a file of a
// million programs is refused as fast as a file of fifty-one.
void check_counts(const Json& file) {
    const struct {
        const char* key;
        const char* name;
    } program_lists[] = {{"theory_programs", "θεωρητικά προγράμματα"},
                         {"practice_programs", "προγράμματα πρακτικών"},
                         {"protocol_entries", "πρωτόκολλα"}};
    for (const auto& list : program_lists) {
        // The bound itself is allowed: 50 programs pass and 51 are refused.
        if (const std::size_t count = list_size(file, list.key); count > MAX_PROJECT_PROGRAMS) {
            refuse_count("έχει", count, MAX_PROJECT_PROGRAMS, list.name);
        }
    }
    // No type check is needed yet: a `student` that is not a record counts as 0 entries here and
    // is refused later.
    if (json_has(file, "student")) {
        if (const std::size_t count = list_size(file.find("student").value(), "protocol_entries");
            count > MAX_PROJECT_PROGRAMS) {
            refuse_count("ο υποψήφιος έχει", count, MAX_PROJECT_PROGRAMS, "πρωτόκολλα");
        }
    }
    if (const std::size_t count = list_size(file, "lessons"); count > MAX_PROGRAM_LESSONS) {
        refuse_count("έχει", count, MAX_PROGRAM_LESSONS, "θεωρητικά μαθήματα");
    }
    // The flat list repeats every practice program's rows, so it may hold them all.
    if (const std::size_t count = list_size(file, "practice_lessons");
        count > MAX_PROJECT_PROGRAMS * MAX_PROGRAM_LESSONS) {
        // The bound is 50 × 1000 = 50,000 rows.
        refuse_count("έχει", count, MAX_PROJECT_PROGRAMS * MAX_PROGRAM_LESSONS, "πρακτικά μαθήματα");
    }
    for (const auto& [key, name] : {std::pair{"theory_programs", "το θεωρητικό πρόγραμμα "},
                                    std::pair{"practice_programs", "το πρόγραμμα πρακτικών "}}) {
        // Skips a missing key, an empty list and a value that is not a list, so the loop below
        // walks real lists only. Items that are not records count as 0 lessons.
        if (list_size(file, key) == 0) {
            continue;
        }
        std::size_t position = 0;
        for (const Json& program : file.find(key).value()) {
            // Positions start at 1, because the message shows them to the user.
            ++position;
            if (const std::size_t count = list_size(program, "lessons"); count > MAX_PROGRAM_LESSONS) {
                refuse_count(name + std::to_string(position) + " έχει", count, MAX_PROGRAM_LESSONS, "μαθήματα");
            }
        }
    }
}

// The order matters: the top level must be a record before keys are looked up, the counts come
// before any walk over the items, and the outer lists are proved to be lists of records before the
// lessons inside them are examined.
void check_structure(const Json& file) {
    if (!file.is_object()) {
        throw ProjectFileError("Το αρχείο δεν είναι έγκυρο έργο: το περιεχόμενό του δεν είναι εγγραφή JSON.");
    }
    check_counts(file);
    for (const char* key :
         {"lessons", "theory_programs", "protocol_entries", "practice_programs", "practice_lessons"}) {
        if (!is_record_list(file, key)) {
            refuse_list(key);
        }
    }
    if (json_has(file, "student")) {
        const Json& student = file.find("student").value();
        if (!student.is_object()) {
            throw ProjectFileError("Το αρχείο δεν είναι έγκυρο έργο: το «student» δεν είναι εγγραφή.");
        }
        if (!is_record_list(student, "protocol_entries")) {
            refuse_list("student.protocol_entries");
        }
    }
    // The first loop has already shown that these keys, when present, hold lists of records, so
    // each program can be searched for its lessons directly.
    for (const char* programs : {"theory_programs", "practice_programs"}) {
        if (!json_has(file, programs)) {
            continue;
        }
        for (const Json& program : file.find(programs).value()) {
            if (!is_record_list(program, "lessons")) {
                refuse_list(std::string(programs) + "[].lessons");
            }
        }
    }
}

} // namespace

QByteArray save_project(const QString& path, const Project& project) {
    // Works on a copy, so that setting the version leaves the caller's project unchanged.
    Project written = project;
    written.version = 10;
    QByteArray bytes = json_file_text(written.to_json());
    // An empty text means success; any other text is the reason for the failure and goes into the
    // exception.
    const QString error = write_file_atomically(path, bytes);
    if (!error.isEmpty()) {
        throw ProjectFileError("Δεν ήταν δυνατή η αποθήκευση του έργου στο " +
                               QDir::toNativeSeparators(path).toStdString() + ": " + error.toStdString());
    }
    return bytes;
}

namespace {

// Each listed problem ends in an exception, so `value` is examined only after a read without
// problems. `detail` carries the system's text for an unreadable file and the byte position for a
// JSON error.
Json checked_project(const JsonFileRead& read) {
    switch (read.problem) {
    case JsonFileRead::NONE:
        break;
    case JsonFileRead::UNREADABLE:
        throw ProjectFileError("Δεν ήταν δυνατή η ανάγνωση του αρχείου: " + read.detail.toStdString());
    case JsonFileRead::NOT_A_FILE:
        throw ProjectFileError("Δεν ήταν δυνατή η ανάγνωση του αρχείου: δεν είναι κανονικό αρχείο.");
    case JsonFileRead::TOO_LARGE:
        throw ProjectFileError("Το αρχείο είναι μεγαλύτερο από το όριο των 64 MB για έργα.");
    case JsonFileRead::BYTE_ORDER_MARK:
        throw ProjectFileError("Το αρχείο δεν είναι έγκυρο JSON: αρχίζει με σήμανση BOM.");
    case JsonFileRead::NOT_UTF8:
        throw ProjectFileError("Το αρχείο δεν είναι κείμενο UTF-8.");
    case JsonFileRead::NOT_JSON:
        throw ProjectFileError("Το αρχείο δεν είναι έγκυρο JSON (σφάλμα στο byte " + read.detail.toStdString() + ").");
    case JsonFileRead::TOO_DEEP:
        throw ProjectFileError("Το αρχείο δεν είναι έγκυρο JSON: έχει περισσότερα από 512 επίπεδα εμφώλευσης.");
    }
    check_structure(read.value);
    return read.value;
}

} // namespace

Json read_project_file(const QString& path) {
    return checked_project(read_json_file(path));
}

Json read_project_text(std::string_view bytes) {
    return checked_project(parse_json_file_bytes(bytes));
}

// An earlier read failure is carried into an empty result, so that the switch above words it as it
// would for a path. Otherwise the bytes are parsed and checked like any others.
Json read_project_bytes(const FileBytes& file) {
    if (file.problem != JsonFileRead::NONE) {
        JsonFileRead read;
        read.problem = file.problem;
        read.detail = file.detail;
        return checked_project(read);
    }
    return checked_project(parse_json_file_bytes(file.bytes));
}

Project load_project(const QString& path) {
    return Project::from_json(read_project_file(path));
}

// A non-empty program list wins over the older fields, even when none of its items is a record;
// one new program then keeps the result from being empty. A missing or empty list falls through to
// the older layout.
std::vector<TheoryProgram> opened_theory_programs(const Json& project_file) {
    std::vector<TheoryProgram> programs;
    if (json_has(project_file, "theory_programs") && project_file.find("theory_programs")->is_array()) {
        for (const Json& record : project_file.find("theory_programs").value()) {
            if (record.is_object()) {
                programs.push_back(TheoryProgram::from_json(record));
            }
        }
        if (!project_file.find("theory_programs")->empty()) {
            if (programs.empty()) {
                programs.push_back(TheoryProgram::make());
            }
            return programs;
        }
    }
    // The older fields are gathered into a record shaped like a program, so that the same
    // constructor reads both layouts. Protocol fields come from the student, the rest from the top
    // level; a missing lesson list becomes an empty one.
    const Json student = json_has(project_file, "student") ? project_file.find("student").value() : Json::object();
    Json older = Json::object();
    older["protocol_number"] = json_text(student, "protocol_number");
    older["requested_category"] = json_text(student, "requested_category");
    older["protocol_raw"] = json_text(student, "protocol_raw");
    older["training_category"] = json_text(project_file, "training_category");
    older["default_instructor"] = json_text(project_file, "default_instructor");
    older["same_instructor"] = true;
    older["lessons"] = json_has(project_file, "lessons") ? project_file.find("lessons").value() : Json::array();
    programs.push_back(TheoryProgram::from_json(older));
    return programs;
}

std::vector<std::string> unknown_training_categories(const Json& project_file, const CategoryCatalogue& catalogue) {
    std::vector<std::string> stored;
    // The same test as in opened_theory_programs: an empty list counts as no programs, and the
    // top-level category is checked instead.
    const bool has_programs = json_has(project_file, "theory_programs") &&
                              project_file.find("theory_programs")->is_array() &&
                              !project_file.find("theory_programs")->empty();
    if (has_programs) {
        for (const Json& record : project_file.find("theory_programs").value()) {
            stored.push_back(json_text(record, "training_category"));
        }
    } else {
        stored.push_back(json_text(project_file, "training_category"));
    }
    std::vector<std::string> unknown;
    for (const std::string& name : stored) {
        // The linear search drops repeats and keeps the order of first appearance: X, empty, Y, X
        // gives X, Y when the catalogue holds neither.
        if (!name.empty() && !catalogue.contains(name) &&
            std::find(unknown.begin(), unknown.end(), name) == unknown.end()) {
            unknown.push_back(name);
        }
    }
    return unknown;
}

} // namespace korvel
