#include "helper/pdf_identity.h"

namespace korvel::helper {

// Placeholder until the label reading lands: an empty identity, which callers already handle.
CandidateIdentity extract_candidate_identity(const std::filesystem::path&,
                                             const std::function<void(const std::string&)>&) {
    return {};
}

std::string extract_surname_from_text(const std::string&) {
    return {};
}

std::string extract_tax_id_from_text(const std::string&) {
    return {};
}

} // namespace korvel::helper
