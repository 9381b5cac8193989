// korvel-cli identity PDF: the candidate's surname and tax number as the helper reads them from a
// certified declaration, one JSON object {"surname", "tax_id", "source"} on stdout. A PDF without
// a readable identity gives empty values and exit status 0, as the helper treats it; wrong
// arguments give exit status 2. Recognition progress goes to stderr.

#include "app/cli_registry.h"
#include "core/records.h"
#include "helper/pdf_identity.h"

namespace {

int identity_command(const std::vector<std::string>& args) {
    if (args.size() != 1 || args[0].empty() || args[0].rfind("--", 0) == 0) {
        korvel::cli::print_error("Χρήση: korvel-cli identity ΑΡΧΕΙΟ.pdf");
        return 2;
    }
    const std::u8string path_text(args[0].begin(), args[0].end());
    const korvel::helper::CandidateIdentity identity = korvel::helper::extract_candidate_identity(
        std::filesystem::path(path_text), [](const std::string& text) { korvel::cli::print_error(text); });
    korvel::Json json = korvel::Json::object();
    json["surname"] = identity.surname;
    json["tax_id"] = identity.tax_id;
    json["source"] = identity.source;
    korvel::cli::print_line(json.dump(2, ' ', false, korvel::Json::error_handler_t::replace));
    return 0;
}

const korvel::cli::Registration registration("identity", identity_command);

} // namespace
