/*
 * Writes the practice declarations of a project into one PDF. Each document project starts on a
 * page of its own, its non-blank lessons are measured and drawn row by row, and a further page
 * with the same headers is opened when a row would not fit. The vertical position is passed along:
 * each drawing step takes the current y and returns the next one. The summary and signature stamp
 * follow the last row, and footers, document information and saving come once all pages exist.
 */
#include "exporter/practice_pdf.h"

#include "exporter/declaration_page.h"

#include <QString>

#include <algorithm>
#include <unordered_set>

namespace korvel {

namespace {

using namespace declaration;

// Each entry gives left edge, width and alignment, and each column starts where the one before
// ends: 24 + 80 = 104, 104 + 108 = 212, and so on to 738. The last width works out as 842 - 48 -
// 714 = 80, which ends the table at 818, 24 points from the page edge. Changing one width means
// shifting every later left edge.
const Columns PRACTICE_COLUMNS = {{
    {24, 80, TextAlign::Centre},
    {104, 108, TextAlign::Left},
    {212, 125, TextAlign::Left},
    {337, 260, TextAlign::Left},
    {597, 65, TextAlign::Centre},
    {662, 76, TextAlign::Centre},
    {738, PAGE_WIDTH - 48 - 714, TextAlign::Centre},
}};

// Used both for measuring and for drawing a row; with two different sizes the measured height
// would no longer suit the drawn text.
constexpr double PRACTICE_TEXT_SIZE = 7.5;

// The page must be added first, because the headers go on the current page. Returns the y at which
// the first row starts.
double open_page(PdfCanvas& canvas, const Project& program) {
    canvas.add_page();
    return draw_practice_table_header(canvas, draw_practice_header(canvas, program));
}

// The prefix is compared in upper case but cut from the original text, so the remainder keeps its
// own letter case: "ΜΟΤΟ Α2" becomes "Α2". Simplifying first reduces runs of blanks to one, which
// the prefixes rely on, and also trims the end, so a bare "ΜΟΤΟ" matches no prefix and is returned
// whole.
std::string short_category(const std::string& category) {
    const QString text = QString::fromStdString(category).simplified();
    const QString upper = text.toUpper();
    for (const QString& prefix :
         {QStringLiteral("ΕΡΑΣΙΤΕΧΝΙΚΗ "), QStringLiteral("ΜΟΤΟ "), QStringLiteral("ΕΠΑΓΓΕΛΜΑΤΙΚΗ ")}) {
        if (upper.startsWith(prefix)) {
            const QString rest = text.mid(prefix.size()).trimmed();
            return (rest.isEmpty() ? text : rest).toStdString();
        }
    }
    return text.toStdString();
}

} // namespace

// Categories come from the lessons; only if they give none is the first program asked, then the
// student's requested category, then the project's training category. Different categories are
// joined in order of first appearance, as in "Α2 / Β".
std::string practice_certification_category(const Project& project) {
    std::vector<std::string> categories;
    std::unordered_set<std::string> seen; // rows repeat their category: finding it again stays cheap
    for (const FlatPracticeLesson& flat : project.practice_lessons) {
        std::string category = safe_text(flat.lesson.category);
        if (!category.empty() && seen.insert(category).second) {
            categories.push_back(std::move(category));
        }
    }
    if (categories.empty() && !project.practice_programs.empty()) {
        const std::string category = safe_text(project.practice_programs.front().practice_category);
        if (!category.empty()) {
            categories.push_back(category);
        }
    }
    if (categories.empty()) {
        std::string category = safe_text(project.student.requested_category);
        if (category.empty()) {
            category = safe_text(project.training_category);
        }
        if (!category.empty()) {
            categories.push_back(category);
        }
    }
    // Duplicates are removed a second time because different categories can shorten to the same
    // label: "ΕΡΑΣΙΤΕΧΝΙΚΗ Β" and "ΕΠΑΓΓΕΛΜΑΤΙΚΗ Β" both give "Β", which is printed once.
    std::vector<std::string> labels;
    std::unordered_set<std::string> labelled;
    for (const std::string& category : categories) {
        std::string label = short_category(category);
        if (!label.empty() && labelled.insert(label).second) {
            labels.push_back(std::move(label));
        }
    }
    if (labels.empty()) {
        // Without a category the certification sentence gets a dotted gap in its place.
        return std::string(14, '.');
    }
    std::string out;
    for (const std::string& label : labels) {
        out += out.empty() ? label : " / " + label;
    }
    return out;
}

double draw_practice_header(PdfCanvas& canvas, const Project& project) {
    return draw_header(canvas, project, "ΠΡΟΓΡΑΜΜΑ ΠΡΑΚΤΙΚΩΝ ΜΑΘΗΜΑΤΩΝ ΟΔΗΓΗΣΗΣ", "ΠΡΩΤΟΚΟΛΛΟ / ΚΑΤΗΓΟΡΙΑ: ");
}

double draw_practice_table_header(PdfCanvas& canvas, double y) {
    return draw_header_band(canvas, y, PRACTICE_HEADERS, PRACTICE_COLUMNS, 7.1);
}

// Must use the same cell values, columns and text size as the row drawing, since its result is
// both the page-break measure and the height handed to that drawing.
double practice_row_height(const PdfCanvas& canvas, const PracticeLesson& lesson) {
    return row_height(canvas, practice_row_values(lesson), PRACTICE_COLUMNS, PRACTICE_TEXT_SIZE, 9.15, 24, 48);
}

double draw_practice_row(PdfCanvas& canvas, double y, const PracticeLesson& lesson, double height, int index) {
    return draw_row(canvas, y, practice_row_values(lesson), PRACTICE_COLUMNS, height, index, PRACTICE_TEXT_SIZE);
}

// Draws at fixed coordinates on the current page, whatever y the rows reached, so it has to be
// called while the program's last page is still selected.
void draw_practice_summary(PdfCanvas& canvas, const Project& project) {
    canvas.rect({MARGIN, BOX_TOP, SUMMARY_RIGHT, BOX_BOTTOM}, DARK, PALE, 1.0);
    canvas.draw_textbox({34, 478, 434, 498},
                        "Συνολικές ώρες πρακτικής εκπαίδευσης: " + format_hours(practice_summary(project).total),
                        REGULAR_FONT, 10.2, DARK, TextAlign::Left, true);
    canvas.draw_textbox({34, 503, 434, 560},
                        "Ο ανωτέρω υποψήφιος ολοκλήρωσε τις απαιτούμενες ώρες εκπαίδευσης και θεωρείται ΙΚΑΝΟΣ να "
                        "συμμετάσχει στην Πρακτική εξέταση για απόκτηση άδειας οδήγησης κατηγορίας " +
                            practice_certification_category(project) + ".",
                        REGULAR_FONT, 8.4, SUMMARY_TEXT, TextAlign::Left);
}

void export_practice_pdf(const std::filesystem::path& path, const Project& project) {
    const std::filesystem::path out = pdf_output_path(path);
    PdfCanvas canvas(find_system_fonts());
    for (const DocumentProject& doc : practice_document_projects(project)) {
        double y = open_page(canvas, doc);
        int index = 0;
        for (const FlatPracticeLesson& flat : doc.practice_lessons) {
            // A row with nothing but its teaching hours is not a lesson.
            if (flat.lesson.is_blank()) {
                continue;
            }
            const double height = practice_row_height(canvas, flat.lesson);
            // Tested before drawing, so a row moves to the new page whole instead of being split.
            // The row index is not reset there and runs on across the pages of one program;
            // skipped blank lessons do not advance it.
            if (y + height > ROW_LIMIT) {
                y = open_page(canvas, doc);
            }
            y = draw_practice_row(canvas, y, flat.lesson, height, index++);
        }
        draw_practice_summary(canvas, doc);
        draw_signature_stamp(canvas, doc, PRACTICE_DOCUMENT);
    }
    // Has to wait until the last program is drawn, because the total page count is not known
    // earlier.
    draw_footers(canvas, QDateTime::currentDateTime());
    canvas.set_information({"Πρακτικά μαθήματα - " + safe_text(project.student.last_name),
                            safe_text(project.school.school_name), "Πρακτικά μαθήματα οδήγησης ανά πρωτόκολλο ΔΕΕ",
                            "Tavrin Offline"});
    save_declaration(canvas, out);
}

} // namespace korvel
