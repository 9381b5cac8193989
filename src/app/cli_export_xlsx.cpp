// export-xlsx PROJECT OUT.xlsx and export-practice-xlsx PROJECT OUT.xlsx: the theory or practice
// workbook of a project file, one sheet per program and the candidate's particulars.
// Exit status: 0 when written, 1 when the workbook could not be written, 2 when the project
// file cannot be read or the arguments are wrong.

#include "app/cli_registry.h"
#include "exporter/workbook_export.h"

#include <QString>

#include <filesystem>

namespace {

using namespace korvel;

int run(const char* name, void (*write)(const std::filesystem::path&, const Project&),
        const std::vector<std::string>& args) {
    if (args.size() != 2) {
        cli::print_error(std::string("Χρήση: korvel-cli ") + name + " ΕΡΓΟ ΕΞΟΔΟΣ.xlsx");
        return cli::EXIT_BAD_INPUT;
    }
    const std::filesystem::path out = cli::output_path_argument(args[1], ".xlsx");
    const Project project = cli::read_project_argument(args[0]);
    try {
        write(out, project);
    } catch (const WorkbookExportError& error) {
        cli::print_error(std::string("Αποτυχία εξαγωγής: ") + error.what());
        return cli::EXIT_FAILED;
    }
    return cli::EXIT_DONE;
}

const cli::Registration theory("export-xlsx", [](const std::vector<std::string>& args) {
    return run("export-xlsx", export_xlsx, args);
});
const cli::Registration practice("export-practice-xlsx", [](const std::vector<std::string>& args) {
    return run("export-practice-xlsx", export_practice_xlsx, args);
});

} // namespace
