/*
 * Reads a training card from a PDF and turns the result into JSON. A read resolves the given path,
 * makes sure a regular file is there, has its text extracted and passes that text to the parser.
 * Each way to fail before parsing ends in a DeeReadError with a message for the user, and the
 * resolved path goes to both the extractor and the parser.
 */
#include "dee/dee_reader.h"

#include "dee/dee_messages.h"
#include "dee/pdf_text.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace korvel {

namespace fs = std::filesystem;

Json DeeProtocolEntry::to_json() const {
    // The base entry builds its object first and this adds one key, so fields added to the base
    // appear here without a change.
    Json j = ProtocolEntry::to_json();
    j["inferred_training_type"] = inferred_training_type;
    return j;
}

Json DeeData::to_dict() const {
    Json entries = Json::array();
    for (const DeeProtocolEntry& entry : protocol_entries) {
        entries.push_back(entry.to_json());
    }
    return Json{{"last_name", last_name},
                {"first_name", first_name},
                {"father_name", father_name},
                {"birth_date", birth_date},
                {"identity_document", identity_document},
                {"afm", afm},
                {"driving_licence_number", driving_licence_number},
                {"driving_licence_categories", driving_licence_categories},
                {"issue_date", issue_date},
                {"expiry_date", expiry_date},
                {"created_at", created_at},
                {"protocol_raw", protocol_raw},
                {"protocol_number", protocol_number},
                {"requested_category", requested_category},
                {"protocol_entries", entries},
                {"theory_language", theory_language},
                {"document_code", document_code},
                {"source_pdf", source_pdf},
                {"inferred_training_type", inferred_training_type}};
}

namespace {

fs::path path_from_utf8(const std::string& text) {
    return fs::path(std::u8string(text.begin(), text.end()));
}

// The user's home folder: HOME (USERPROFILE on Windows), else the root folder.
fs::path home_folder() {
#ifdef _WIN32
    const wchar_t* home = _wgetenv(L"USERPROFILE");
    return home != nullptr && *home != L'\0' ? fs::path(home) : fs::current_path().root_path();
#else
    const char* home = std::getenv("HOME");
    return home != nullptr && *home != '\0' ? path_from_utf8(home).lexically_normal() : fs::path("/");
#endif
}

std::string utf8_from_path(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// A leading "~" is the user's home folder; the result is absolute with links resolved as far
// as the path exists.
fs::path resolve_path(const std::string& text) {
    fs::path path = path_from_utf8(text);
    // Only a "~" alone or followed by a separator stands for the home folder; "~name" is kept as
    // an ordinary file name.
    const bool tilde = text == "~" || text.starts_with("~/")
#ifdef _WIN32
                       || text.starts_with("~\\")
#endif
        ;
    if (tilde) {
        path = home_folder();
        // "~" and "~/" give the home folder itself. For "~/a.pdf" the text from position 2 is
        // "a.pdf"; if the slash were kept, the appended path would be absolute and replace the
        // home folder.
        if (text.size() > 2) {
            path /= path_from_utf8(text.substr(2));
        }
    }
    // The error code overloads report a file system error here instead of throwing, and each step
    // falls back on the path it already has.
    std::error_code error;
    fs::path absolute = fs::absolute(path, error);
    if (error) {
        absolute = path;
    }
    fs::path resolved = fs::weakly_canonical(absolute, error);
    if (error) {
        return absolute.lexically_normal();
    }
    return resolved;
}

} // namespace

DeeData read_dee_pdf(const std::string& path) {
    using namespace dee_detail;
    const fs::path resolved = resolve_path(path);
    const std::string resolved_text = utf8_from_path(resolved);
    std::error_code error;
    // This overload returns false on an error as well, so a file whose status cannot be read is
    // also reported as not found.
    if (!fs::is_regular_file(resolved, error)) {
        throw DeeReadError(FILE_NOT_FOUND + resolved_text);
    }
    const PdfText pdf = extract_pdf_text(resolved_text);
    switch (pdf.outcome) {
    case PdfText::Outcome::NoPages:
        throw DeeReadError(NO_PAGES);
    case PdfText::Outcome::Failed:
        throw DeeReadError(std::string(CANNOT_OPEN) + DAMAGED);
    case PdfText::Outcome::TooLarge:
        throw DeeReadError(std::string(CANNOT_OPEN) + TOO_LARGE);
    case PdfText::Outcome::Text:
        break;
    }
    return parse_dee_text(pdf.text, resolved_text);
}

} // namespace korvel
