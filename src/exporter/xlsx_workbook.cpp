#include "exporter/xlsx_workbook.h"

#include "core/c_locale.h"
#include "core/native_module.h"
#include "core/temporary_file.h"
#include "exporter/utf8_path.h"

#include <QString>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <type_traits>
#include <xlsxwriter.h>

namespace korvel {

namespace {

// libxlsxwriter brings minizip and libcrypto with it; only writing a workbook needs them, so
// they are loaded with the first workbook (through a module that links them) instead of with
// every program. Windows links the library itself.
#define KORVEL_XLSX_FUNCTIONS(X)                                                                                       \
    X(lxw_strerror)                                                                                                    \
    X(worksheet_write_string)                                                                                          \
    X(worksheet_merge_range)                                                                                           \
    X(worksheet_set_column)                                                                                            \
    X(worksheet_freeze_panes)                                                                                          \
    X(worksheet_autofilter)                                                                                            \
    X(worksheet_repeat_rows)                                                                                           \
    X(worksheet_set_landscape)                                                                                         \
    X(worksheet_fit_to_pages)                                                                                          \
    X(workbook_new_opt)                                                                                                \
    X(lxw_workbook_free)                                                                                               \
    X(workbook_validate_sheet_name)                                                                                    \
    X(workbook_add_worksheet)                                                                                          \
    X(workbook_add_format)                                                                                             \
    X(format_set_bold)                                                                                                 \
    X(format_set_italic)                                                                                               \
    X(format_set_font_size)                                                                                            \
    X(format_set_font_color)                                                                                           \
    X(format_set_pattern)                                                                                              \
    X(format_set_bg_color)                                                                                             \
    X(format_set_border)                                                                                               \
    X(format_set_border_color)                                                                                         \
    X(format_set_align)                                                                                                \
    X(format_set_text_wrap)                                                                                            \
    X(workbook_close)

struct XlsxLibrary {
#define KORVEL_XLSX_POINTER(name) decltype(&::name) name = nullptr;
    KORVEL_XLSX_FUNCTIONS(KORVEL_XLSX_POINTER)
#undef KORVEL_XLSX_POINTER
};

const XlsxLibrary& xlsx() {
    try {
        static const XlsxLibrary library = [] {
            XlsxLibrary bound;
#ifdef _WIN32
#define KORVEL_XLSX_BIND(name) bound.name = &::name;
#else
#define KORVEL_XLSX_BIND(name) native_module_bind(bound.name, "libkorvel_xlsx.so", #name);
#endif
            KORVEL_XLSX_FUNCTIONS(KORVEL_XLSX_BIND)
#undef KORVEL_XLSX_BIND
            return bound;
        }();
        return library;
    } catch (const NativeModuleError& error) {
        throw WorkbookExportError(error.what());
    }
}

std::string cannot_write(const std::filesystem::path& path, const std::string& reason) {
    return "Δεν ήταν δυνατή η εγγραφή του αρχείου «" + utf8_of(path) + "»: " + reason;
}

lxw_row_t row_index(int row) {
    return static_cast<lxw_row_t>(row - 1);
}

lxw_col_t col_index(char col) {
    return static_cast<lxw_col_t>(col - 'A');
}

QString folded(const std::u32string& text) {
    return QString::fromStdU32String(text).toCaseFolded();
}

} // namespace

// --- Sheet --------------------------------------------------------------------------------------

void XlsxSheet::check(int error, std::string_view what) const {
    if (error == LXW_NO_ERROR) {
        return;
    }
    if (error == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED) {
        throw WorkbookExportError("Ένα κείμενο του φύλλου «" + name_ +
                                  "» είναι μεγαλύτερο από όσο δέχεται ένα κελί του Excel (32.767 χαρακτήρες).");
    }
    throw WorkbookExportError("Δεν ήταν δυνατή η σύνταξη του φύλλου «" + name_ + "» (" + std::string(what) +
                              "): " + xlsx().lxw_strerror(static_cast<lxw_error>(error)));
}

void XlsxSheet::write(char col, int row, std::string_view text, const CellStyle* style) {
    const std::string value(text);
    check(xlsx().worksheet_write_string(sheet_, row_index(row), col_index(col), value.c_str(), book_->format(style)),
          "κελί");
}

void XlsxSheet::merge(char first_col, int first_row, char last_col, int last_row, std::string_view text,
                      const CellStyle* style) {
    const std::string value(text);
    check(xlsx().worksheet_merge_range(sheet_, row_index(first_row), col_index(first_col), row_index(last_row),
                                       col_index(last_col), value.c_str(), book_->format(style)),
          "συγχώνευση κελιών");
}

void XlsxSheet::column_width(char col, double width) {
    // libxlsxwriter adds Excel's cell padding (5 pixels of a 7-pixel digit) to a width given in
    // characters; giving it the width less that padding makes the file carry the width itself.
    const double given = width >= 1 ? (width * 7 - 5) / 7 : width;
    check(xlsx().worksheet_set_column(sheet_, col_index(col), col_index(col), given, nullptr), "πλάτος στήλης");
}

void XlsxSheet::freeze_above(int row) {
    xlsx().worksheet_freeze_panes(sheet_, row_index(row), 0);
}

void XlsxSheet::autofilter(char first_col, int first_row, char last_col, int last_row) {
    check(xlsx().worksheet_autofilter(sheet_, row_index(first_row), col_index(first_col), row_index(last_row),
                                      col_index(last_col)),
          "φίλτρο");
}

void XlsxSheet::repeat_rows(int first_row, int last_row) {
    check(xlsx().worksheet_repeat_rows(sheet_, row_index(first_row), row_index(last_row)), "γραμμές επανάληψης");
}

void XlsxSheet::print_landscape_one_page_wide() {
    xlsx().worksheet_set_landscape(sheet_);
    // A height of 0 is written out as fitToHeight="0": as many pages down as the rows need.
    // Left out, the attribute would default to 1 and squeeze a long program onto one page.
    xlsx().worksheet_fit_to_pages(sheet_, 1, 0);
}

// --- Workbook -----------------------------------------------------------------------------------

XlsxWorkbook::XlsxWorkbook(std::filesystem::path target) : target_(std::move(target)) {
    xlsx(); // a library that cannot be loaded is reported before any file is made
    std::filesystem::path folder = target_.parent_path();
    if (!folder.empty()) {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error) {
            throw WorkbookExportError("Δεν ήταν δυνατή η δημιουργία του φακέλου «" + utf8_of(folder) +
                                      "»: " + error.message());
        }
    }
    // Creating the temporary here gives the system's own reason when the folder is not writable;
    // libxlsxwriter would only report that it could not create the file. libxlsxwriter then
    // writes into this same file (it truncates, never replaces it).
    try {
        temporary_ = std::make_unique<TemporaryFile>(target_);
    } catch (const std::system_error& error) {
        throw WorkbookExportError(cannot_write(target_, error.code().message()));
    }
    std::error_code no_temp;
    const std::string scratch = utf8_of(std::filesystem::temp_directory_path(no_temp));
    lxw_workbook_options options{};
    options.tmpdir = no_temp || scratch.empty() ? nullptr : const_cast<char*>(scratch.c_str());
    workbook_ = xlsx().workbook_new_opt(utf8_of(temporary_->path()).c_str(), &options);
    if (workbook_ == nullptr) {
        throw WorkbookExportError(cannot_write(target_, xlsx().lxw_strerror(LXW_ERROR_MEMORY_MALLOC_FAILED)));
    }
}

