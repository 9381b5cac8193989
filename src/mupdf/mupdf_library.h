#pragma once

// MuPDF's shared library (with its fonts and its own libraries for scripts, HTML, JPEG 2000 and
// JBIG2) is the largest thing the programs link, and a start of the lesson book opens no document.
// Where the processor allows it, the programs therefore link small stand-ins for the MuPDF
// functions they call instead (generated from lazy_symbols.txt); the first call of any of them
// loads the library and every later call goes straight to MuPDF. Elsewhere the library is linked
// as usual and load_mupdf_library() does nothing.

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

namespace korvel {

// Loads MuPDF's library if it is not loaded yet. Throws NativeModuleError, with a Greek message
// naming the file, when it is missing or does not match the program. Reading or writing a document
// calls this first, so that a broken installation gets that message instead of ending the program.
void load_mupdf_library();

// MuPDF's own constants are data, and a stand-in can only stand in for functions: these are
// copies, taken from the same definitions.
inline constexpr fz_matrix MUPDF_IDENTITY{1, 0, 0, 1, 0, 0};
pdf_write_options mupdf_default_write_options(); // in the library

} // namespace korvel
