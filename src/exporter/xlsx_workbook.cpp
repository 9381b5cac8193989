/*
 * Builds an XLSX file through libxlsxwriter, under a temporary name that is published over the
 * target at the end. An XlsxWorkbook prepares library, folder and temporary file; add_sheet() then
 * hands out XlsxSheet objects that write cells and fetch their formats from the workbook's cache,
 * and save() closes the library's workbook and publishes the file. Sheets and formats point into
 * that workbook, so they are of no use once save() has run or the workbook is gone. Failures leave
 * as WorkbookExportError with Greek text. SheetNames is independent of all this and only computes
 * names that add_sheet() can accept.
 */
#include "exporter/xlsx_workbook.h"

#include "core/c_locale.h"
#include "core/native_module.h"
#include "core/system_error_text.h"
#include "core/temporary_file.h"
#include "core/utf8_path.h"

#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <system_error>
#include <type_traits>
#include <xlsxwriter.h>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace korvel {

namespace {

// libxlsxwriter brings minizip and libcrypto with it; only writing a workbook needs them, so
// they are loaded with the first workbook (through a module that links them) instead of with
// every program. Windows links the library itself.
#define KORVEL_XLSX_FUNCTIONS(X)                                                                                       \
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

// One pointer per function in the list above, typed from the library's own header. decltype does
// not evaluate its operand, so naming a function here creates no link dependency. A further
// library call needs an entry in the list before xlsx() can offer it.
struct XlsxLibrary {
#define KORVEL_XLSX_POINTER(name) decltype(&::name) name = nullptr;
    KORVEL_XLSX_FUNCTIONS(KORVEL_XLSX_POINTER)
#undef KORVEL_XLSX_POINTER
};

const XlsxLibrary& xlsx() {
    try {
        // Bound once, on first use, and thread-safe as a local static. If binding throws, the
        // static stays uninitialised and the next call tries again, so a failed load is not
        // remembered.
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
        // The initialiser runs inside the try, so a load failure reaches callers as the one
        // exception type they expect.
        throw WorkbookExportError(error.what());
    }
}

// Names the target and not the temporary file, which the user never chose. The reason must come
// without a final full stop, since one is added here.
std::string cannot_write(const std::filesystem::path& path, const std::string& reason) {
    return "Δεν ήταν δυνατή η εγγραφή του αρχείου «" + utf8_of(path) + "»: " + reason + ".";
}

// libxlsxwriter's failures in Greek. Its file and zip failures come from a system call whose
// errno says why (a full disk, no permission); its own texts are English and never shown.
std::string library_error_text(lxw_error error, int saved_errno) {
    switch (error) {
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
        return "δεν υπάρχει αρκετή μνήμη";
    case LXW_ERROR_CREATING_XLSX_FILE:
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_PARAMETER_ERROR:
    case LXW_ERROR_ZIP_BAD_ZIP_FILE:
    case LXW_ERROR_ZIP_INTERNAL_ERROR:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE:
        return saved_errno != 0 ? errno_text(saved_errno) : "σφάλμα κατά την εγγραφή του αρχείου Excel";
    case LXW_ERROR_SHEETNAME_LENGTH_EXCEEDED:
        return "το όνομα φύλλου ξεπερνά τους 31 χαρακτήρες";
    case LXW_ERROR_INVALID_SHEETNAME_CHARACTER:
        return "το όνομα φύλλου έχει χαρακτήρα που δεν δέχεται το Excel";
    case LXW_ERROR_SHEETNAME_START_END_APOSTROPHE:
        return "το όνομα φύλλου αρχίζει ή τελειώνει με απόστροφο";
    case LXW_ERROR_SHEETNAME_ALREADY_USED:
        return "το όνομα φύλλου υπάρχει ήδη";
    // The number is the only clue left for codes without a text of their own, so it goes into the
    // message.
    default:
        return "η βιβλιοθήκη Excel απέτυχε (κωδικός " + std::to_string(static_cast<int>(error)) + ")";
    }
}

// While a workbook is being made, libxlsxwriter's own reports (it prints its failures, in
// English, on stderr: "[ERROR][packager.c:1541]…") go nowhere: the failure reaches the user once,
// in Greek, through the exception. Nested workbooks share one silence.
class SilencedStderr {
public:
    SilencedStderr() {
        const std::lock_guard lock(mutex());
        if (depth()++ > 0) {
            return;
        }
        // Text buffered before the switch still belongs on the real stderr, so it is pushed out
        // first.
        std::fflush(stderr);
#ifdef _WIN32
        saved() = _dup(2);
        const int nowhere = _open("NUL", _O_WRONLY);
#else
        saved() = ::dup(2);
        const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
#endif
        // Redirect only when the original could be duplicated, as there would otherwise be no way
        // back. If either call failed, stderr stays as it was.
        if (saved() >= 0 && nowhere >= 0) {
#ifdef _WIN32
            _dup2(nowhere, 2);
#else
            ::dup2(nowhere, 2);
#endif
        }
        // After dup2, descriptor 2 refers to the null device by itself, so this extra descriptor
        // can go.
        if (nowhere >= 0) {
#ifdef _WIN32
            _close(nowhere);
#else
            ::close(nowhere);
#endif
        }
    }
    ~SilencedStderr() {
        const std::lock_guard lock(mutex());
        // The decrement comes first so that it happens on every path. A negative saved() means the
        // original was never duplicated, and there is nothing to restore.
        if (--depth() > 0 || saved() < 0) {
            return;
        }
        // Flushed while descriptor 2 still leads nowhere; otherwise text buffered during the
        // silence would surface on the restored stderr.
        std::fflush(stderr);
#ifdef _WIN32
        _dup2(saved(), 2);
        _close(saved());
#else
        ::dup2(saved(), 2);
        ::close(saved());
#endif
        // Back to the empty state, so that the next first instance starts afresh.
        saved() = -1;
    }
    SilencedStderr(const SilencedStderr&) = delete;
    SilencedStderr& operator=(const SilencedStderr&) = delete;

private:
    static std::mutex& mutex() {
        static std::mutex shared;
        return shared;
    }
    static int& depth() {
        static int count = 0;
        return count;
    }
    static int& saved() {
        static int descriptor = -1;
        return descriptor;
    }
};

// Sheet rows count from 1 and the library's from 0: row 1 becomes 0. The result is unsigned, so a
// row of 0 would wrap to a huge index; callers pass 1 or more.
lxw_row_t row_index(int row) {
    return static_cast<lxw_row_t>(row - 1);
}

// 'A' becomes 0 and 'Z' becomes 25. One capital letter is all a column can be here, so a sheet has
// at most 26 addressable columns.
lxw_col_t col_index(char col) {
    return static_cast<lxw_col_t>(col - 'A');
}

// The form in which names are compared: two names that differ only in case fold to the same text.
QString folded(const std::u32string& text) {
    return QString::fromStdU32String(text).toCaseFolded();
}

} // namespace

