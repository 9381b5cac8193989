#pragma once

// The one place the reader talks to MuPDF: a PDF file in, the plain text of its pages out.

#include <string>

namespace korvel::dee_detail {

struct PdfText {
    // TooLarge: the file went past the memory or page-work bounds of mupdf/bounded_context.h.
    enum class Outcome { Text, NoPages, Failed, TooLarge };
    Outcome outcome = Outcome::Failed;
    std::string text;  // pages joined by line feeds, when outcome is Text
    std::string error; // MuPDF's own words, when outcome is Failed
};

// Opens `path` (UTF-8) as a PDF and extracts each page's plain text the way MuPDF's text
// output does (one line per text line, a blank line after each block). Never throws; safe to
// call from several threads at once, each call having its own MuPDF context.
PdfText extract_pdf_text(const std::string& path);

} // namespace korvel::dee_detail
