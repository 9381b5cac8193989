#pragma once

// What the lesson book hands to a helper window with a declaration: the PDF, its kind, the edition
// and the candidate's particulars that pre-fill the run.

#include "core/records.h"

#include <string>

namespace korvel::helper {

struct ConnectedJob {
    int version = 2;
    std::string target;        // "basic" or "pro"
    std::string action;        // "certify" (basic) or "certify_upload" (pro)
    std::string document_type; // "theory" or "practice"
    std::string pdf_path;      // absolute
    std::string sha256;        // 64 upper-case hexadecimal digits
    std::string surname;
    std::string first_name;
    std::string tax_id;
    std::string protocol_number;
    std::string requested_category;
    std::string document_key;

    // Keys in the order above. A missing key or a value of another type reads as its default, so a
    // job written by hand with a few keys is still usable.
    Json to_json() const;
    static ConnectedJob from_json(const Json& json);
};

} // namespace korvel::helper
