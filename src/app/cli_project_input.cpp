// The project file named on a command line, read for the commands linked into korvel-cli.
#include "app/cli_registry.h"
#include "core/project_file.h"
#include "exporter/output_path.h"
#include "core/utf8_path.h"

#include <QString>

namespace korvel::cli {

Project read_project_argument(const std::string& path) {
    try {
        return load_project(QString::fromStdString(path));
    } catch (const ProjectFileError& error) {
        throw InputError(std::string("Δεν ήταν δυνατό να ανοίξει το έργο: ") + error.what());
    }
}

std::filesystem::path output_path_argument(const std::string& path, std::string_view extension) {
    const std::filesystem::path out = with_default_extension(path_of_utf8(path), extension);
    if (const auto problem = output_path_problem(out)) {
        throw InputError("Μη έγκυρη έξοδος «" + path + "»: " + *problem);
    }
    return out;
}

} // namespace korvel::cli
