#pragma once

// The declarations embed fonts installed on the computer rather than shipping their own: Arial or
// Calibri on Windows, Arial on macOS, DejaVu Sans or Liberation Sans elsewhere. Each of them
// covers Greek.

#include <string>
#include <vector>

namespace korvel {

struct SystemFonts {
    std::string regular;
    std::string bold; // the regular file when the family has no bold file
};

struct FontCandidate {
    std::string regular;
    std::string bold;
};

inline constexpr const char* NO_GREEK_FONT_MESSAGE =
    "Δεν βρέθηκε εγκατεστημένη γραμματοσειρά με υποστήριξη Ελληνικών (Arial/Calibri/DejaVu Sans).";

// The pairs tried, in order; the Windows folder comes from WINDIR ("C:\Windows" when unset).
std::vector<FontCandidate> system_font_candidates();

// The first candidate whose regular file exists. Throws PdfExportError with
// NO_GREEK_FONT_MESSAGE when none does.
SystemFonts find_system_fonts(const std::vector<FontCandidate>& candidates);
SystemFonts find_system_fonts();

} // namespace korvel