XlsxWorkbook::~XlsxWorkbook() {
    if (workbook_ != nullptr) {
        xlsx().lxw_workbook_free(workbook_);
    }
}

XlsxSheet XlsxWorkbook::add_sheet(const std::string& name) {
    const lxw_error invalid = xlsx().workbook_validate_sheet_name(workbook_, name.c_str());
    lxw_worksheet* sheet = invalid == LXW_NO_ERROR ? xlsx().workbook_add_worksheet(workbook_, name.c_str()) : nullptr;
    if (sheet == nullptr) {
        throw WorkbookExportError(
            "Μη αποδεκτό όνομα φύλλου «" + name +
            "»: " + xlsx().lxw_strerror(invalid == LXW_NO_ERROR ? LXW_ERROR_MEMORY_MALLOC_FAILED : invalid));
    }
    return XlsxSheet(sheet, name, *this);
}

lxw_format* XlsxWorkbook::format(const CellStyle* style) {
    if (style == nullptr) {
        return nullptr;
    }
    const auto key = style->key();
    if (const auto found = formats_.find(key); found != formats_.end()) {
        return found->second;
    }
    lxw_format* format = xlsx().workbook_add_format(workbook_);
    if (format == nullptr) {
        throw WorkbookExportError(cannot_write(target_, xlsx().lxw_strerror(LXW_ERROR_MEMORY_MALLOC_FAILED)));
    }
    if (style->bold) {
        xlsx().format_set_bold(format);
    }
    if (style->italic) {
        xlsx().format_set_italic(format);
    }
    if (style->font_size > 0) {
        xlsx().format_set_font_size(format, style->font_size);
    }
    if (style->font_colour != 0) {
        xlsx().format_set_font_color(format, style->font_colour);
    }
    if (style->fill != 0) {
        xlsx().format_set_pattern(format, LXW_PATTERN_SOLID);
        xlsx().format_set_bg_color(format, style->fill);
    }
    if (style->border_colour != 0) {
        xlsx().format_set_border(format, LXW_BORDER_THIN);
        xlsx().format_set_border_color(format, style->border_colour);
    }
    switch (style->horizontal) {
    case HAlign::Left:
        xlsx().format_set_align(format, LXW_ALIGN_LEFT);
        break;
    case HAlign::Centre:
        xlsx().format_set_align(format, LXW_ALIGN_CENTER);
        break;
    case HAlign::General:
        break;
    }
    switch (style->vertical) {
    case VAlign::Top:
        xlsx().format_set_align(format, LXW_ALIGN_VERTICAL_TOP);
        break;
    case VAlign::Centre:
        xlsx().format_set_align(format, LXW_ALIGN_VERTICAL_CENTER);
        break;
    case VAlign::Bottom:
        break;
    }
    if (style->wrap) {
        xlsx().format_set_text_wrap(format);
    }
    formats_.emplace(key, format);
    return format;
}