// --- Sheet --------------------------------------------------------------------------------------

void XlsxSheet::check(int error, std::string_view what) const {
    // The code arrives as an int because the header only forward-declares the library's structs
    // and does not know lxw_error.
    if (error == LXW_NO_ERROR) {
        return;
    }
    if (error == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED) {
        throw WorkbookExportError("Ένα κείμενο του φύλλου «" + name_ +
                                  "» είναι μεγαλύτερο από όσο δέχεται ένα κελί του Excel (32.767 χαρακτήρες).");
    }
    // The 0 stands for "no errno": nothing captured it around these calls, so a stale value must
    // not be shown as the reason.
    throw WorkbookExportError("Δεν ήταν δυνατή η σύνταξη του φύλλου «" + name_ + "» (" + std::string(what) +
                              "): " + library_error_text(static_cast<lxw_error>(error), 0) + ".");
}

void XlsxSheet::write(char col, int row, std::string_view text, const CellStyle* style) {
    // A string_view need not end in a null character, which the C library requires, hence the
    // copy.
    const std::string value(text);
    check(xlsx().worksheet_write_string(sheet_, row_index(row), col_index(col), value.c_str(), book_->format(style)),
          "κελί");
}

void XlsxSheet::merge(char first_col, int first_row, char last_col, int last_row, std::string_view text,
                      const CellStyle* style) {
    const std::string value(text);
    // The range must cover more than one cell, as libxlsxwriter refuses to merge a single one;
    // that refusal then surfaces through check().
    check(xlsx().worksheet_merge_range(sheet_, row_index(first_row), col_index(first_col), row_index(last_row),
                                       col_index(last_col), value.c_str(), book_->format(style)),
          "συγχώνευση κελιών");
}

