#pragma once

// A thin layer over libxlsxwriter for the workbooks: every call that can fail is checked and
// turned into a WorkbookExportError, formats are built once per workbook from plain style
// records, and the file appears at its path only once it is complete.

#include "exporter/workbook_export_error.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace korvel {
class TemporaryFile;
}

namespace korvel {

class XlsxWorkbook;

enum class HAlign : std::uint8_t { General, Left, Centre };
enum class VAlign : std::uint8_t { Bottom, Top, Centre };

// The look of a cell; every member left at its default keeps the workbook's default.
struct CellStyle {
    bool bold = false;
    bool italic = false;
    double font_size = 0;            // 0: the default size
    std::uint32_t font_colour = 0;   // RGB; 0: automatic
    std::uint32_t fill = 0;          // RGB of a solid fill; 0: none
    std::uint32_t border_colour = 0; // RGB of thin lines on all four sides; 0: none
    HAlign horizontal = HAlign::General;
    VAlign vertical = VAlign::Bottom;
    bool wrap = false;

    auto key() const {
        return std::tuple(bold, italic, font_size, font_colour, fill, border_colour, horizontal, vertical, wrap);
    }
};

// Cells are named as a spreadsheet names them: a column letter and a row number from 1, so
// that the sheet writers read like the layouts they produce.
class XlsxSheet {
public:
    XlsxSheet(lxw_worksheet* sheet, std::string name, XlsxWorkbook& book)
        : sheet_(sheet), name_(std::move(name)), book_(&book) {}

    const std::string& name() const { return name_; }

    // Empty text with a style gives a styled blank cell; empty text without one writes nothing.
    void write(char col, int row, std::string_view text, const CellStyle* style = nullptr);
    void merge(char first_col, int first_row, char last_col, int last_row, std::string_view text,
               const CellStyle* style = nullptr);
    // Width as the file stores it, in characters of the default font.
    void column_width(char col, double width);
    // The rows above `row` stay in view.
    void freeze_above(int row);
    void autofilter(char first_col, int first_row, char last_col, int last_row);
    void repeat_rows(int first_row, int last_row);
    // Landscape, fitted to one page wide with no limit on the number of pages down.
    void print_landscape_one_page_wide();

private:
    void check(int error, std::string_view what) const;

    lxw_worksheet* sheet_;
    std::string name_;
    XlsxWorkbook* book_;
};

class XlsxWorkbook {
public:
    // Creates the folder of the target when missing. Nothing appears at the target until save().
    explicit XlsxWorkbook(std::filesystem::path target);
    ~XlsxWorkbook();
    XlsxWorkbook(const XlsxWorkbook&) = delete;
    XlsxWorkbook& operator=(const XlsxWorkbook&) = delete;

    // The name must already be valid and unused (see unique_sheet_name).
    XlsxSheet add_sheet(const std::string& name);
    lxw_format* format(const CellStyle* style);

    // Writes the whole file beside the target and moves it over the target in one step.
    void save();

private:
    std::shared_ptr<void> quiet_library_; // libxlsxwriter's English reports stay off stderr while it lives
    std::filesystem::path target_;
    std::unique_ptr<TemporaryFile> temporary_; // the file being written, beside the target
    lxw_workbook* workbook_ = nullptr;
    std::map<decltype(CellStyle{}.key()), lxw_format*> formats_;
};

// Excel's limit on the length of a sheet name, in characters.
inline constexpr int SHEET_NAME_LIMIT = 31;

// The name cut to the limit; a name already among `used` (compared as Excel does, ignoring
// case) gets " 2", " 3" and so on instead, its base cut to leave room. Characters that Excel
// refuses in sheet names become "_".
std::string unique_sheet_name(std::string_view name, const std::vector<std::string>& used);

// The names of one workbook's sheets as they are handed out: take() gives what unique_sheet_name
// gives for the names taken so far, in time that does not grow with their number.
class SheetNames {
public:
    std::string take(std::string_view name);
    void mark_taken(std::string_view name);

private:
    std::unordered_set<std::string> taken_;            // case-folded
    std::unordered_map<std::string, int> next_number_; // case-folded wanted name -> next suffix to try
};

} // namespace korvel
