// korvel-cli validate PROJECT [--practice]: the theory check (or, with --practice, the practice
// check with complete rows required) of a project file as it stands, one message a line.
// Exit status: 0 when it passes, 1 with messages, 2 when the file cannot be read.

#include "app/cli_registry.h"
#include "core/practice_rules.h"
#include "core/records.h"
#include "core/theory_rules.h"

#include <optional>

namespace {

using korvel::cli::print_error;
using korvel::cli::print_line;

int validate_command(const std::vector<std::string>& args) {
    std::optional<std::string> path;
    bool practice = false;
    for (const std::string& arg : args) {
        if (arg == "--practice") {
            practice = true;
        } else if (!path && arg.rfind("--", 0) != 0) {
            path = arg;
        } else {
            path.reset();
            break;
        }
    }
    if (!path) {
        print_error("Χρήση: korvel-cli validate ΕΡΓΟ [--practice]");
        return korvel::cli::EXIT_BAD_INPUT;
    }
    const korvel::Project project = korvel::cli::read_project_argument(*path);
    const std::vector<std::string> messages =
        practice ? korvel::validate_practice_project(project, true) : korvel::validate_project(project);
    for (const std::string& message : messages) {
        print_line(message);
    }
    return messages.empty() ? korvel::cli::EXIT_DONE : korvel::cli::EXIT_FAILED;
}

const korvel::cli::Registration registration("validate", validate_command);

} // namespace
