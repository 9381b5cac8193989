// The project file named on a command line, read for the commands linked into korvel-cli.
#include "app/cli_registry.h"
#include "core/project_file.h"

#include <QString>

namespace korvel::cli {

Project read_project_argument(const std::string& path) {
    try {
        return load_project(QString::fromStdString(path));
    } catch (const ProjectFileError& error) {
        throw InputError(std::string("Δεν ήταν δυνατό να ανοίξει το έργο: ") + error.what());
    }
}

} // namespace korvel::cli
