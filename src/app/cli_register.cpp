// korvel-cli register FOLDER [--json]: every project file under the folder, one line each (JSON
// lines with --json), from the register's index in the data folder, which is brought up to date
// first. A file that cannot be read is listed with its reason, and so is a subfolder that cannot
// be entered or an entry named like a project file that is no file (a dangling link, a FIFO, a
// device): "PATH	Δεν διαβάστηκε: REASON" (JSON: path, folder, error). An index that cannot be
// kept is said once on stderr and the files are listed from themselves. Exit status: 0 when
// listed, 2 when the folder cannot be listed or the command line is wrong.

#include "app/cli_register_scan.h"
#include "app/cli_registry.h"
#include "core/numbers.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <cmath>
#include <optional>

namespace {

using korvel::Json;
using korvel::RegisterFile;
using korvel::cli::print_error;
using korvel::cli::print_line;

std::string modified_text(const RegisterFile& file) {
    return QDateTime::fromMSecsSinceEpoch(file.modified_ns / 1000000)
        .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))
        .toStdString();
}

std::string folder_of(const RegisterFile& file) {
    return QDir::toNativeSeparators(QFileInfo(QString::fromStdString(file.path)).absolutePath()).toStdString();
}

Json json_line(const RegisterFile& file) {
    Json line = Json::object();
    line["path"] = file.path;
    line["folder"] = folder_of(file);
    if (!file.unreadable_entry) {
        line["modified"] = modified_text(file);
    }
    if (!file.error.empty()) {
        line["error"] = file.error;
        return line;
    }
    const korvel::RegisterSummary& s = file.summary;
    line["last_name"] = s.last_name;
    line["first_name"] = s.first_name;
    line["protocols"] = Json::array();
    for (const korvel::RegisterProtocol& p : s.protocols) {
        line["protocols"].push_back(
            {{"protocol_number", p.protocol_number}, {"requested_category", p.requested_category}});
    }
    line["theory_dated"] = s.theory_dated;
    line["theory_required"] = s.theory_required;
    line["last_theory_date"] = s.last_theory_date;
    line["practice_hours"] = std::round(s.practice_hours * 100) / 100;
    line["declarations"] = Json::array();
    for (const korvel::RegisterDeclaration& d : s.declarations) {
        line["declarations"].push_back({{"type", d.document_type}, {"category", d.category}, {"state", d.state}});
    }
    return line;
}

std::string text_line(const RegisterFile& file) {
    if (!file.error.empty()) {
        return file.path + "\tΔεν διαβάστηκε: " + file.error;
    }
    const korvel::RegisterSummary& s = file.summary;
    return file.path + "\t" + s.last_name + "\t" + s.first_name + "\t" + s.protocols_text() + "\t" +
           std::to_string(s.theory_dated) + "/" + std::to_string(s.theory_required) + "\t" + s.last_theory_date + "\t" +
           korvel::fixed_decimals(s.practice_hours, 2) + "\t" + s.declarations_text() + "\t" + modified_text(file);
}

int register_command(const std::vector<std::string>& args) {
    std::optional<std::string> folder;
    bool json = false;
    bool wrong = false;
    for (const std::string& arg : args) {
        if (arg == "--json") {
            json = true;
        } else if (!folder && arg.rfind("--", 0) != 0) {
            folder = arg;
        } else {
            wrong = true;
        }
    }
    if (!folder || wrong) {
        print_error("Χρήση: korvel-cli register ΦΑΚΕΛΟΣ [--json]");
        return korvel::cli::EXIT_BAD_INPUT;
    }
    const korvel::RegisterRefresh refresh = korvel::cli::refresh_register_folder(*folder);
    for (const RegisterFile& file : refresh.files) {
        print_line(json ? json_line(file).dump(-1, ' ', false, Json::error_handler_t::replace) : text_line(file));
    }
    return korvel::cli::EXIT_DONE;
}

const korvel::cli::Registration registration("register", register_command);

} // namespace
