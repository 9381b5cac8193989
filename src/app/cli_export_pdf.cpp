// export-theory PROJECT OUT.pdf and export-practice PROJECT OUT.pdf: the declaration of every
// program of a project file, one file with a section per program (for practice, per program with
// a lesson held).
// Exit status: 0 when written, 1 when the declaration could not be written, 2 when the project
// file cannot be read or the arguments are wrong.

#include "app/cli_registry.h"
#include "exporter/pdf_export_error.h"
#include "exporter/practice_declarations.h"
#include "exporter/practice_pdf.h"
#include "exporter/theory_pdf.h"

#include <QString>

namespace {

using namespace korvel;

struct NoPracticeDeclaration {};

template <void (*Export)(const std::filesystem::path&, const Project&)>
int run_export(const char* name, const std::vector<std::string>& args) {
    if (args.size() != 2) {
        cli::print_error(std::string("Χρήση: korvel-cli ") + name + " ΕΡΓΟ ΕΞΟΔΟΣ.pdf");
        return cli::EXIT_BAD_INPUT;
    }
    const std::filesystem::path out = cli::output_path_argument(args[1], ".pdf");
    const Project project = cli::read_project_argument(args[0]);
    try {
        Export(out, project);
    } catch (const PdfExportError& error) {
        // The reason is the system's (or our own Greek refusal); said once, after the action.
        cli::print_error(std::string("Αποτυχία εξαγωγής: ") + error.what());
        return cli::EXIT_FAILED;
    }
    return cli::EXIT_DONE;
}

cli::Registration theory("export-theory", [](const std::vector<std::string>& args) {
    return run_export<export_pdf>("export-theory", args);
});
// Only the programs with a lesson held get a section, as in the practice window; the others are
// named on stderr once the file is written, and with none nothing is written.
void export_declared_practice(const std::filesystem::path& path, const Project& project) {
    const PracticeDeclarations declarations = practice_declarations(project);
    if (declarations.declared.empty()) {
        throw NoPracticeDeclaration();
    }
    export_practice_pdf(path, project_with_declared_practice(project, declarations));
    if (const std::string left_out = left_out_practice_message(declarations.left_out); !left_out.empty()) {
        cli::print_error(left_out);
    }
}

cli::Registration practice("export-practice", [](const std::vector<std::string>& args) {
    try {
        return run_export<export_declared_practice>("export-practice", args);
    } catch (const NoPracticeDeclaration&) {
        cli::print_error(no_practice_declaration_message());
        return cli::EXIT_FAILED;
    }
});

} // namespace
