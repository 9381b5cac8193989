// A project file's bytes through everything that opening, checking and declaring does with them:
// the file checks, the record, the theory and practice checks, the assembly the main window
// makes, the fingerprints of every declaration, and saving and reading back. Any input ends in
// a record or in one of the project file's Greek messages; a saved project opens again with the
// same fingerprints (otherwise every declaration would turn "stale" after saving).

#include "core/catalogue.h"
#include "core/json_file.h"
#include "core/practice_rules.h"
#include "core/project_assembly.h"
#include "core/project_file.h"
#include "core/theory_rules.h"
#include "exporter/document_project.h"
#include "storage/fingerprint.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace korvel;

[[noreturn]] void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
    std::abort();
}

bool is_file_message(const std::string& message) {
    for (const char* start : {"Το αρχείο δεν είναι έγκυρο JSON", "Το αρχείο δεν είναι κείμενο UTF-8.",
                              "Το αρχείο δεν είναι έγκυρο έργο: "}) {
        if (message.starts_with(start)) {
            return true;
        }
    }
    return false;
}

std::vector<std::string> fingerprints(const Project& project) {
    std::vector<std::string> prints;
    for (const DocumentProject& document : theory_document_projects(project)) {
        prints.push_back(generated_document_fingerprint(document, THEORY_DOCUMENT));
    }
    for (const DocumentProject& document : practice_document_projects(project)) {
        prints.push_back(generated_document_fingerprint(document, PRACTICE_DOCUMENT));
    }
    return prints;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    Json file;
    try {
        file = read_project_text(bytes);
    } catch (const ProjectFileError& error) {
        if (!is_file_message(error.what())) {
            fail("unexpected message", error.what());
        }
        return 0;
    }
    const Project project = Project::from_json(file);
    (void)validate_project(project);
    (void)validate_practice_project(project, true);
    (void)validate_practice_project(project, false);
    static const CategoryCatalogue catalogue =
        CategoryCatalogue::load_file(QStringLiteral(KORVEL_SOURCE_DIR "/data/categories.json"));
    (void)unknown_training_categories(file, catalogue);

    // What opening installs, assembled again as saving does.
    WindowState state;
    state.theory_programs = opened_theory_programs(file);
    state.candidate = project.student;
    state.practice_programs = project.practice_programs;
    state.practice_lessons = project.practice_lessons;
    state.settings.school = project.school;
    state.generated_documents = project.generated_documents;
    const Project assembled = assemble_project(state);
    const std::vector<std::string> before = fingerprints(assembled);

    const QByteArray saved = json_file_text(assembled.to_json());
    Project reopened;
    try {
        reopened = Project::from_json(read_project_text(std::string_view(saved.constData(), saved.size())));
    } catch (const ProjectFileError& error) {
        fail("a saved project does not open", error.what());
    }
    if (fingerprints(reopened) != before) {
        fail("fingerprints change across save and open", std::string(saved.constData(), saved.size()));
    }
    return 0;
}
