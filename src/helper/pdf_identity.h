#pragma once

// The candidate's surname and tax number read from a certified declaration, by its printed labels:
// from the embedded text first, else by Greek text recognition of the page images. The result only
// pre-fills a question the user confirms, so an empty identity is normal, not an error.

#include <filesystem>
#include <functional>
#include <string>

namespace korvel::helper {

struct CandidateIdentity {
    const std::string surname;         // accents removed, letter case as printed
    const std::string tax_id;          // exactly nine digits, or empty
    const std::string source = "none"; // "pdf_text", "windows_ocr" or "none"
};

// Never fails for an unreadable or text-less PDF (empty identity); a failure to render or store a
// page image for recognition reaches the caller.
CandidateIdentity extract_candidate_identity(const std::filesystem::path& pdf,
                                             const std::function<void(const std::string&)>& status = {});

std::string extract_surname_from_text(const std::string& text);
std::string extract_tax_id_from_text(const std::string& text);

} // namespace korvel::helper
