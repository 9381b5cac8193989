/*
 * Picks the regular and bold font files for a PDF by trying fixed pairs of paths in order. The
 * list holds the same pairs on every platform, since the paths of another system simply fail the
 * file test. A search that runs out of candidates ends in an exception.
 */
#include "exporter/system_fonts.h"

#include "exporter/pdf_export_error.h"
#include "core/utf8_path.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace korvel {

namespace {

// The error_code overload makes a path that can't be examined count as no file instead of
// throwing.
bool is_file(const std::string& path) {
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(path_of_utf8(path), error);
}

std::string in_folder(const std::filesystem::path& folder, const char* name) {
    return utf8_of(folder / name);
}

} // namespace

std::vector<FontCandidate> system_font_candidates() {
    const char* windir = std::getenv("WINDIR");
    const std::filesystem::path fonts = path_of_utf8(windir && *windir ? windir : "C:\\Windows") / "Fonts";
    return {
        {in_folder(fonts, "arial.ttf"), in_folder(fonts, "arialbd.ttf")},
        {in_folder(fonts, "calibri.ttf"), in_folder(fonts, "calibrib.ttf")},
        {"/System/Library/Fonts/Supplemental/Arial.ttf", "/System/Library/Fonts/Supplemental/Arial Bold.ttf"},
        {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"},
        {"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
         "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf"},
    };
}

SystemFonts find_system_fonts(const std::vector<FontCandidate>& candidates) {
    for (const FontCandidate& candidate : candidates) {
        // The regular file alone decides: a pair with only its bold file is passed over, and one
        // with only its regular file uses it for both.
        if (is_file(candidate.regular)) {
            return {candidate.regular, is_file(candidate.bold) ? candidate.bold : candidate.regular};
        }
    }
    throw PdfExportError(NO_GREEK_FONT_MESSAGE);
}

SystemFonts find_system_fonts() {
    return find_system_fonts(system_font_candidates());
}

} // namespace korvel
