// export-theory PROJECT OUT.pdf and export-practice PROJECT OUT.pdf: the declaration of every
// program of a project file, one file with a section per program.

#include "app/cli_registry.h"
#include "core/project_file.h"
#include "exporter/pdf_export_error.h"
#include "exporter/practice_pdf.h"
#include "exporter/theory_pdf.h"
#include "exporter/utf8_path.h"

#include <QString>

namespace {

using namespace korvel;

Project read_project(const std::string& path) {
    try {
        return load_project(QString::fromStdString(path));
    } catch (const ProjectFileError& error) {
        throw std::runtime_error(std::string("Δεν ήταν δυνατό να ανοίξει το έργο: ") + error.what());
    }
}

template <void (*Export)(const std::filesystem::path&, const Project&)>
int run_export(const char* name, const std::vector<std::string>& args) {
    if (args.size() != 2) {
        cli::print_error(std::string("Χρήση: korvel-cli ") + name + " ΕΡΓΟ ΕΞΟΔΟΣ.pdf");
        return 2;
    }
    const Project project = read_project(args[0]);
    try {
        Export(path_of_utf8(args[1]), project);
    } catch (const PdfExportError& error) {
        // The reason is the system's (or our own Greek refusal); said once, after the action.
        cli::print_error(std::string("Αποτυχία εξαγωγής: ") + error.what());
        return 1;
    }
    return 0;
}

cli::Registration theory("export-theory", [](const std::vector<std::string>& args) {
    return run_export<export_pdf>("export-theory", args);
});
cli::Registration practice("export-practice", [](const std::vector<std::string>& args) {
    return run_export<export_practice_pdf>("export-practice", args);
});

} // namespace
