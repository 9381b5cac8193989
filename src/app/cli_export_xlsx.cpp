// export-xlsx PROJECT OUT.xlsx and export-practice-xlsx PROJECT OUT.xlsx: the theory or practice
// workbook of a project file, one sheet per program and the candidate's particulars.

#include "app/cli_registry.h"
#include "core/records.h"
#include "exporter/workbook_export.h"

#include <QFile>

#include <filesystem>
#include <stdexcept>

namespace {

using namespace korvel;

std::filesystem::path path_of(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

Project read_project(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("Δεν ήταν δυνατό να ανοίξει το έργο: " + file.errorString().toStdString());
    }
    const QByteArray bytes = file.readAll();
    const Json json = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        throw std::runtime_error("Δεν ήταν δυνατό να ανοίξει το έργο: το αρχείο δεν είναι έγκυρο έργο JSON.");
    }
    return Project::from_json(json);
}

int run(const char* name, void (*write)(const std::filesystem::path&, const Project&),
        const std::vector<std::string>& args) {
    if (args.size() != 2) {
        cli::print_error(std::string("Χρήση: korvel-cli ") + name + " ΕΡΓΟ ΕΞΟΔΟΣ.xlsx");
        return 2;
    }
    const Project project = read_project(args[0]);
    try {
        write(path_of(args[1]), project);
    } catch (const WorkbookExportError& error) {
        cli::print_error(std::string("Αποτυχία εξαγωγής: ") + error.what());
        return 1;
    }
    return 0;
}

const cli::Registration theory("export-xlsx", [](const std::vector<std::string>& args) {
    return run("export-xlsx", export_xlsx, args);
});
const cli::Registration practice("export-practice-xlsx", [](const std::vector<std::string>& args) {
    return run("export-practice-xlsx", export_practice_xlsx, args);
});

} // namespace
