/*
 * Writes lesson programs as Excel workbooks: one sheet per program, then a sheet with the
 * student's particulars. A project with exactly one program takes the short path of write_single;
 * other numbers go through write_several, which names the sheets by category. Both receive the
 * theory or practice writer as a function pointer, and book.save comes after the last sheet is
 * filled. Within a program sheet the head and table header have fixed rows, while all below the
 * lessons is placed relative to the last row written.
 */
#include "exporter/workbook_export.h"

#include "exporter/xlsx_workbook.h"

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

namespace korvel {

namespace {

constexpr std::uint32_t DARK = 0x17365D;
constexpr std::uint32_t PALE = 0xD9EAF7;
constexpr std::uint32_t WHITE = 0xFFFFFF;
constexpr std::uint32_t GREY_LINE = 0x9E9E9E;

// The styles are handed to the sheets by address, so they live at namespace scope, where they
// outlast every workbook.
const CellStyle TITLE{.bold = true, .font_size = 15, .font_colour = WHITE, .fill = DARK, .horizontal = HAlign::Centre};
const CellStyle CENTRED{.horizontal = HAlign::Centre};
const CellStyle HEADING{.bold = true, .font_size = 13, .horizontal = HAlign::Centre};
const CellStyle BOLD{.bold = true};
const CellStyle BOLD_CENTRED{.bold = true, .horizontal = HAlign::Centre};
const CellStyle TABLE_HEADER{.bold = true,
                             .font_colour = WHITE,
                             .fill = DARK,
                             .border_colour = GREY_LINE,
                             .horizontal = HAlign::Centre,
                             .vertical = VAlign::Centre,
                             .wrap = true};
const CellStyle TABLE_CELL{.border_colour = GREY_LINE, .vertical = VAlign::Top, .wrap = true};
const CellStyle TABLE_CELL_LEFT{
    .border_colour = GREY_LINE, .horizontal = HAlign::Left, .vertical = VAlign::Top, .wrap = true};
const CellStyle TABLE_CELL_CENTRED{
    .border_colour = GREY_LINE, .horizontal = HAlign::Centre, .vertical = VAlign::Top, .wrap = true};
const CellStyle THEORY_TOTAL{.bold = true, .font_size = 11, .font_colour = DARK, .horizontal = HAlign::Left};
const CellStyle PRACTICE_TOTAL{.bold = true, .font_size = 11, .font_colour = DARK, .fill = PALE};
const CellStyle COMPLETION{.italic = true, .horizontal = HAlign::Left, .wrap = true};
const CellStyle STAMP{.horizontal = HAlign::Centre, .vertical = VAlign::Centre, .wrap = true};
const CellStyle STAMP_FIRST_CELL{
    .border_colour = GREY_LINE, .horizontal = HAlign::Centre, .vertical = VAlign::Centre, .wrap = true};
const CellStyle FIELD_HEADER{.bold = true, .font_colour = WHITE, .fill = DARK};
const CellStyle FIELD_LABEL{.bold = true, .fill = PALE, .border_colour = GREY_LINE};
const CellStyle FIELD_VALUE{.border_colour = GREY_LINE};

// The head fills rows up to 7, which leaves 8 and 9 empty above the table. The two constants have
// to stay adjacent: the theory sheet's filter and repeated rows end or begin at the header, and
// the lessons follow directly.
constexpr int HEADER_ROW = 10;
constexpr int FIRST_LESSON_ROW = 11;

const std::string PARTICULARS_SHEET = "Στοιχεία ΔΕΕ";

// A label paired with a pointer to the member that holds its value, so that one loop can print any
// student.
struct PersonalField {
    std::string_view label;
    std::string Student::*field;
};

// The rows of the particulars sheet.
const std::array<PersonalField, 15> PERSONAL_FIELDS = {{
    {"ΕΠΩΝΥΜΟ", &Student::last_name},
    {"ΟΝΟΜΑ", &Student::first_name},
    {"ΟΝΟΜΑ ΠΑΤΕΡΑ", &Student::father_name},
    {"ΗΜ/ΝΙΑ ΓΕΝΝΗΣΗΣ", &Student::birth_date},
    {"ΑΡΙΘΜ. ΕΓΓΡΑΦΟΥ ΤΑΥΤΟΠΟΙΗΣΗΣ", &Student::identity_document},
    {"ΑΦΜ", &Student::afm},
    {"ΑΡΙΘΜΟΣ ΑΔΕΙΑΣ ΟΔΗΓΗΣΗΣ", &Student::driving_licence_number},
    {"ΥΠΑΡΧΟΥΣΕΣ ΚΑΤΗΓΟΡΙΕΣ", &Student::driving_licence_categories},
    {"ΗΜ/ΝΙΑ ΕΚΔΟΣΗΣ", &Student::issue_date},
    {"ΗΜ/ΝΙΑ ΛΗΞΗΣ", &Student::expiry_date},
    {"ΗΜΕΡΟΜΗΝΙΑ ΔΗΜΙΟΥΡΓΙΑΣ", &Student::created_at},
    {"ΑΡΙΘΜ. ΠΡΩΤΟΚΟΛΛΟΥ", &Student::protocol_number},
    {"ΚΑΤΗΓΟΡΙΑ", &Student::requested_category},
    {"ΓΛΩΣΣΑ ΘΕΩΡΗΤΙΚΗΣ ΕΞΕΤΑΣΗΣ", &Student::theory_language},
    {"ΚΩΔΙΚΟΣ ΕΓΓΡΑΦΟΥ", &Student::document_code},
}};

// Maps 0 to 'A' and 6 to 'G'. It yields a single letter, so the index must stay below 26.
constexpr char column(std::size_t index) {
    return static_cast<char>('A' + index);
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (const std::string& part : parts) {
        // The test is on the text so far, not on the position: empty parts at the start leave no
        // separator, but an empty part further on does. Callers that want no gaps must drop empty
        // parts first.
        if (!out.empty()) {
            out += separator;
        }
        out += part;
    }
    return out;
}

// Rows 1 to 7, the same on both program sheets.
void write_sheet_head(XlsxSheet& sheet, const DocumentProject& doc, const std::string& heading) {
    sheet.merge('A', 1, 'G', 1, doc.school.school_name, &TITLE);
    sheet.merge('A', 2, 'G', 2, "ΑΡ. ΑΔΕΙΑΣ ΣΧΟΛΗΣ/ΕΚΠΑΙΔΕΥΤΗ/ΚΕΘΕΥΟ: " + doc.school.school_licences, &CENTRED);
    sheet.merge('A', 4, 'G', 4, heading, &HEADING);
    sheet.write('A', 6, "ΥΠΟΨΗΦΙΟΣ", &BOLD);
    sheet.write('B', 6, doc.student.last_name + " " + doc.student.first_name);
    sheet.write('D', 6, "ΠΑΤΕΡΑΣ", &BOLD);
    sheet.write('E', 6, doc.student.father_name);
    sheet.write('A', 7, "ΑΦΜ", &BOLD);
    sheet.write('B', 7, doc.student.afm);
    sheet.write('D', 7, "ΠΡΩΤΟΚΟΛΛΟ / ΚΑΤΗΓΟΡΙΑ", &BOLD);
    sheet.write('E', 7, protocol_summary(doc));
}

void write_table_header(XlsxSheet& sheet, const std::array<TableColumn, 7>& columns) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
        sheet.write(column(i), HEADER_ROW, columns[i].header, &TABLE_HEADER);
    }
}

