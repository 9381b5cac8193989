#pragma once

// Reads a candidate's certified training card (the DEE PDF that the government portal issues)
// into the candidate's particulars and protocols. Only the PDF's text is read: its fixed labels
// give the values. Certification and signatures are not checked, and scanned pages are refused.

#include "core/records.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace korvel {

// The reader's one error; what() is a Greek message written for the user and shown unchanged.
class DeeReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A protocol entry as read from the card, with the training category derived from its
// requested category. That last value is never written into a project.
struct DeeProtocolEntry : ProtocolEntry {
    std::string inferred_training_type;

    Json to_json() const;
    bool operator==(const DeeProtocolEntry&) const = default;
};

struct DeeData {
    std::string last_name;
    std::string first_name;
    std::string father_name;
    std::string birth_date;
    std::string identity_document;
    std::string afm;
    std::string driving_licence_number;
    std::string driving_licence_categories;
    std::string issue_date;
    std::string expiry_date;
    std::string created_at;
    std::string protocol_raw;
    std::string protocol_number;
    std::string requested_category;
    std::vector<DeeProtocolEntry> protocol_entries;
    std::string theory_language;
    std::string document_code;
    std::string source_pdf;
    std::string inferred_training_type;

    // The fields in the order above; the entries as a list of records.
    Json to_dict() const;
    bool operator==(const DeeData&) const = default;
};

// Reads the card at `path` (UTF-8; a leading "~" is the home folder). Throws DeeReadError.
DeeData read_dee_pdf(const std::string& path);

// The text stage of read_dee_pdf on its own: `text` is the document's extracted text (UTF-8,
// pages joined by line feeds). `source_pdf` is copied into the record. Throws DeeReadError
// for text without the card's title, without enough fields, or without any text.
DeeData parse_dee_text(const std::string& text, const std::string& source_pdf = {});

// The training-category name for a requested licence category, given the categories already
// held ("B, D", "[B/D]", ...); empty when the category is not one the catalogue trains for.
std::string infer_training_type(const std::string& requested_category, const std::string& held_categories);

} // namespace korvel