// For a width of 10 the library is given (70 - 5) / 7, about 9.29, and its added 5/7 brings the
// stored value back to 10. Widths below 1 go through unchanged.
void XlsxSheet::column_width(char col, double width) {
    // libxlsxwriter adds Excel's cell padding (5 pixels of a 7-pixel digit) to a width given in
    // characters; giving it the width less that padding makes the file carry the width itself.
    const double given = width >= 1 ? (width * 7 - 5) / 7 : width;
    check(xlsx().worksheet_set_column(sheet_, col_index(col), col_index(col), given, nullptr), "πλάτος στήλης");
}

void XlsxSheet::freeze_above(int row) {
    // The index of `row` equals the number of rows above it: freeze_above(4) passes 3 and so holds
    // rows 1 to 3. The final 0 freezes no columns.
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

XlsxWorkbook::XlsxWorkbook(std::filesystem::path target)
    : quiet_library_(std::make_shared<SilencedStderr>()), target_(std::move(target)) {
    // It also means that later xlsx() calls, including the one in the destructor, find the
    // functions already bound and cannot fail.
    xlsx(); // a library that cannot be loaded is reported before any file is made
    std::filesystem::path folder = target_.parent_path();
    // A bare file name has an empty parent path, which create_directories would reject; the
    // current folder needs no creating.
    if (!folder.empty()) {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error) {
            throw WorkbookExportError("Δεν ήταν δυνατή η δημιουργία του φακέλου «" + utf8_of(folder) +
                                      "»: " + system_error_text(error) + ".");
        }
    }
    // Creating the temporary here gives the system's own reason when the folder is not writable;
    // libxlsxwriter would only report that it could not create the file. libxlsxwriter then
    // writes into this same file (it truncates, never replaces it).
    try {
        temporary_ = std::make_unique<TemporaryFile>(target_);
    } catch (const std::system_error& error) {
        throw WorkbookExportError(cannot_write(target_, system_error_text(error.code())));
    }
    // The library's scratch files go to the system's temporary folder. When that folder cannot be
    // determined, a null tmpdir leaves the choice to the library. The options point into
    // `scratch`, so it must stay alive through the call below.
    std::error_code no_temp;
    const std::string scratch = utf8_of(std::filesystem::temp_directory_path(no_temp));
    lxw_workbook_options options{};
    options.tmpdir = no_temp || scratch.empty() ? nullptr : const_cast<char*>(scratch.c_str());
    // Cleared so that a value left by an earlier call is not reported as the reason for this
    // failure.
    errno = 0;
    workbook_ = xlsx().workbook_new_opt(utf8_of(temporary_->path()).c_str(), &options);
    if (workbook_ == nullptr) {
        throw WorkbookExportError(cannot_write(target_, library_error_text(LXW_ERROR_CREATING_XLSX_FILE, errno)));
    }
}

XlsxWorkbook::~XlsxWorkbook() {
    // Only a workbook that save() has not closed is freed here. The members go after this body,
    // quiet_library_ last because it is declared first, so stderr stays silent until the temporary
    // file is gone too.
    if (workbook_ != nullptr) {
        xlsx().lxw_workbook_free(workbook_);
    }
}

XlsxSheet XlsxWorkbook::add_sheet(const std::string& name) {
    // Validated separately because workbook_add_worksheet only answers null, without saying why.
    // If the name passes and the result is still null, the failure is reported as lack of memory.
    const lxw_error invalid = xlsx().workbook_validate_sheet_name(workbook_, name.c_str());
    lxw_worksheet* sheet = invalid == LXW_NO_ERROR ? xlsx().workbook_add_worksheet(workbook_, name.c_str()) : nullptr;
    if (sheet == nullptr) {
        throw WorkbookExportError(
            "Μη αποδεκτό όνομα φύλλου «" + name +
            "»: " + library_error_text(invalid == LXW_NO_ERROR ? LXW_ERROR_MEMORY_MALLOC_FAILED : invalid, 0) + ".");
    }
    // The sheet keeps a pointer to this workbook for its formats, so it must not outlive it.
    return XlsxSheet(sheet, name, *this);
}

