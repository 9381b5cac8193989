#include "app/cli_registry.h"
#include "dee/dee_reader.h"

// read-dee FILE: the card's particulars and protocols as two-space indented JSON on stdout,
// or the reader's Greek message on stderr with exit status 2.

namespace {

korvel::cli::Registration reg("read-dee", [](const std::vector<std::string>& args) {
    if (args.size() != 1) {
        korvel::cli::print_error("Χρήση: korvel-cli read-dee ΑΡΧΕΙΟ.pdf");
        return 2;
    }
    try {
        const korvel::DeeData data = korvel::read_dee_pdf(args[0]);
        korvel::cli::print_line(data.to_dict().dump(2, ' ', false, korvel::Json::error_handler_t::replace));
        return 0;
    } catch (const korvel::DeeReadError& error) {
        korvel::cli::print_error(error.what());
        return 2;
    }
});

} // namespace
