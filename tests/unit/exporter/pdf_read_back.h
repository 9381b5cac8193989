#pragma once

// Reads a written PDF back the way a viewer would: the text lines of each page with their
// positions, the font resource names of each page and the document information.

#include <map>
#include <string>
#include <vector>

namespace korvel::test {

struct TextLine {
    std::string text;
    double x0, y0, x1, y1; // top-left coordinates, as drawn
    double size;           // size of the line's first character
};

struct PageText {
    std::vector<TextLine> lines;
    std::vector<std::string> font_names;

    // The lines containing `needle`.
    std::vector<TextLine> find(const std::string& needle) const;
    bool contains(const std::string& needle) const { return !find(needle).empty(); }
    std::string all() const;
};

struct PdfReadBack {
    std::vector<PageText> pages;
    std::map<std::string, std::string> info; // "Title", "Author", "Subject", "Creator"
};

// Throws std::runtime_error when the file cannot be opened as PDF.
PdfReadBack read_back(const std::string& path);

} // namespace korvel::test
