#pragma once

// The steps of identity extraction, open to the tests that check them one by one.

#include <QString>

#include <filesystem>
#include <functional>
#include <string>

namespace korvel::helper {

using StatusCallback = std::function<void(const std::string&)>;

namespace detail {

// Canonical decomposition with every non-spacing mark dropped; letter case as it was.
QString without_accents(const QString& text);

// NULs to spaces, separators (white space, colons, semicolons, commas, full stops, hyphens and
// dashes) stripped from both ends, white space runs collapsed to one space.
QString clean_field_value(const QString& value);

// Every page's text in page order, a blank line between pages; empty for anything MuPDF cannot
// read as a PDF (not a PDF, encrypted, damaged).
std::string read_embedded_text(const std::filesystem::path& pdf);

struct RecognisedPages {
    std::string text;   // the page texts joined by blank lines
    std::string tax_id; // of the first page with an ΑΦΜ label followed by digits; empty if misread
};

// Greek recognition of the first `max_pages` page images, stopping after the first page whose own
// text gives a surname. The tax number is read again with Greek and English together when the
// Greek reading of it is not nine digits. A PDF that cannot be opened gives empty text and a
// recognition failure ends the reading with the pages before it. Throws AutomationError when a
// page cannot be rendered or stored for recognition.
RecognisedPages read_with_windows_ocr(const std::filesystem::path& pdf, int max_pages, const StatusCallback& status);

// The text recognised in one page image in `language` ("el", "el+en"); throws platform::OcrError.
std::string recognize_image(const std::filesystem::path& image, const std::string& language);

} // namespace detail

} // namespace korvel::helper
