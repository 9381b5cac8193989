#pragma once

// The one place that talks to MuPDF when declarations are written. A PdfCanvas collects landscape
// A4 pages of rectangles, lines and fitted text boxes in top-left coordinates, and at save time
// embeds the two fonts, cut down to the characters used, as Type0/Identity-H fonts with a
// ToUnicode map (so the Greek text extracts back) under the resource names "GreekRegular" and
// "GreekBold" on every page.

#include "exporter/system_fonts.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel {

inline constexpr double PAGE_WIDTH = 842;
inline constexpr double PAGE_HEIGHT = 595;
inline constexpr std::string_view REGULAR_FONT = "GreekRegular";
inline constexpr std::string_view BOLD_FONT = "GreekBold";
// Smallest size the fitted text box shrinks to, and its step.
inline constexpr double MIN_TEXT_SIZE = 5.5;
inline constexpr double TEXT_SIZE_STEP = 0.5;
inline constexpr double LINE_HEIGHT_FACTOR = 1.12;

struct Rgb {
    double r = 0;
    double g = 0;
    double b = 0;
};

// Left, top, right, bottom in points from the page's top-left corner.
struct PdfRect {
    double x0 = 0;
    double y0 = 0;
    double x1 = 0;
    double y1 = 0;
    double width() const { return x1 - x0; }
    double height() const { return y1 - y0; }
};

enum class TextAlign { Left, Centre };

struct DocumentInformation {
    std::string title;
    std::string author;
    std::string subject;
    std::string creator;
};

class PdfCanvas {
public:
    // Loads both font files for measuring; throws PdfExportError when one cannot be read.
    explicit PdfCanvas(const SystemFonts& fonts);
    ~PdfCanvas();
    PdfCanvas(const PdfCanvas&) = delete;
    PdfCanvas& operator=(const PdfCanvas&) = delete;

    // Adds a page of PAGE_WIDTH × PAGE_HEIGHT and makes it the one drawn on.
    void add_page();
    int page_count() const;
    // Makes an earlier page the one drawn on (the footers are written once the count is known).
    void select_page(int index);

    // Either colour may be absent: an unfilled box, or a fill without border.
    void rect(const PdfRect& rect, std::optional<Rgb> stroke, std::optional<Rgb> fill, double line_width);
    void line(double x0, double y0, double x1, double y1, Rgb colour, double line_width);

    // Lays the cleaned text into the rectangle: wrapped at blanks (a word wider than the box is
    // broken between letters), explicit line breaks kept, lines LINE_HEIGHT_FACTOR × size apart,
    // left or centred. When the lines are taller than the rectangle, the size is lowered by
    // TEXT_SIZE_STEP while it stays at least MIN_TEXT_SIZE; when no size fits, nothing is drawn.
    // The font is "GreekBold" when `bold`, else `font_name`. Returns whether the text was drawn.
    bool draw_textbox(const PdfRect& rect, std::string_view text, std::string_view font_name, double size,
                      Rgb colour = {}, TextAlign align = TextAlign::Left, bool bold = false);

    // Width of one line of text in points.
    double text_width(std::string_view text, double size, bool bold = false) const;
    // Breaks text into lines no wider than `width` with the regular (measuring) font, at blanks
    // only; a word wider than the width keeps a line of its own. Empty text gives one empty line.
    std::vector<std::string> wrap_text(std::string_view text, double width, double size) const;

    void set_information(const DocumentInformation& information);

    // Writes the document to a ".tmp" file beside `path` with garbage collection and deflate
    // compression, then moves it over `path`; nothing is left behind on failure. The output
    // folder must exist. Throws PdfExportError with the system's message.
    void save(const std::filesystem::path& path);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace korvel
