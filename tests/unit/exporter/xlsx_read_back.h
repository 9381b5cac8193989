#pragma once

// Reads a written workbook back from its zip container: sheet names, cell texts through the
// shared strings, each cell's resolved style, merged areas, column widths and the sheet's own
// XML for panes, filters and print settings.

#include <filesystem>
#include <map>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <vector>

namespace korvel::test {

struct ResolvedStyle {
    bool bold = false;
    bool italic = false;
    double size = 0;
    std::string font_colour;                          // "FFFFFFFF" or "" when none is given
    std::string fill;                                 // fgColor of a solid fill, "" when none
    std::map<std::string, std::string> border_style;  // "left" -> "thin", absent sides missing
    std::map<std::string, std::string> border_colour; // "left" -> "FF9E9E9E"
    std::string horizontal;
    std::string vertical;
    bool wrap = false;

    bool thin_border_all(const std::string& colour) const;
};

class XlsxSheetReadBack {
public:
    std::string name;
    pugi::xml_document xml;

    // The cell's text ("" for a blank or missing cell).
    std::string text(const std::string& cell) const;
    bool has_cell(const std::string& cell) const;
    ResolvedStyle style(const std::string& cell) const;
    std::vector<std::string> merged() const;
    // Width of a column by letter, 0 when none is set.
    double width(char column) const;
    // The sheet's XML with every cell's value replaced by its text and its style number by the
    // style's own definition, and the tab selection left out: equal for equal sheets of
    // different workbooks.
    std::string canonical() const;

private:
    friend class XlsxReadBack;
    const std::vector<std::string>* strings_ = nullptr;
    const pugi::xml_document* styles_ = nullptr;
    pugi::xml_node cell_node(const std::string& cell) const;
    std::string style_definition(int index) const;
};

class XlsxReadBack {
public:
    explicit XlsxReadBack(const std::filesystem::path& path);

    std::vector<std::string> sheet_names() const;
    const XlsxSheetReadBack& sheet(const std::string& name) const;
    // Defined names of the workbook: name, local sheet index ("" when global), text.
    struct DefinedName {
        std::string name;
        std::string local_sheet;
        std::string text;
    };
    std::vector<DefinedName> defined_names() const;
    // Every part of the package as text, for checks over the whole file (no formulas).
    const std::map<std::string, std::string>& parts() const { return parts_; }

private:
    std::map<std::string, std::string> parts_;
    std::vector<std::string> strings_;
    pugi::xml_document workbook_;
    pugi::xml_document styles_;
    std::vector<std::unique_ptr<XlsxSheetReadBack>> sheets_;
};

} // namespace korvel::test