// The signature title on `title_row`, the signer's name below it when there is one, and the
// school stamp from `stamp_row`, in columns E to G.
void write_signature(XlsxSheet& sheet, const DocumentProject& doc, std::string_view document_type, int title_row,
                     int stamp_row) {
    // The document type selects the title and signer, so the two kinds of sheet share this layout.
    const SignatureDetails signature = signature_details(doc, document_type);
    sheet.merge('E', title_row, 'G', title_row, signature.title, &BOLD_CENTRED);
    if (!signature.signer.empty()) {
        sheet.merge('E', title_row + 1, 'G', title_row + 1, signature.signer, &CENTRED);
    }
    const std::vector<std::string> lines = stamp_lines(doc);
    // The area has at least five rows and otherwise two more than the stamp has lines: 3 lines
    // give max(4, 4) and five rows, 6 lines give max(4, 7) and eight rows.
    const int last_row = stamp_row + std::max(4, static_cast<int>(lines.size()) + 1);
    // The merge has to come before the write below: it puts an empty text in the area, and the
    // stamp then replaces it in the first cell.
    sheet.merge('E', stamp_row, 'G', last_row, "", &STAMP);
    // The frame is drawn on the area's first cell only.
    sheet.write('E', stamp_row, joined(lines, "\n"), &STAMP_FIRST_CELL);
}

void set_column_widths(XlsxSheet& sheet, const std::array<double, 7>& widths) {
    for (std::size_t i = 0; i < widths.size(); ++i) {
        sheet.column_width(column(i), widths[i]);
    }
}

