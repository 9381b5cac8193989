/*
 * Lays out theory lessons as table rows on PDF pages, one run of pages per program, and saves the
 * result. Each row is measured first, so that a new page with its own headers can be opened before
 * a row that would not fit. The y returned by one drawing call is where the next one starts. The
 * summary and the signature close each program's last page, and the footers wait until all
 * programs are drawn.
 */
#include "exporter/theory_pdf.h"

#include "exporter/declaration_page.h"

namespace korvel {

namespace {

using namespace declaration;

// Each entry is a left edge, a width and an alignment, and each column starts where the previous
// one ends (24 + 76 = 100). The last starts at 535, which is 511 past the first, so its width ends
// the table 24 short of the page's right edge.
const Columns LESSON_COLUMNS = {{
    {24, 76, TextAlign::Centre},
    {100, 150, TextAlign::Left},
    {250, 100, TextAlign::Centre},
    {350, 45, TextAlign::Centre},
    {395, 70, TextAlign::Centre},
    {465, 70, TextAlign::Centre},
    {535, PAGE_WIDTH - 48 - 511, TextAlign::Left},
}};

constexpr double LESSON_TEXT_SIZE = 7.4;

double open_page(PdfCanvas& canvas, const Project& program) {
    canvas.add_page();
    return draw_table_header(canvas, draw_page_header(canvas, program));
}

// Blank categories are skipped and repeated ones kept; with none at all the project's own category
// is used.
std::string document_subject(const Project& project) {
    std::string subject;
    for (const TheoryProgram& program : theory_programs(project)) {
        const std::string category = trimmed(program.training_category);
        if (!category.empty()) {
            subject += subject.empty() ? category : ", " + category;
        }
    }
    return subject.empty() ? safe_text(project.training_category) : subject;
}

} // namespace

double draw_page_header(PdfCanvas& canvas, const Project& project) {
    return draw_header(canvas, project, "ΩΡΙΑΙΟ ΤΥΠΙΚΟ ΠΡΟΓΡΑΜΜΑ ΘΕΩΡΗΤΙΚΩΝ - " + safe_text(project.training_category),
                       "ΠΡΩΤΟΚΟΛΛΑ / ΚΑΤΗΓΟΡΙΕΣ: ");
}

double draw_table_header(PdfCanvas& canvas, double y) {
    return draw_header_band(canvas, y, LESSON_HEADERS, LESSON_COLUMNS, 7.2);
}

double lesson_row_height(const PdfCanvas& canvas, const TheoryLesson& lesson) {
    return row_height(canvas, lesson_row_values(lesson), LESSON_COLUMNS, LESSON_TEXT_SIZE, 9.028, 23, 52);
}

double draw_lesson_row(PdfCanvas& canvas, double y, const TheoryLesson& lesson, double height, int index) {
    return draw_row(canvas, y, lesson_row_values(lesson), LESSON_COLUMNS, height, index, LESSON_TEXT_SIZE);
}

void draw_training_summary(PdfCanvas& canvas, const Project& project) {
    canvas.rect({MARGIN, BOX_TOP, SUMMARY_RIGHT, BOX_BOTTOM}, DARK, PALE, 1.0);
    canvas.draw_textbox({34, 479, 434, 503},
                        "Άθροισμα των συνολικών ωρών εκπαίδευσης: " + std::to_string(total_teaching_hours(project)),
                        REGULAR_FONT, 10, DARK, TextAlign::Left, true);
    canvas.draw_textbox({34, 507, 434, 559}, COMPLETION_TEXT, REGULAR_FONT, 9, SUMMARY_TEXT, TextAlign::Left);
}

void export_pdf(const std::filesystem::path& path, const Project& project) {
    const std::filesystem::path out = pdf_output_path(path);
    PdfCanvas canvas(find_system_fonts());
    for (const DocumentProject& doc : theory_document_projects(project)) {
        double y = open_page(canvas, doc);
        // Counts on across the program's pages, so a page break doesn't restart the row numbering
        // passed to draw_lesson_row.
        int index = 0;
        for (const TheoryLesson& lesson : doc.lessons) {
            const double height = lesson_row_height(canvas, lesson);
            // The test comes before drawing and runs once per row: a row is never split, and one
            // too tall even for a fresh page is still drawn there.
            if (y + height > ROW_LIMIT) {
                y = open_page(canvas, doc);
            }
            y = draw_lesson_row(canvas, y, lesson, height, index++);
        }
        draw_training_summary(canvas, doc);
        draw_signature_stamp(canvas, doc, THEORY_DOCUMENT);
    }
    draw_footers(canvas, QDateTime::currentDateTime());
    canvas.set_information({"Πρόγραμμα μαθημάτων - " + safe_text(project.student.last_name),
                            safe_text(project.school.school_name), document_subject(project), "Tavrin Offline"});
    save_declaration(canvas, out);
}

} // namespace korvel
