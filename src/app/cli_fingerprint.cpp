// korvel-cli fingerprint PROJECT --type theory|practice: the fingerprint of every declaration the
// project would give, one per program in program order, one line each, as the registry records
// them. Exit status: 0, or 2 when the project cannot be read or the arguments are wrong.

#include "app/cli_registry.h"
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
        return korvel::cli::EXIT_BAD_INPUT;
    }
    const korvel::Project project = korvel::cli::read_project_argument(*path);
    const auto documents =
        *type == "theory" ? korvel::theory_document_projects(project) : korvel::practice_document_projects(project);
    for (const korvel::DocumentProject& document : documents) {
        print_line(korvel::generated_document_fingerprint(document, *type));
    }
    return korvel::cli::EXIT_DONE;
}

const korvel::cli::Registration registration("fingerprint", fingerprint_command);

} // namespace