// Positions follow the number of lessons. Three lessons fill rows 11 to 13, the total goes to row
// 15, the completion sentence to 16, the signature title to 19 and the stamp to 22. Without
// lessons the total goes to row 12.
void write_theory_sheet(XlsxSheet& sheet, const DocumentProject& doc) {
    write_sheet_head(sheet, doc, "ΩΡΙΑΙΟ ΤΥΠΙΚΟ ΠΡΟΓΡΑΜΜΑ ΘΕΩΡΗΤΙΚΩΝ - " + doc.training_category);
    write_table_header(sheet, LESSON_HEADERS);
    int row = FIRST_LESSON_ROW;
    for (const TheoryLesson& lesson : doc.lessons) {
        const std::array<std::string, 7> values = lesson_row_values(lesson);
        for (std::size_t i = 0; i < values.size(); ++i) {
            sheet.write(column(i), row, values[i], &TABLE_CELL);
        }
        ++row;
    }
    const int last_lesson_row = row - 1; // the header row when there are no lessons
    // One empty row separates the table from the summary.
    const int summary_row = last_lesson_row + 2;
    sheet.merge('A', summary_row, 'G', summary_row,
                "Άθροισμα των συνολικών ωρών εκπαίδευσης: " + std::to_string(total_teaching_hours(doc)), &THEORY_TOTAL);
    sheet.merge('A', summary_row + 1, 'G', summary_row + 1, COMPLETION_TEXT, &COMPLETION);
    write_signature(sheet, doc, THEORY_DOCUMENT, summary_row + 4, summary_row + 7);

    set_column_widths(sheet, {15, 32, 22, 9, 15, 15, 70});
    // Keeps rows 1 to 10 in view while the lessons scroll.
    sheet.freeze_above(FIRST_LESSON_ROW);
    // The filter ends at the last lesson so that sorting or filtering leaves the summary alone;
    // without lessons it covers just the header row.
    sheet.autofilter('A', HEADER_ROW, 'G', last_lesson_row);
    sheet.print_landscape_one_page_wide();
    // Prints the head and the column titles again on each page of a long program.
    sheet.repeat_rows(1, HEADER_ROW);
}

// A practice row is printed when any value but its hours (which always read) is filled in.
bool printed(const std::array<std::string, 7>& values) {
    // Index 4, the hours, is left out; with it, a lesson nobody filled in would count as printed.
    constexpr std::array<std::size_t, 6> typed = {0, 1, 2, 3, 5, 6};
    return std::any_of(typed.begin(), typed.end(), [&values](std::size_t i) { return !values[i].empty(); });
}

std::string hours_line(const std::string& label, double hours) {
    return label + ": " + format_hours(hours) + " ώρες";
}

void write_practice_sheet(XlsxSheet& sheet, const DocumentProject& doc) {
    write_sheet_head(sheet, doc, "ΠΡΟΓΡΑΜΜΑ ΠΡΑΚΤΙΚΩΝ ΜΑΘΗΜΑΤΩΝ ΟΔΗΓΗΣΗΣ");
    write_table_header(sheet, PRACTICE_HEADERS);
    int row = FIRST_LESSON_ROW;
    for (const FlatPracticeLesson& flat : doc.practice_lessons) {
        const std::array<std::string, 7> values = practice_row_values(flat.lesson);
        // A skipped lesson doesn't advance `row`, so the table has no gaps and the summary moves
        // up accordingly.
        if (!printed(values)) {
            continue;
        }
        for (std::size_t i = 0; i < values.size(); ++i) {
            const bool left = i >= 1 && i <= 3; // vehicle, category, instructor
            sheet.write(column(i), row, values[i], left ? &TABLE_CELL_LEFT : &TABLE_CELL_CENTRED);
        }
        ++row;
    }
    const int summary_row = row + 1; // two rows below the last printed row, 12 when none is
    // The totals are computed from the project rather than added up in the loop above, so the rule
    // for what counts as an hour belongs to practice_summary.
    const PracticeSummary summary = practice_summary(doc);
    sheet.merge('A', summary_row, 'G', summary_row,
                "Συνολικές ώρες πρακτικής εκπαίδευσης: " + format_hours(summary.total), &PRACTICE_TOTAL);
    // The day texts are day/month/year, so ordering them as texts puts 02/03 before 10/01.
    int line = summary_row + 1;
    for (const auto& [day, hours] : summary.by_day) {
        sheet.merge('A', line, 'C', line, hours_line(day, hours));
        ++line;
    }
    // `line` runs on from the days, so the categories start on the row after the last day, though
    // in columns D to G.
    for (const auto& [category, hours] : summary.by_category) {
        sheet.merge('D', line, 'G', line, hours_line(category, hours));
        ++line;
    }
    // Leaves two free rows after the breakdown and keeps the title at least five rows below the
    // total. With the total on row 15, two days and one category, `line` is 19 and the title goes
    // to max(21, 20) = 21; with no breakdown it is max(18, 20) = 20.
    const int title_row = std::max(line + 2, summary_row + 5);
    write_signature(sheet, doc, PRACTICE_DOCUMENT, title_row, title_row + 3);

    set_column_widths(sheet, {16, 24, 28, 42, 18, 15, 15});
    sheet.freeze_above(FIRST_LESSON_ROW);
    sheet.print_landscape_one_page_wide();
}

