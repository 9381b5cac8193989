// korvel-cli fingerprint PROJECT --type theory|practice: the fingerprint of every declaration the
// project would give, one per program in program order, one line each, as the registry records
// them. Exit status: 0, 1 when the project cannot be read, 2 for wrong arguments.

#include "app/cli_registry.h"
#include "core/project_file.h"
#include "exporter/document_project.h"
#include "storage/fingerprint.h"

#include <optional>

namespace {

using korvel::cli::print_error;
using korvel::cli::print_line;

int fingerprint_command(const std::vector<std::string>& args) {
    std::optional<std::string> path;
    std::optional<std::string> type;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--type" && i + 1 < args.size()) {
            type = args[++i];
        } else if (!path && args[i].rfind("--", 0) != 0) {
            path = args[i];
        } else {
            path.reset();
            break;
        }
    }
    if (!path || !type || (*type != "theory" && *type != "practice")) {
        print_error("Χρήση: korvel-cli fingerprint ΕΡΓΟ --type theory|practice");
        return 2;
    }
    korvel::Project project;
    try {
        project = korvel::load_project(QString::fromStdString(*path));
    } catch (const korvel::ProjectFileError& error) {
        print_error(std::string("Δεν ήταν δυνατό να ανοίξει το έργο: ") + error.what());
        return 1;
    }
    const auto documents =
        *type == "theory" ? korvel::theory_document_projects(project) : korvel::practice_document_projects(project);
    for (const korvel::DocumentProject& document : documents) {
        print_line(korvel::generated_document_fingerprint(document, *type));
    }
    return 0;
}

const korvel::cli::Registration registration("fingerprint", fingerprint_command);

} // namespace
