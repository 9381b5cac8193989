/*
 * Draws the shared parts of a declaration page at fixed coordinates and saves the finished canvas.
 * The drawing functions keep no state of their own: the canvas carries the result, and the header,
 * band and row functions return the y at which the next part can start. A caller draws the header,
 * then the band, then each row with a height from row_height, passing the returned y along. The
 * signature column sits at fixed places near the page's foot. Footers come after all pages exist,
 * because they print the total.
 */
#include "exporter/declaration_page.h"

#include "core/system_error_text.h"
#include "core/text_join.h"
#include "exporter/output_path.h"
#include "exporter/pdf_export_error.h"
#include "core/utf8_path.h"

#include <QString>

#include <algorithm>
#include <system_error>

namespace korvel::declaration {

namespace {

constexpr double RIGHT = PAGE_WIDTH - MARGIN; // 818

// Cell text sits inside the cell by 3 left, 4 top, 3 right and 3 bottom.
PdfRect inset(const PdfRect& cell) {
    // A cell from (24, 119) to (124, 151) leaves (27, 123) to (121, 148) for its text.
    return {cell.x0 + 3, cell.y0 + 4, cell.x1 - 3, cell.y1 - 3};
}

} // namespace

double draw_school_header(PdfCanvas& canvas, const SchoolFields& school) {
    canvas.draw_textbox({MARGIN, 15, RIGHT, 38}, school.school_name, REGULAR_FONT, 16, DARK, TextAlign::Centre, true);
    canvas.draw_textbox({MARGIN, 37, RIGHT, 51},
                        "ΑΡ. ΑΔΕΙΑΣ ΣΧΟΛΗΣ/ΕΚΠΑΙΔΕΥΤΗ/ΚΕΘΕΥΟ: " + safe_text(school.school_licences), REGULAR_FONT, 8.5,
                        GRAY, TextAlign::Centre);
    // The caption is added only to a real number; on its own it would count as text and
    // join_non_empty would keep it.
    const std::string phone = safe_text(school.school_phone);
    const std::string contacts =
        join_non_empty({safe_text(school.school_address), phone.empty() ? std::string() : "Τηλ: " + phone,
                        safe_text(school.school_email)},
                       " | ");
    // Without contacts the line stays blank, but the rule below keeps its place, as the positions
    // of the later parts do not depend on it.
    if (!contacts.empty()) {
        canvas.draw_textbox({MARGIN, 50, RIGHT, 63}, contacts, REGULAR_FONT, 7.5, GRAY, TextAlign::Centre);
    }
    canvas.line(MARGIN, 65, RIGHT, 65, DARK, 1.5);
    return 65;
}

double draw_header(PdfCanvas& canvas, const Project& project, std::string_view title,
                   std::string_view protocol_caption) {
    const Student& student = project.student;
    // The returned 65 is not needed, since the lines below have fixed places from 69 to 116,
    // between the rule and HEADER_BOTTOM at 119.
    draw_school_header(canvas, project.school);
    canvas.draw_textbox({MARGIN, 69, RIGHT, 88}, title, REGULAR_FONT, 11.5, DARK, TextAlign::Centre, true);

    const std::string separator = "   |   ";
    const std::string candidate = "ΥΠΟΨΗΦΙΟΣ: " + safe_text(student.last_name) + " " + safe_text(student.first_name) +
                                  separator + "ΠΑΤΕΡΑΣ: " + safe_text(student.father_name) + separator +
                                  "ΑΦΜ: " + safe_text(student.afm);
    canvas.draw_textbox({MARGIN, 89, RIGHT, 102}, candidate, REGULAR_FONT, 8.2, BLACK, TextAlign::Left, true);
    const std::string protocol = std::string(protocol_caption) + protocol_summary(project) + separator +
                                 "ΑΡ. ΑΔΕΙΑΣ: " + safe_text(student.driving_licence_number) + separator +
                                 "ΛΗΞΗ ΔΕΕ: " + safe_text(student.expiry_date);
    canvas.draw_textbox({MARGIN, 102, RIGHT, 116}, protocol, REGULAR_FONT, 8.0, BLACK, TextAlign::Left);
    return HEADER_BOTTOM;
}

double draw_header_band(PdfCanvas& canvas, double y, const std::array<TableColumn, 7>& headers, const Columns& columns,
                        double caption_size, double height) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const PdfRect cell{columns[i].left, y, columns[i].left + columns[i].width, y + height};
        // The filled rectangle has to come before the caption, because later drawing covers
        // earlier drawing.
        canvas.rect(cell, DARK, DARK, 0.7);
        canvas.draw_textbox(inset(cell), headers[i].header, REGULAR_FONT, caption_size, WHITE, TextAlign::Centre, true);
    }
    return y + height;
}