// `protocol` and `category`, when given, stand for the student's own protocol number and
// requested category (a workbook of several programs lists all of them).
void write_particulars_sheet(XlsxWorkbook& book, const Student& student, const std::string* protocol,
                             const std::string* category, double value_width) {
    XlsxSheet sheet = book.add_sheet(PARTICULARS_SHEET);
    sheet.write('A', 1, "ΠΕΔΙΟ", &FIELD_HEADER);
    sheet.write('B', 1, "ΤΙΜΗ", &FIELD_HEADER);
    int row = 2;
    for (const PersonalField& field : PERSONAL_FIELDS) {
        // Points at the student's own value or at the caller's replacement, without copying. A
        // null argument means no replacement, but a pointer to an empty text does replace the
        // value and prints an empty cell.
        const std::string* value = &(student.*field.field);
        // The row is recognised by its member pointer, so changing a label or the order of
        // PERSONAL_FIELDS doesn't affect the replacement.
        if (field.field == &Student::protocol_number && protocol != nullptr) {
            value = protocol;
        } else if (field.field == &Student::requested_category && category != nullptr) {
            value = category;
        }
        sheet.write('A', row, field.label, &FIELD_LABEL);
        sheet.write('B', row, *value, &FIELD_VALUE);
        ++row;
    }
    sheet.column_width('A', 42);
    sheet.column_width('B', value_width);
}

using SheetWriter = void (*)(XlsxSheet&, const DocumentProject&);

void write_single(const std::filesystem::path& path, const DocumentProject& doc, const std::string& sheet_name,
                  SheetWriter write_sheet) {
    // The program sheet is added before the particulars, which makes it the first in the workbook.
    XlsxWorkbook book(path);
    XlsxSheet sheet = book.add_sheet(sheet_name);
    write_sheet(sheet, doc);
    write_particulars_sheet(book, doc.student, nullptr, nullptr, 55);
    book.save();
}

// Several programs in one workbook. Each program's sheet is written by the same writer as in
// its one-program workbook, so the two are the same sheet cell for cell.
void write_several(const std::filesystem::path& path, const Project& project, const std::vector<DocumentProject>& docs,
                   const std::string& prefix, const std::string& unnamed_prefix, SheetWriter write_sheet) {
    XlsxWorkbook book(path);
    // Lives across the loop so that each name is chosen with the earlier ones known, as two
    // programs may share a category.
    SheetNames names;
    for (std::size_t i = 0; i < docs.size(); ++i) {
        const std::string category = safe_text(docs[i].student.requested_category);
        // The number is the program's position, not a count of the unnamed ones: if only the
        // second program lacks a category, it gets the number 2.
        const std::string wanted = category.empty() ? unnamed_prefix + std::to_string(i + 1) : prefix + category;
        const std::string name = names.take(wanted);
        XlsxSheet sheet = book.add_sheet(name);
        write_sheet(sheet, docs[i]);
    }
    std::vector<std::string> categories;
    // Read from the whole project, since each element of docs carries only its own program's
    // category. Empty ones are dropped here so that the joined text has no stray separators.
    for (const DocumentProtocolEntry& entry : protocol_entries(project)) {
        if (!entry.requested_category.empty()) {
            categories.push_back(entry.requested_category);
        }
    }
    const std::string protocol = protocol_summary(project);
    const std::string category = joined(categories, " / ");
    write_particulars_sheet(book, project.student, &protocol, &category, 65);
    book.save();
}

} // namespace

void export_xlsx_single(const std::filesystem::path& path, const DocumentProject& project) {
    write_single(path, project, "Πρόγραμμα", write_theory_sheet);
}

void export_practice_xlsx_single(const std::filesystem::path& path, const DocumentProject& project) {
    write_single(path, project, "Πρακτικά", write_practice_sheet);
}

void export_xlsx(const std::filesystem::path& path, const Project& project) {
    const std::vector<DocumentProject> docs = theory_document_projects(project);
    // An empty list doesn't take this branch either: write_several then adds no program sheet, and
    // the workbook holds the particulars alone.
    if (docs.size() == 1) {
        export_xlsx_single(path, docs.front());
        return;
    }
    write_several(path, project, docs, "Θεωρία ", "Πρόγραμμα ", write_theory_sheet);
}

void export_practice_xlsx(const std::filesystem::path& path, const Project& project) {
    const std::vector<DocumentProject> docs = practice_document_projects(project);
    if (docs.size() == 1) {
        export_practice_xlsx_single(path, docs.front());
        return;
    }
    // Both prefixes are the same here, so an unnamed program differs from a named one only in
    // having a number where the category would be.
    write_several(path, project, docs, "Πρακτικά ", "Πρακτικά ", write_practice_sheet);
}

} // namespace korvel