void XlsxWorkbook::save() {
    lxw_error error = LXW_NO_ERROR;
    {
        // libxlsxwriter writes every number of the package (widths, margins, font sizes) with
        // printf while closing, so the thread's numbers must be the C locale's just then.
        const ScopedCNumericLocale c_numbers;
        error = xlsx().workbook_close(workbook_); // frees the workbook whatever happens
    }
    workbook_ = nullptr;
    if (error != LXW_NO_ERROR) {
        throw WorkbookExportError(cannot_write(target_, xlsx().lxw_strerror(error)));
    }
    try {
        temporary_->publish();
    } catch (const std::system_error& failed) {
        throw WorkbookExportError(cannot_write(target_, failed.code().message()));
    }
}

// --- Sheet names --------------------------------------------------------------------------------

std::string unique_sheet_name(std::string_view name, const std::vector<std::string>& used) {
    std::u32string text = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())).toStdU32String();
    for (char32_t& c : text) {
        if (std::u32string_view(U"[]:*?/\\").find(c) != std::u32string_view::npos) {
            c = U'_';
        }
    }
    // Excel also refuses a name that begins or ends with an apostrophe.
    const auto cut = [&text](std::size_t length) {
        std::u32string part = text.substr(0, length);
        if (!part.empty() && part.front() == U'\'') {
            part.front() = U'_';
        }
        if (!part.empty() && part.back() == U'\'') {
            part.back() = U'_';
        }
        return part;
    };
    std::vector<QString> taken;
    for (const std::string& existing : used) {
        taken.push_back(QString::fromStdString(existing).toCaseFolded());
    }
    const auto is_taken = [&taken](const std::u32string& candidate) {
        return std::find(taken.begin(), taken.end(), folded(candidate)) != taken.end();
    };
    std::u32string candidate = cut(SHEET_NAME_LIMIT);
    for (int number = 2; is_taken(candidate); ++number) {
        const std::u32string suffix = U" " + QString::number(number).toStdU32String();
        candidate = cut(SHEET_NAME_LIMIT - suffix.size()) + suffix;
    }
    return QString::fromStdU32String(candidate).toStdString();
}

} // namespace korvel
