#pragma once

// What the theory and the practice declarations share: the page's colours and geometry, the
// school-and-candidate header, the table header band, the lesson rows, the signature and stamp
// column, the footer, and writing the file.

#include "exporter/document_project.h"
#include "exporter/pdf_canvas.h"

#include <QDateTime>

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

namespace korvel::declaration {

constexpr Rgb DARK{23 / 255.0, 54 / 255.0, 93 / 255.0};
constexpr Rgb GRAY{84 / 255.0, 99 / 255.0, 115 / 255.0};
constexpr Rgb PALE{240 / 255.0, 245 / 255.0, 250 / 255.0};
constexpr Rgb ROW_BAND{0.965, 0.975, 0.987};
constexpr Rgb ROW_BORDER{0.62, 0.67, 0.72};
constexpr Rgb ROW_TEXT{0.05, 0.08, 0.12};
constexpr Rgb SUMMARY_TEXT{0.08, 0.11, 0.16};
constexpr Rgb FOOTER_TEXT{0.35, 0.40, 0.46};
constexpr Rgb BLACK{0, 0, 0};
constexpr Rgb WHITE{1, 1, 1};

constexpr double MARGIN = 24;
constexpr double HEADER_BOTTOM = 119; // where the table header starts
constexpr double TABLE_HEADER_HEIGHT = 32;
constexpr double ROW_LIMIT = PAGE_HEIGHT - 142; // 453: the lowest row ends here at the most
// The summary box and the stamp column share their top and bottom.
constexpr double BOX_TOP = PAGE_HEIGHT - 126;   // 469
constexpr double BOX_BOTTOM = PAGE_HEIGHT - 26; // 569
constexpr double STAMP_WIDTH = 360;
constexpr double SUMMARY_RIGHT = PAGE_WIDTH - MARGIN - STAMP_WIDTH - 14; // 444

struct Column {
    double left;
    double width;
    TextAlign align;
};
using Columns = std::array<Column, 7>;
using RowValues = std::array<std::string, 7>;

// The school's name, licences and contacts, centred, over a rule at y = 65; returns 65.
double draw_school_header(PdfCanvas& canvas, const SchoolFields& school);

// Title and protocol caption are what tell the two declarations' headers apart. Returns 119.
double draw_header(PdfCanvas& canvas, const Project& project, std::string_view title,
                   std::string_view protocol_caption);

// Dark band of captions; returns y + height.
double draw_header_band(PdfCanvas& canvas, double y, const std::array<TableColumn, 7>& headers, const Columns& columns,
                        double caption_size, double height = TABLE_HEADER_HEIGHT);

// Height of a row: the most lines any value wraps to, as `line_step` × lines + 8, kept
// between `minimum` and `maximum`.
double row_height(const PdfCanvas& canvas, const RowValues& values, const Columns& columns, double text_size,
                  double line_step, double minimum, double maximum);

// A row of bordered cells, banded on even indexes; returns y + height.
double draw_row(PdfCanvas& canvas, double y, const RowValues& values, const Columns& columns, double height, int index,
                double text_size);

// Signature title, signer and stamp box of the right-hand column.
void draw_signature_stamp(PdfCanvas& canvas, const Project& project, std::string_view document_type);

// "Δημιουργήθηκε τοπικά: 01/02/2025 09:05    |    Σελίδα 1 από 3" on every page.
void draw_footers(PdfCanvas& canvas, const QDateTime& now);

// The output path, with ".pdf" added when its name has no extension. Throws PdfExportError for a
// path that names no file (empty, a folder).
std::filesystem::path pdf_output_path(const std::filesystem::path& path);

// Creates the folder and its parents and saves; the system's message on failure.
void save_declaration(PdfCanvas& canvas, const std::filesystem::path& path);

} // namespace korvel::declaration
