/*
 * Unpacks an .xlsx package into memory and answers questions about it from the parsed XML, so a
 * test can compare what was written. The XlsxReadBack constructor does the file work: it reads the
 * parts, parses workbook, styles and shared strings, then follows the relationships to each
 * sheet's XML. Sheet objects hold pointers to the string list and style document of the
 * XlsxReadBack that made them, so they are usable only while it lives. Cell queries look the cell
 * up anew and follow its indexes into those shared tables. Missing nodes mostly read as empty or
 * zero, while missing parts and broken XML throw.
 */
#include "xlsx_read_back.h"

#include <sstream>
#include <stdexcept>
#include <zip.h>

namespace korvel::test {

namespace {

std::map<std::string, std::string> read_zip(const std::filesystem::path& path) {
    int error = 0;
    // libzip takes UTF-8 names on every system.
    const std::u8string name = path.u8string();
    const std::string utf8(name.begin(), name.end());
    // ZIP_CHECKCONS adds libzip's stricter consistency checks, so a damaged container fails here
    // instead of giving odd parts later.
    zip_t* archive = zip_open(utf8.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (archive == nullptr) {
        throw std::runtime_error("not a zip file: " + utf8);
    }
    std::map<std::string, std::string> parts;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat);
        zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        std::string bytes(stat.size, '\0');
        const zip_int64_t read = zip_fread(file, bytes.data(), stat.size);
        zip_fclose(file);
        if (read != static_cast<zip_int64_t>(stat.size)) {
            zip_close(archive);
            throw std::runtime_error(std::string("short read of ") + stat.name);
        }
        parts[stat.name] = std::move(bytes);
    }
    zip_close(archive);
    return parts;
}

void load(pugi::xml_document& doc, const std::string& text, const std::string& part) {
    // load_buffer parses a private copy, so the text in parts_ stays as it was read. Empty text
    // counts as a failure too.
    if (!doc.load_buffer(text.data(), text.size())) {
        throw std::runtime_error("not XML: " + part);
    }
}

std::string node_text(const pugi::xml_node& node) {
    std::ostringstream out;
    // Raw format adds no indentation or line breaks, and a null node prints as "".
    node.print(out, "", pugi::format_raw);
    return out.str();
}

// The index-th child of a style list (fonts, fills, borders, cellXfs).
pugi::xml_node nth(const pugi::xml_node& list, int index) {
    // Counts from 0, as the ids in the style part do: index 2 gives the third child. An index past
    // the end gives a null node, whose attributes read as "" or 0.
    int n = 0;
    for (const pugi::xml_node& child : list.children()) {
        if (n++ == index) {
            return child;
        }
    }
    return {};
}

} // namespace

// Colours are compared as exact text. A side that style() left out of the maps makes the answer
// false.
bool ResolvedStyle::thin_border_all(const std::string& colour) const {
    for (const char* side : {"left", "right", "top", "bottom"}) {
        const auto style = border_style.find(side);
        const auto found = border_colour.find(side);
        if (style == border_style.end() || style->second != "thin" || found == border_colour.end() ||
            found->second != colour) {
            return false;
        }
    }
    return true;
}

pugi::xml_node XlsxSheetReadBack::cell_node(const std::string& cell) const {
    return xml.child("worksheet").child("sheetData").find_node([&cell](const pugi::xml_node& node) {
        // The name test matters because rows carry an "r" attribute as well, holding their row
        // number.
        return std::string(node.name()) == "c" && cell == node.attribute("r").value();
    });
}

bool XlsxSheetReadBack::has_cell(const std::string& cell) const {
    return static_cast<bool>(cell_node(cell));
}

std::string XlsxSheetReadBack::text(const std::string& cell) const {
    const pugi::xml_node node = cell_node(cell);
    const std::string type = node.attribute("t").value();
    if (type == "s") {
        // For type "s" the value is a position in the shared strings, not the text itself; at()
        // throws when it lies past the list.
        return strings_->at(node.child("v").text().as_uint());
    }
    if (type == "inlineStr") {
        return node.child("is").child("t").text().get();
    }
    return node.child("v").text().get();
}