double row_height(const PdfCanvas& canvas, const RowValues& values, const Columns& columns, double text_size,
                  double line_step, double minimum, double maximum) {
    // Starts at one so that a row of empty values still gets the height of a line.
    std::size_t lines = 1;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // The inset takes 6 from the cell's width; taking 8 measures slightly narrower than the
        // text box, so the count leans towards more lines. The floor of 10 keeps a very narrow
        // column from giving a zero or negative width.
        const double width = std::max(10.0, columns[i].width - 8);
        lines = std::max(lines, canvas.wrap_text(values[i], width, text_size).size());
    }
    // With a step of 9, three lines need 9 × 3 + 8 = 35; a maximum of 30 cuts that to 30.
    // std::clamp requires that the minimum is not above the maximum.
    return std::clamp(line_step * static_cast<double>(lines) + 8, minimum, maximum);
}

// The height should come from row_height with the same values, columns and text size, since
// nothing is measured again here. All cells share it, so their borders line up.
double draw_row(PdfCanvas& canvas, double y, const RowValues& values, const Columns& columns, double height, int index,
                double text_size) {
    const Rgb fill = index % 2 == 0 ? ROW_BAND : WHITE;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const PdfRect cell{columns[i].left, y, columns[i].left + columns[i].width, y + height};
        canvas.rect(cell, ROW_BORDER, fill, 0.55);
        canvas.draw_textbox(inset(cell), values[i], REGULAR_FONT, text_size, ROW_TEXT, columns[i].align);
    }
    return y + height;
}

void draw_signature_stamp(PdfCanvas& canvas, const Project& project, std::string_view document_type) {
    // From top to bottom the column holds the title (469 to 487), the signer (487 to 502) and the
    // stamp box (505 to 569). A blank signer leaves its strip empty and does not move the box.
    const double left = RIGHT - STAMP_WIDTH; // 458
    const SignatureDetails details = signature_details(project, document_type);
    canvas.draw_textbox({left, BOX_TOP, RIGHT, PAGE_HEIGHT - 108}, details.title, REGULAR_FONT, 10, DARK,
                        TextAlign::Centre, true);
    if (!details.signer.empty()) {
        canvas.draw_textbox({left, PAGE_HEIGHT - 108, RIGHT, PAGE_HEIGHT - 93}, details.signer, REGULAR_FONT, 8.5,
                            BLACK, TextAlign::Centre);
    }
    const PdfRect box{left, PAGE_HEIGHT - 90, RIGHT, BOX_BOTTOM};
    canvas.rect(box, DARK, std::nullopt, 1.0);
    const std::vector<std::string> lines = stamp_lines(project);
    std::string stamp;
    for (const std::string& line : lines) {
        // The line break goes before each line except the first, so none trails. Empty lines at
        // the start add nothing, because the stamp is still empty then; a list of only empty lines
        // thus also ends in the placeholder below.
        stamp += stamp.empty() ? line : "\n" + line;
    }
    if (stamp.empty()) {
        stamp = "ΘΕΣΗ ΣΦΡΑΓΙΔΑΣ ΣΧΟΛΗΣ";
    }
    canvas.draw_textbox({box.x0 + 8, box.y0 + 7, box.x1 - 8, box.y1 - 7}, stamp, REGULAR_FONT, 7.8, DARK,
                        TextAlign::Centre, true);
}

void draw_footers(PdfCanvas& canvas, const QDateTime& now) {
    const std::string time = now.toString(QStringLiteral("dd/MM/yyyy HH:mm")).toStdString();
    // The total is read once, so a page added afterwards would have no footer and the others would
    // print too low a total. The loop leaves the last page selected.
    const int count = canvas.page_count();
    for (int i = 0; i < count; ++i) {
        canvas.select_page(i);
        const std::string footer = "Δημιουργήθηκε τοπικά: " + time + "    |    Σελίδα " + std::to_string(i + 1) +
                                   " από " + std::to_string(count);
        canvas.draw_textbox({MARGIN, PAGE_HEIGHT - 19, RIGHT, PAGE_HEIGHT - 7}, footer, REGULAR_FONT, 6.8, FOOTER_TEXT,
                            TextAlign::Left);
    }
}

std::filesystem::path pdf_output_path(const std::filesystem::path& path) {
    const std::filesystem::path out = with_default_extension(path, ".pdf");
    // Checked with the extension in place, as that is the name the file will be saved under.
    if (const auto problem = output_path_problem(out)) {
        throw PdfExportError(*problem);
    }
    return out;
}

void save_declaration(PdfCanvas& canvas, const std::filesystem::path& path) {
    const std::filesystem::path folder = path.parent_path();
    // A bare file name has no parent folder and is saved in the current one; there is nothing to
    // create.
    if (!folder.empty()) {
        std::error_code error;
        // The error_code form reports failure without throwing, so the message can name the
        // folder. A folder that already exists is not an error.
        std::filesystem::create_directories(folder, error);
        if (error) {
            throw PdfExportError("Δεν ήταν δυνατή η δημιουργία του φακέλου «" + utf8_of(folder) +
                                 "»: " + system_error_text(error) + ".");
        }
    }
    canvas.save(path);
}

} // namespace korvel::declaration
