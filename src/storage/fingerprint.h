#pragma once

// The fingerprint of the project data a declaration depends on: SHA-256 (64 upper-case
// hexadecimal digits) of the canonical JSON of a payload made of the candidate record (less
// `source_pdf`), the ten school fields and the theory or the practice programs. It changes
// with any change of those values and with nothing else: not with the project file's place,
// the stored source copy or the registry.

#include "core/records.h"

#include <string>
#include <string_view>

namespace korvel {

// The payload, for "theory" (version 1) or "practice" (version 2). Throws StorageError
// "Μη έγκυρο είδος παραγόμενου εγγράφου." for any other type.
Json fingerprint_payload(const Json& project, std::string_view document_type);

// For a project narrowed to one program (a DocumentProject), or any project record.
std::string generated_document_fingerprint(const Project& project, std::string_view document_type);
std::string generated_document_fingerprint(const Json& project, std::string_view document_type);

} // namespace korvel