// Resolves by two steps of indexes: s="3" picks the fourth xf, and its fontId="1" the second font.
// A missing cell or "s" reads as 0 and so gives the first xf's style; has_cell tells a missing
// cell apart.
ResolvedStyle XlsxSheetReadBack::style(const std::string& cell) const {
    ResolvedStyle out;
    const pugi::xml_node sheet = styles_->child("styleSheet");
    const pugi::xml_node xf = nth(sheet.child("cellXfs"), cell_node(cell).attribute("s").as_int());
    const pugi::xml_node font = nth(sheet.child("fonts"), xf.attribute("fontId").as_int());
    out.bold = static_cast<bool>(font.child("b"));
    out.italic = static_cast<bool>(font.child("i"));
    out.size = font.child("sz").attribute("val").as_double();
    out.font_colour = font.child("color").attribute("rgb").value();
    const pugi::xml_node fill = nth(sheet.child("fills"), xf.attribute("fillId").as_int()).child("patternFill");
    // Other pattern types leave fill empty, even if they name a foreground colour.
    if (std::string(fill.attribute("patternType").value()) == "solid") {
        out.fill = fill.child("fgColor").attribute("rgb").value();
    }
    const pugi::xml_node border = nth(sheet.child("borders"), xf.attribute("borderId").as_int());
    for (const char* side : {"left", "right", "top", "bottom"}) {
        const pugi::xml_node line = border.child(side);
        // Writers may emit an empty side element such as <left/>; without a style it counts as no
        // border.
        if (line.attribute("style")) {
            out.border_style[side] = line.attribute("style").value();
            out.border_colour[side] = line.child("color").attribute("rgb").value();
        }
    }
    const pugi::xml_node alignment = xf.child("alignment");
    out.horizontal = alignment.attribute("horizontal").value();
    out.vertical = alignment.attribute("vertical").value();
    out.wrap = alignment.attribute("wrapText").as_bool();
    return out;
}

std::vector<std::string> XlsxSheetReadBack::merged() const {
    std::vector<std::string> out;
    for (const pugi::xml_node& merge : xml.child("worksheet").child("mergeCells").children("mergeCell")) {
        out.emplace_back(merge.attribute("ref").value());
    }
    return out;
}

double XlsxSheetReadBack::width(char column) const {
    // Columns are numbered from 1 and one entry may span several: 'C' becomes 3, which an entry
    // with min 2 and max 4 covers. Takes a single capital letter.
    const int index = column - 'A' + 1;
    for (const pugi::xml_node& col : xml.child("worksheet").child("cols").children("col")) {
        if (col.attribute("min").as_int() <= index && index <= col.attribute("max").as_int()) {
            return col.attribute("width").as_double();
        }
    }
    return 0;
}

std::string XlsxSheetReadBack::style_definition(int index) const {
    const pugi::xml_node sheet = styles_->child("styleSheet");
    pugi::xml_document copy;
    // Works on a copy because the ids are removed below, while styles_ is shared by all sheets.
    pugi::xml_node xf = copy.append_copy(nth(sheet.child("cellXfs"), index));
    const std::string font = node_text(nth(sheet.child("fonts"), xf.attribute("fontId").as_int()));
    const std::string fill = node_text(nth(sheet.child("fills"), xf.attribute("fillId").as_int()));
    const std::string border = node_text(nth(sheet.child("borders"), xf.attribute("borderId").as_int()));
    // The ids are positions that may differ between workbooks with the same look, so the elements
    // they point to are appended instead. They must be read before this.
    xf.remove_attribute("fontId");
    xf.remove_attribute("fillId");
    xf.remove_attribute("borderId");
    return node_text(xf) + font + fill + border;
}