// Styles are compared by value through key(), so equal records at different addresses share one
// format. The library's workbook owns the formats and frees them with itself; the map only borrows
// the pointers. A null style means the workbook's default look.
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
        throw WorkbookExportError(cannot_write(target_, library_error_text(LXW_ERROR_MEMORY_MALLOC_FAILED, 0)));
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
    // Zero means "not set" for each colour, so pure black (0x000000) cannot be asked for
    // explicitly.
    if (style->font_colour != 0) {
        xlsx().format_set_font_color(format, style->font_colour);
    }
    if (style->fill != 0) {
        // The colour shows only with a pattern set; a background colour alone would leave the
        // choice of fill to the library.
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
    // The library stores horizontal and vertical alignment separately, so this second call does
    // not undo the first. Bottom is Excel's default and needs no call.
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

// To be called once, after the last cell is written: it ends the library's workbook, and with it
// the sheets and formats handed out. If closing fails, publish() is never reached and the target
// keeps its earlier content.
void XlsxWorkbook::save() {
    lxw_error error = LXW_NO_ERROR;
    int close_errno = 0;
    {
        // libxlsxwriter writes every number of the package (widths, margins, font sizes) with
        // printf while closing, so the thread's numbers must be the C locale's just then.
        const ScopedCNumericLocale c_numbers;
        errno = 0;
        error = xlsx().workbook_close(workbook_); // frees the workbook whatever happens
        // Read before the block ends, since restoring the locale could change errno.
        close_errno = errno;
    }
    // Already freed by the close, even a failed one; left set, the destructor would free it a
    // second time.
    workbook_ = nullptr;
    if (error != LXW_NO_ERROR) {
        throw WorkbookExportError(cannot_write(target_, library_error_text(error, close_errno)));
    }
    try {
        temporary_->publish();
    } catch (const std::system_error& failed) {
        throw WorkbookExportError(cannot_write(target_, system_error_text(failed.code())));
    }
}

// --- Sheet names --------------------------------------------------------------------------------

std::string SheetNames::take(std::string_view name) {
    // UTF-32 makes the limit count characters instead of bytes. A Greek letter takes two bytes in
    // UTF-8, and a cut by bytes could split one.
    std::u32string text = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())).toStdU32String();
    for (char32_t& c : text) {
        if (std::u32string_view(U"[]:*?/\\").find(c) != std::u32string_view::npos) {
            c = U'_';
        }
    }
    // Excel also refuses a name that begins or ends with an apostrophe.
    const auto cut = [&text](std::size_t length) {
        // Apostrophes are checked after cutting, because the cut can turn one from the middle of
        // the name into its last character.
        std::u32string part = text.substr(0, length);
        if (!part.empty() && part.front() == U'\'') {
            part.front() = U'_';
        }
        if (!part.empty() && part.back() == U'\'') {
            part.back() = U'_';
        }
        return part;
    };
    std::u32string candidate = cut(SHEET_NAME_LIMIT);
    // Many programs of one category all want the same name: the numbers already handed out for
    // it are not tried again, so naming n sheets stays linear.
    int& number = next_number_[folded(text).toStdString()];
    // A new entry starts at 0. Suffixes begin at 2 because the first holder of a name goes without
    // one.
    if (number == 0) {
        number = 2;
    }
    while (taken_.contains(folded(candidate).toStdString())) {
        const std::u32string suffix = U" " + QString::number(number++).toStdU32String();
        // Each try cuts the original text again, so suffixes do not pile up: " 2" leaves 29
        // characters for the base, " 10" leaves 28. Taking "Theory" three times gives "Theory",
        // "Theory 2" and "Theory 3"; the third call starts at 3 and skips the number already used.
        candidate = cut(SHEET_NAME_LIMIT - suffix.size()) + suffix;
    }
    taken_.insert(folded(candidate).toStdString());
    return QString::fromStdU32String(candidate).toStdString();
}

// Starts from an empty SheetNames on each call, so its cost grows with `used`; for naming many
// sheets, keep one SheetNames instead. With "Theory" and "theory 2" used, "Theory" gives "Theory
// 3".
std::string unique_sheet_name(std::string_view name, const std::vector<std::string>& used) {
    SheetNames names;
    for (const std::string& existing : used) {
        names.mark_taken(existing);
    }
    return names.take(name);
}

// Records the name as it stands, without replacing characters or cutting. The suffix counters are
// untouched; take() steps over marked names when it meets them.
void SheetNames::mark_taken(std::string_view name) {
    taken_.insert(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())).toCaseFolded().toStdString());
}

} // namespace korvel
