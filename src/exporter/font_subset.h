#pragma once

// MuPDF embeds a TrueType file whole (DejaVu Sans is about 700 KB a weight), so each declaration
// embeds a copy cut down to the characters it prints.

#include <cstdint>
#include <set>
#include <string>

namespace korvel {

// The font file reduced to the glyphs of the given code points (plus the missing-glyph box),
// without hinting or layout tables, which a fixed PDF page does not use. Throws
// PdfExportError when the file is not a font HarfBuzz can cut.
std::string subset_font(const std::string& font_file, const std::set<char32_t>& code_points);

} // namespace korvel