std::string XlsxSheetReadBack::canonical() const {
    pugi::xml_document copy;
    // Edits go to a copy; text() keeps reading the untouched original by cell reference.
    copy.reset(xml);
    pugi::xml_node worksheet = copy.child("worksheet");
    for (pugi::xml_node view : worksheet.child("sheetViews").children("sheetView")) {
        view.remove_attribute("tabSelected");
    }
    for (pugi::xml_node row : worksheet.child("sheetData").children("row")) {
        for (pugi::xml_node cell : row.children("c")) {
            const std::string value = text(cell.attribute("r").value());
            // Must come before "s" is removed below. A cell with s="3" and one with s="5" in
            // another workbook come out alike if both lead to the same definition.
            const std::string style = style_definition(cell.attribute("s").as_int());
            cell.remove_attribute("t");
            cell.remove_attribute("s");
            cell.remove_child("v");
            cell.append_attribute("text") = value.c_str();
            cell.append_attribute("style") = style.c_str();
        }
    }
    return node_text(worksheet);
}

// The workbook, styles and relationships parts are required, and at() throws without them.
XlsxReadBack::XlsxReadBack(const std::filesystem::path& path) : parts_(read_zip(path)) {
    load(workbook_, parts_.at("xl/workbook.xml"), "workbook");
    load(styles_, parts_.at("xl/styles.xml"), "styles");
    // A workbook without shared strings may lack this part; the list then stays empty.
    if (const auto shared = parts_.find("xl/sharedStrings.xml"); shared != parts_.end()) {
        pugi::xml_document strings;
        load(strings, shared->second, "shared strings");
        for (const pugi::xml_node& item : strings.child("sst").children("si")) {
            std::string text;
            // Rich text splits a string into runs, so "Total " and "km" are joined to "Total km".
            for (const pugi::xpath_node& run : item.select_nodes(".//t")) {
                text += run.node().text().get();
            }
            // Empty strings are kept as well, since cells refer to entries by position.
            strings_.push_back(text);
        }
    }
    pugi::xml_document rels;
    load(rels, parts_.at("xl/_rels/workbook.xml.rels"), "relationships");
    for (const pugi::xml_node& entry : workbook_.child("workbook").child("sheets").children("sheet")) {
        const std::string id = entry.attribute("r:id").value();
        // The sheet entry names only a relationship id; its target, such as
        // "worksheets/sheet1.xml", is taken relative to "xl/".
        const pugi::xml_node rel = rels.child("Relationships").find_child_by_attribute("Id", id.c_str());
        auto sheet = std::make_unique<XlsxSheetReadBack>();
        sheet->name = entry.attribute("name").value();
        load(sheet->xml, parts_.at("xl/" + std::string(rel.attribute("Target").value())), sheet->name);
        // These point into this object's members, so it must stay in place while its sheets are
        // used.
        sheet->strings_ = &strings_;
        sheet->styles_ = &styles_;
        sheets_.push_back(std::move(sheet));
    }
}

std::vector<std::string> XlsxReadBack::sheet_names() const {
    std::vector<std::string> names;
    for (const auto& sheet : sheets_) {
        names.push_back(sheet->name);
    }
    return names;
}

// The reference stays owned by this object. Names must match exactly, and an unknown one throws.
const XlsxSheetReadBack& XlsxReadBack::sheet(const std::string& name) const {
    for (const auto& sheet : sheets_) {
        if (sheet->name == name) {
            return *sheet;
        }
    }
    throw std::runtime_error("no sheet " + name);
}

std::vector<XlsxReadBack::DefinedName> XlsxReadBack::defined_names() const {
    std::vector<DefinedName> names;
    for (const pugi::xml_node& name : workbook_.child("workbook").child("definedNames").children("definedName")) {
        // The sheet index is kept as text so that "0", the first sheet, differs from "" for a
        // global name.
        names.push_back({name.attribute("name").value(), name.attribute("localSheetId").value(), name.text().get()});
    }
    return names;
}

} // namespace korvel::test
