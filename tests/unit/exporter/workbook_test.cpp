/*
 * Writes theory and practice programs to workbooks in a temporary folder and reads the files back,
 * checking text, merged cells, styles, widths and print settings. The helpers build a project from
 * a fixed school and student plus generated lessons, and the row numbers expected in the tests
 * follow from how many lessons the helpers produce. Later tests compare sheets across workbooks,
 * check sheet naming, and make the export fail to see that an earlier file survives and no
 * temporary is left. Totals and other results are expected as finished text, never as formulas.
 */
#include "exporter/workbook_export.h"
#include "greek_locale.h"
#ifndef _WIN32
#include "unit/file_size_limit.h"
#endif
#include "xlsx_read_back.h"

#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <regex>

using namespace korvel;
using korvel::test::XlsxReadBack;
using korvel::test::XlsxSheetReadBack;

namespace {

// Colours are written as eight hex digits with the opacity first, here fully opaque. DARK is the
// fill of titles and headings and the font of totals, WHITE is the font on that fill, PALE fills
// labels and the practice total, and LINE is the colour of borders.
const std::string DARK = "FF17365D";
const std::string PALE = "FFD9EAF7";
const std::string WHITE = "FFFFFFFF";
const std::string LINE = "FF9E9E9E";

// A fresh temporary folder per test, so the directory listings further down see just that test's
// own files.
class WorkbookTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::filesystem::path path(const std::string& name) const {
        return std::filesystem::path(dir.path().toStdString()) / name;
    }
};

// Owner and study director are different people because the two kinds of sheet are signed by
// different ones: the director signs theory, the owner signs practice. Tests that need a field
// empty clear it afterwards.
Project school_project() {
    Project p;
    p.school.school_name = "ΣΧΟΛΗ ΟΔΗΓΩΝ ΑΛΦΑ";
    p.school.school_licences = "12/2019";
    p.school.school_address = "Ερμού 5, Αθήνα";
    p.school.school_phone = "2101234567";
    p.school.school_email = "info@alfa.gr";
    p.school.school_afm = "099999999";
    p.school.school_doy = "Α' Αθηνών";
    p.school.school_owner = "Μαρία Ιδιοκτήτρια";
    p.school.study_director = "Κώστας Διευθυντής";
    p.student.last_name = "Παπαδόπουλος";
    p.student.first_name = "Γιάννης";
    p.student.father_name = "Νίκος";
    p.student.afm = "123456789";
    p.student.birth_date = "02/02/2000";
    p.student.document_code = "ΚΩΔ-77";
    return p;
}

// Five lines in a single cell, built from the fields of school_project(). A change to those fields
// has to be made here too.
const std::string STAMP = "ΣΧΟΛΗ ΟΔΗΓΩΝ ΑΛΦΑ\nΕρμού 5, Αθήνα\nΤΗΛ: 2101234567 | EMAIL: info@alfa.gr\n"
                          "ΑΦΜ: 099999999 | ΔΟΥ: Α' Αθηνών\nΑΡ. ΑΔΕΙΩΝ: 12/2019";

std::vector<TheoryLesson> theory_lessons(int count) {
    std::vector<TheoryLesson> lessons;
    // Seven lessons share a date: index 0 to 6 fall on 01/05/2025 and index 21 to 27 on
    // 04/05/2025. A list of 28 therefore has 26 dated rows, and a list of three has no undated
    // row.
    for (int i = 0; i < count; ++i) {
        TheoryLesson lesson;
        // Two rows without a date: printed, but not counted.
        lesson.date = (i == 3 || i == 20) ? "" : QString("%1/05/2025").arg(1 + i / 7, 2, 10, QChar('0')).toStdString();
        lesson.instructor = "Γεωργίου";
        lesson.kind = "ΚΟΚ " + std::to_string(1 + i / 7);
        lesson.hours = "1";
        lesson.start = "08:00";
        lesson.end = "08:45";
        lesson.description = "Ενότητα " + std::to_string(i + 1);
        lessons.push_back(lesson);
    }
    return lessons;
}

// Makes one program per category, in the given order, all with equal lessons.
Project theory_project(const std::vector<std::string>& categories, int lessons = 28) {
    Project p = school_project();
    for (std::size_t i = 0; i < categories.size(); ++i) {
        // Protocol numbers come from the position: 111/2025, 222/2025, 333/2025. Repeated
        // categories therefore still have different protocols.
        p.theory_programs.push_back(TheoryProgram::make(std::to_string(111 * (i + 1)) + "/2025", categories[i], "",
                                                        "ΕΡΑΣΙΤΕΧΝΙΚΗ Β", "", true, theory_lessons(lessons)));
        // The entry is taken from the program just added, so the protocol list and the programs
        // cannot disagree.
        p.protocol_entries.push_back(p.theory_programs.back().protocol_entry());
    }
    // The student carries the same list as the project, so both have to be filled.
    p.student.protocol_entries = p.protocol_entries;
    return p;
}

// A row without a date gets no instructor either. That is how an empty row can be written with
// hours alone.
PracticeLesson practice_row(std::string date, std::string vehicle, std::string category, std::string hours,
                            std::string start = "", std::string end = "") {
    return {date, vehicle, category, date.empty() ? "" : "Γεωργίου", hours, start, end};
}

// Three days and two categories, a blank row (skipped) and a row with only a vehicle
// (printed, not counted).
PracticeProgram practice_program(std::string category) {
    // Counts 1 + 2 + 1,5 = 4,5 hours. The second row gives no hours, and its 08:00–09:30 is 90
    // minutes, two lessons of 45. The fourth gives "1,5" with a decimal comma and no times. The
    // two undated rows add nothing, and the dates are deliberately not in calendar order.
    PracticeProgram program;
    program.protocol_number = "111/2025";
    program.requested_category = std::move(category);
    program.practice_category = "ΕΡΑΣΙΤΕΧΝΙΚΗ Β";
    program.lessons = {
        practice_row("10/01/2025", "ΙΚΑ-1234", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β", "1", "08:00", "08:45"),
        practice_row("02/03/2025", "ΙΚΑ-1234", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β", "", "08:00", "09:30"),
        practice_row("", "", "", "1"),
        practice_row("05/02/2025", "ΙΚΑ-9", "ΜΟΤΟ Α2", "1,5"),
        practice_row("", "ΙΚΑ-7", "", "1"),
    };
    return program;
}

// Binary mode keeps the bytes as they are on disk, so two reads can be compared to show that a
// file was not touched.
std::string read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Covers the seven columns A to G that both kinds of program sheet use; a cell without content is
// expected as an empty text.
std::vector<std::string> row_texts(const XlsxSheetReadBack& sheet, int row) {
    std::vector<std::string> out;
    for (char col = 'A'; col <= 'G'; ++col) {
        out.push_back(sheet.text(col + std::to_string(row)));
    }
    return out;
}

// Takes the first match of the path. A missing node or attribute gives an empty string, so a lost
// element shows up as a failed comparison and not as a crash.
std::string attribute(const XlsxSheetReadBack& sheet, const char* path, const char* name) {
    return sheet.xml.select_node(path).node().attribute(name).value();
}

// What every program sheet shares: frozen panes at A11 and landscape printing fitted to one
// page wide with as many pages down as needed.
void expect_frozen_and_printed_one_page_wide(const XlsxSheetReadBack& sheet) {
    // Ten rows stay in place, the last of them the table's heading, so A11 is the first cell that
    // scrolls.
    EXPECT_EQ(attribute(sheet, "/worksheet/sheetViews/sheetView/pane", "state"), "frozen");
    EXPECT_EQ(attribute(sheet, "/worksheet/sheetViews/sheetView/pane", "topLeftCell"), "A11");
    EXPECT_EQ(attribute(sheet, "/worksheet/sheetViews/sheetView/pane", "ySplit"), "10");
    EXPECT_EQ(attribute(sheet, "/worksheet/sheetPr/pageSetUpPr", "fitToPage"), "1");
    const pugi::xml_node setup = sheet.xml.select_node("/worksheet/pageSetup").node();
    EXPECT_STREQ(setup.attribute("orientation").value(), "landscape");
    EXPECT_EQ(setup.attribute("fitToWidth").as_int(1), 1); // absent means 1
    // Absence would mean one page down, like the width above, so the attribute itself has to be
    // there and hold 0, which sets no limit. A failed ASSERT leaves this helper but not the test
    // that called it.
    ASSERT_TRUE(setup.attribute("fitToHeight"));
    EXPECT_EQ(setup.attribute("fitToHeight").as_int(), 0);
}

// Looks for the formula element with and without attributes. Searching for a bare "<f" would also
// match other elements that begin with that letter.
bool has_formula(const XlsxReadBack& book) {
    for (const auto& [name, text] : book.parts()) {
        if (name.rfind("xl/worksheets/", 0) == 0 &&
            (text.find("<f>") != std::string::npos || text.find("<f ") != std::string::npos)) {
            return true;
        }
    }
    return false;
}

} // namespace

// Rows 11 to 38 hold the 28 lessons and row 39 stays blank. The total is then on 40, the
// completion text on 41, the signature on 44 and 45, and the stamp from 47. Another number of
// lessons moves all of these together.
TEST_F(WorkbookTest, TheoryProgramOf28LessonsLaysOutTableSummarySignatureAndStamp) {
    export_xlsx(path("b.xlsx"), theory_project({"Β"}));
    const XlsxReadBack book(path("b.xlsx"));
    ASSERT_EQ(book.sheet_names(), (std::vector<std::string>{"Πρόγραμμα", "Στοιχεία ΔΕΕ"}));
    const XlsxSheetReadBack& sheet = book.sheet("Πρόγραμμα");

    EXPECT_EQ(sheet.text("A1"), "ΣΧΟΛΗ ΟΔΗΓΩΝ ΑΛΦΑ");
    EXPECT_EQ(sheet.text("A2"), "ΑΡ. ΑΔΕΙΑΣ ΣΧΟΛΗΣ/ΕΚΠΑΙΔΕΥΤΗ/ΚΕΘΕΥΟ: 12/2019");
    EXPECT_EQ(sheet.text("A4"), "ΩΡΙΑΙΟ ΤΥΠΙΚΟ ΠΡΟΓΡΑΜΜΑ ΘΕΩΡΗΤΙΚΩΝ - ΕΡΑΣΙΤΕΧΝΙΚΗ Β");
    // The empty texts are part of the check: they show that nothing was written beside the values.
    EXPECT_EQ(row_texts(sheet, 6),
              (std::vector<std::string>{"ΥΠΟΨΗΦΙΟΣ", "Παπαδόπουλος Γιάννης", "", "ΠΑΤΕΡΑΣ", "Νίκος", "", ""}));
    EXPECT_EQ(row_texts(sheet, 7),
              (std::vector<std::string>{"ΑΦΜ", "123456789", "", "ΠΡΩΤΟΚΟΛΛΟ / ΚΑΤΗΓΟΡΙΑ", "111/2025 - Β", "", ""}));
    EXPECT_EQ(row_texts(sheet, 10),
              (std::vector<std::string>{"ΗΜΕΡΟΜΗΝΙΑ", "ΔΙΔΑΣΚΩΝ", "ΕΙΔΟΣ ΕΚΠΑΙΔΕΥΣΗΣ", "ΩΡΕΣ", "ΩΡΑ ΕΝΑΡΞΗΣ",
                                        "ΩΡΑ ΛΗΞΗΣ", "ΠΕΡΙΓΡΑΦΗ ΕΚΠΑΙΔΕΥΤΙΚΗΣ ΕΝΟΤΗΤΑΣ"}));
    EXPECT_EQ(row_texts(sheet, 11),
              (std::vector<std::string>{"01/05/2025", "Γεωργίου", "ΚΟΚ 1", "1", "08:00", "08:45", "Ενότητα 1"}));
    // Rows without a date are written too.
    EXPECT_EQ(row_texts(sheet, 14),
              (std::vector<std::string>{"", "Γεωργίου", "ΚΟΚ 1", "1", "08:00", "08:45", "Ενότητα 4"}));
    EXPECT_EQ(sheet.text("G38"), "Ενότητα 28");
    EXPECT_FALSE(sheet.has_cell("A39"));

    // 28 rows less the two without a date.
    EXPECT_EQ(sheet.text("A40"), "Άθροισμα των συνολικών ωρών εκπαίδευσης: 26");
    EXPECT_EQ(sheet.text("A41"), COMPLETION_TEXT);
    EXPECT_EQ(sheet.text("E44"), "Ο ΔΙΕΥΘΥΝΤΗΣ ΣΠΟΥΔΩΝ");
    EXPECT_EQ(sheet.text("E45"), "Κώστας Διευθυντής");
    EXPECT_EQ(sheet.text("E47"), STAMP);
    // Every merged range of the sheet is listed, so an extra merge fails the test as well as a
    // missing one. The stamp takes seven rows.
    EXPECT_EQ(sheet.merged(), (std::vector<std::string>{"A1:G1", "A2:G2", "A4:G4", "A40:G40", "A41:G41", "E44:G44",
                                                        "E45:G45", "E47:G53"}));

    const auto title = sheet.style("A1");
    EXPECT_TRUE(title.bold);
    EXPECT_EQ(title.size, 15);
    EXPECT_EQ(title.font_colour, WHITE);
    EXPECT_EQ(title.fill, DARK);
    EXPECT_EQ(title.horizontal, "center");
    EXPECT_EQ(sheet.style("A2").horizontal, "center");
    EXPECT_FALSE(sheet.style("A2").bold);
    EXPECT_TRUE(sheet.style("A4").bold);
    EXPECT_EQ(sheet.style("A4").size, 13);
    EXPECT_TRUE(sheet.style("A6").bold);
    EXPECT_FALSE(sheet.style("B6").bold);
    EXPECT_TRUE(sheet.style("D7").bold);

    // G10 stands for the whole heading row, as the last of its cells.
    const auto header = sheet.style("G10");
    EXPECT_TRUE(header.bold);
    EXPECT_EQ(header.font_colour, WHITE);
    EXPECT_EQ(header.fill, DARK);
    EXPECT_EQ(header.horizontal, "center");
    EXPECT_EQ(header.vertical, "center");
    EXPECT_TRUE(header.wrap);
    EXPECT_TRUE(header.thin_border_all(LINE));
    // The first and last lesson, one from the middle, and A14, which has no text because its row
    // is undated: the border must be drawn round empty cells too.
    for (const char* cell : {"A11", "D25", "A14", "G38"}) {
        const auto style = sheet.style(cell);
        EXPECT_TRUE(style.thin_border_all(LINE)) << cell;
        EXPECT_EQ(style.vertical, "top") << cell;
        EXPECT_TRUE(style.wrap) << cell;
        EXPECT_EQ(style.fill, "") << cell;
    }
    // The theory total is bold and dark but, unlike the practice one, its fill is not checked
    // here.
    const auto total = sheet.style("A40");
    EXPECT_TRUE(total.bold);
    EXPECT_EQ(total.size, 11);
    EXPECT_EQ(total.font_colour, DARK);
    EXPECT_EQ(total.horizontal, "left");
    EXPECT_TRUE(sheet.style("A41").italic);
    EXPECT_TRUE(sheet.style("A41").wrap);
    EXPECT_EQ(sheet.style("A41").horizontal, "left");
    EXPECT_TRUE(sheet.style("E44").bold);
    EXPECT_EQ(sheet.style("E44").horizontal, "center");
    EXPECT_EQ(sheet.style("E45").horizontal, "center");
    const auto stamp = sheet.style("E47");
    EXPECT_EQ(stamp.horizontal, "center");
    EXPECT_EQ(stamp.vertical, "center");
    EXPECT_TRUE(stamp.wrap);
    EXPECT_TRUE(stamp.thin_border_all(LINE));
    EXPECT_TRUE(sheet.style("F50").border_style.empty()); // the frame is on the first cell only

    // One width per column from A to G; the loop turns the letter into an index by subtracting
    // 'A'.
    const std::vector<double> widths = {15, 32, 22, 9, 15, 15, 70};
    for (char col = 'A'; col <= 'G'; ++col) {
        EXPECT_EQ(sheet.width(col), widths[col - 'A']) << col;
    }
    expect_frozen_and_printed_one_page_wide(sheet);
    // The filter covers the heading and the lessons and stops before the blank row, so sorting or
    // filtering leaves the total and the signature alone.
    EXPECT_EQ(attribute(sheet, "/worksheet/autoFilter", "ref"), "A10:G38");
    bool print_titles = false;
    // Names are picked by their text because a filter adds a defined name of its own to the
    // workbook.
    for (const auto& name : book.defined_names()) {
        if (name.name == "_xlnm.Print_Titles") {
            print_titles = true;
            // The sheet is given by its index counted from 0, so this is the first sheet.
            EXPECT_EQ(name.local_sheet, "0");
            EXPECT_EQ(name.text, "'Πρόγραμμα'!$1:$10");
        }
    }
    // If the name were absent, the loop above would check nothing and pass; the flag catches that.
    EXPECT_TRUE(print_titles);
    EXPECT_FALSE(has_formula(book));
}

TEST_F(WorkbookTest, TheoryProgramWithoutLessonsOrSchoolKeepsTheRowsAndAnEmptyStamp) {
    // Zero lessons leave the heading at row 10 as the last row of the table, so the total moves up
    // to 12 and the signature to 16.
    Project p = theory_project({"Β"}, 0);
    p.school = {};
    export_xlsx(path("empty.xlsx"), p);
    const XlsxReadBack book(path("empty.xlsx"));
    const XlsxSheetReadBack& sheet = book.sheet("Πρόγραμμα");
    EXPECT_EQ(sheet.text("A12"), "Άθροισμα των συνολικών ωρών εκπαίδευσης: 0");
    EXPECT_EQ(sheet.text("A13"), COMPLETION_TEXT);
    EXPECT_EQ(sheet.text("E16"), "Ο ΔΙΕΥΘΥΝΤΗΣ ΣΠΟΥΔΩΝ");
    EXPECT_FALSE(sheet.has_cell("E17")); // no director, no name line
    // The stamp has no text without a school, yet its framed box is still drawn, leaving room for
    // a stamp by hand.
    EXPECT_EQ(sheet.text("E19"), "");
    EXPECT_TRUE(sheet.style("E19").thin_border_all(LINE));
    // The empty stamp takes five rows, 19 to 23, against seven for the filled one. E17 is not
    // merged because no name is written there.
    EXPECT_EQ(sheet.merged(),
              (std::vector<std::string>{"A1:G1", "A2:G2", "A4:G4", "A12:G12", "A13:G13", "E16:G16", "E19:G23"}));
    // The filter remains, on the heading row alone.
    EXPECT_EQ(attribute(sheet, "/worksheet/autoFilter", "ref"), "A10:G10");
}

// libxlsxwriter writes widths, margins and font sizes with printf. A program that left a Greek
// locale in place (Qt sets it from the environment) must still get numbers with a point: a
// spreadsheet program refuses left="0,7".
TEST_F(WorkbookTest, NumbersInTheFileKeepTheirPointUnderTheGreekLocale) {
    // Without that locale on the machine the exports would run with a decimal point anyway and the
    // test would prove nothing, so its absence is a failure.
    ASSERT_TRUE(test::greek_locale_available());
    Project p = school_project();
    p.practice_programs = {practice_program("Β"), practice_program("Α2")};
    p.theory_programs = {TheoryProgram::make("111/2025", "Β", "", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β", "", true, theory_lessons(3))};
    {
        // In force for the two exports and gone at the end of the block, before the files are read
        // back.
        const test::GreekLocale greek;
        export_practice_xlsx(path("practice.xlsx"), p);
        export_xlsx(path("theory.xlsx"), p);
    }
    // Matches a quoted attribute value such as ="0,7". Cell text such as 4,50 is not an attribute,
    // so the commas that belong in Greek text do not count.
    const std::regex comma_number(R"re(="-?[0-9]+,[0-9]+")re");
    for (const char* name : {"practice.xlsx", "theory.xlsx"}) {
        const XlsxReadBack book(path(name));
        for (const auto& [part, text] : book.parts()) {
            EXPECT_FALSE(std::regex_search(text, comma_number)) << name << " " << part;
        }
        const XlsxSheetReadBack& sheet = book.sheet(book.sheet_names().front());
        // A real fractional number, read from the first sheet of each workbook, to show that the
        // point is there and not just that the comma is missing.
        EXPECT_EQ(attribute(sheet, "/worksheet/pageMargins", "left"), "0.7") << name;
    }
    const XlsxReadBack practice(path("practice.xlsx"));
    const XlsxSheetReadBack& sheet = practice.sheet("Πρακτικά Β");
    // Hours are text with a comma whatever the locale. This is the third printed row, since the
    // blank one is skipped.
    EXPECT_EQ(sheet.text("E13"), "1,50");
    EXPECT_EQ(sheet.text("A16"), "Συνολικές ώρες πρακτικής εκπαίδευσης: 4,50");
    EXPECT_DOUBLE_EQ(sheet.width('D'), 42);
}

// Of the five rows given, four are printed, in rows 11 to 14, because the blank one leaves no gap.
// The total stands on row 16 after one empty row, followed by one line per day and then one per
// category.
TEST_F(WorkbookTest, PracticeProgramPrintsFilledRowsThenDayAndCategoryTotals) {
    Project p = school_project();
    p.practice_programs = {practice_program("Β")};
    export_practice_xlsx(path("p.xlsx"), p);
    const XlsxReadBack book(path("p.xlsx"));
    ASSERT_EQ(book.sheet_names(), (std::vector<std::string>{"Πρακτικά", "Στοιχεία ΔΕΕ"}));
    const XlsxSheetReadBack& sheet = book.sheet("Πρακτικά");

    EXPECT_EQ(sheet.text("A4"), "ΠΡΟΓΡΑΜΜΑ ΠΡΑΚΤΙΚΩΝ ΜΑΘΗΜΑΤΩΝ ΟΔΗΓΗΣΗΣ");
    // The protocol and the requested category, which need not be the category written on the
    // lessons.
    EXPECT_EQ(sheet.text("E7"), "111/2025 - Β");
    EXPECT_EQ(row_texts(sheet, 10),
              (std::vector<std::string>{"ΗΜΕΡΟΜΗΝΙΑ", "ΑΡ. ΚΥΚΛ. ΟΧΗΜΑΤΟΣ", "ΚΑΤΗΓΟΡΙΑ", "ΕΚΠΑΙΔΕΥΤΗΣ",
                                        "ΔΙΔΑΚΤΙΚΕΣ ΩΡΕΣ", "ΩΡΑ ΑΡΧΗ", "ΩΡΑ ΤΕΛΟΣ"}));
    EXPECT_EQ(row_texts(sheet, 11), (std::vector<std::string>{"10/01/2025", "ΙΚΑ-1234", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β", "Γεωργίου",
                                                              "1", "08:00", "08:45"}));
    // The hours were left empty in the input and are worked out from the times: 90 minutes are 2
    // lessons.
    EXPECT_EQ(row_texts(sheet, 12), (std::vector<std::string>{"02/03/2025", "ΙΚΑ-1234", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β", "Γεωργίου",
                                                              "2", "08:00", "09:30"}));
    // Whole hours print without decimals and others with two, so "1,5" becomes "1,50". With no
    // times given, the two time cells stay empty.
    EXPECT_EQ(row_texts(sheet, 13),
              (std::vector<std::string>{"05/02/2025", "ΙΚΑ-9", "ΜΟΤΟ Α2", "Γεωργίου", "1,50", "", ""}));
    // The row shows its one hour although the total below leaves it out.
    EXPECT_EQ(row_texts(sheet, 14), (std::vector<std::string>{"", "ΙΚΑ-7", "", "", "1", "", ""}));
    EXPECT_FALSE(sheet.has_cell("A15"));

    // S = 16; three days, two categories; the title at S + 8.
    EXPECT_EQ(sheet.text("A16"), "Συνολικές ώρες πρακτικής εκπαίδευσης: 4,50");
    // The days follow neither the order of the rows nor the calendar from the oldest: 02/03,
    // 05/02, 10/01.
    EXPECT_EQ(sheet.text("A17"), "02/03/2025: 2 ώρες");
    EXPECT_EQ(sheet.text("A18"), "05/02/2025: 1,50 ώρες");
    EXPECT_EQ(sheet.text("A19"), "10/01/2025: 1 ώρες");
    // Adds up across days: 1 on 10/01 and 2 on 02/03 share this category. The category lines sit
    // in D to G, the day lines in A to C.
    EXPECT_EQ(sheet.text("D20"), "ΕΡΑΣΙΤΕΧΝΙΚΗ Β: 3 ώρες");
    EXPECT_EQ(sheet.text("D21"), "ΜΟΤΟ Α2: 1,50 ώρες");
    // Practice is signed by the school's owner, where theory has the study director.
    EXPECT_EQ(sheet.text("E24"), "Ο ΙΔΙΟΚΤΗΤΗΣ ΤΗΣ ΣΧΟΛΗΣ");
    EXPECT_EQ(sheet.text("E25"), "Μαρία Ιδιοκτήτρια");
    EXPECT_EQ(sheet.text("E27"), STAMP);
    EXPECT_EQ(sheet.merged(),
              (std::vector<std::string>{"A1:G1", "A2:G2", "A4:G4", "A16:G16", "A17:C17", "A18:C18", "A19:C19",
                                        "D20:G20", "D21:G21", "E24:G24", "E25:G25", "E27:G33"}));

    // Dates, hours and times are centred while vehicle, category and instructor go to the left, so
    // both groups are checked in the same row.
    for (const char* cell : {"A11", "E11", "F11", "G11"}) {
        EXPECT_EQ(sheet.style(cell).horizontal, "center") << cell;
    }
    for (const char* cell : {"B11", "C11", "D11"}) {
        EXPECT_EQ(sheet.style(cell).horizontal, "left") << cell;
    }
    EXPECT_TRUE(sheet.style("A14").thin_border_all(LINE));
    EXPECT_EQ(sheet.style("A14").vertical, "top");
    EXPECT_TRUE(sheet.style("A14").wrap);
    const auto total = sheet.style("A16");
    EXPECT_TRUE(total.bold);
    EXPECT_EQ(total.font_colour, DARK);
    // The pale fill marks the total alone; the day lines below it have none.
    EXPECT_EQ(total.fill, PALE);
    EXPECT_FALSE(sheet.style("A17").bold);
    EXPECT_EQ(sheet.style("A17").fill, "");
    EXPECT_TRUE(sheet.style("E24").bold);
    EXPECT_TRUE(sheet.style("E27").thin_border_all(LINE));

    const std::vector<double> widths = {16, 24, 28, 42, 18, 15, 15};
    for (char col = 'A'; col <= 'G'; ++col) {
        EXPECT_EQ(sheet.width(col), widths[col - 'A']) << col;
    }
    expect_frozen_and_printed_one_page_wide(sheet);
    // Practice sheets have no filter, so the element must be absent and not just empty.
    EXPECT_FALSE(sheet.xml.select_node("/worksheet/autoFilter"));
    EXPECT_TRUE(book.defined_names().empty()); // neither a filter nor repeated rows
    EXPECT_FALSE(has_formula(book));
}

TEST_F(WorkbookTest, PracticeProgramWithoutDatedRowsStillTotalsAndSigns) {
    Project p = school_project();
    p.school.school_owner.clear();
    PracticeProgram program = practice_program("Β");
    // A row with hours alone counts as blank. It is neither printed nor added, so the total is 0
    // and not 2.
    program.lessons = {practice_row("", "", "", "2")};
    p.practice_programs = {program};
    export_practice_xlsx(path("p.xlsx"), p);
    const XlsxReadBack book(path("p.xlsx"));
    const XlsxSheetReadBack& sheet = book.sheet("Πρακτικά");
    EXPECT_FALSE(sheet.has_cell("A11"));
    // With no rows the total is on 12, as in an empty theory sheet, and no day or category lines
    // follow it.
    EXPECT_EQ(sheet.text("A12"), "Συνολικές ώρες πρακτικής εκπαίδευσης: 0");
    EXPECT_EQ(sheet.text("E17"), "Ο ΙΔΙΟΚΤΗΤΗΣ ΤΗΣ ΣΧΟΛΗΣ");
    // The owner's name was cleared, so its line is not written and not merged; the title and the
    // stamp keep their places.
    EXPECT_FALSE(sheet.has_cell("E18"));
    EXPECT_EQ(sheet.text("E20"), STAMP);
    EXPECT_EQ(sheet.merged(), (std::vector<std::string>{"A1:G1", "A2:G2", "A4:G4", "A12:G12", "E17:G17", "E20:G26"}));
}

TEST_F(WorkbookTest, ParticularsSheetOfOneProgramOrOfTheWholeProject) {
    const Project p = theory_project({"Β", "Α2"});
    export_xlsx(path("two.xlsx"), p);
    // The project is first narrowed to its second program, so this file has to show 222/2025 and
    // Α2 and nothing of Β.
    export_xlsx_single(path("one.xlsx"), project_for_theory_program(p, p.theory_programs[1]));
    // Label i belongs on row i + 1, with the heading "ΠΕΔΙΟ" on row 1.
    const std::vector<std::string> labels = {"ΠΕΔΙΟ",
                                             "ΕΠΩΝΥΜΟ",
                                             "ΟΝΟΜΑ",
                                             "ΟΝΟΜΑ ΠΑΤΕΡΑ",
                                             "ΗΜ/ΝΙΑ ΓΕΝΝΗΣΗΣ",
                                             "ΑΡΙΘΜ. ΕΓΓΡΑΦΟΥ ΤΑΥΤΟΠΟΙΗΣΗΣ",
                                             "ΑΦΜ",
                                             "ΑΡΙΘΜΟΣ ΑΔΕΙΑΣ ΟΔΗΓΗΣΗΣ",
                                             "ΥΠΑΡΧΟΥΣΕΣ ΚΑΤΗΓΟΡΙΕΣ",
                                             "ΗΜ/ΝΙΑ ΕΚΔΟΣΗΣ",
                                             "ΗΜ/ΝΙΑ ΛΗΞΗΣ",
                                             "ΗΜΕΡΟΜΗΝΙΑ ΔΗΜΙΟΥΡΓΙΑΣ",
                                             "ΑΡΙΘΜ. ΠΡΩΤΟΚΟΛΛΟΥ",
                                             "ΚΑΤΗΓΟΡΙΑ",
                                             "ΓΛΩΣΣΑ ΘΕΩΡΗΤΙΚΗΣ ΕΞΕΤΑΣΗΣ",
                                             "ΚΩΔΙΚΟΣ ΕΓΓΡΑΦΟΥ"};
    struct Case {
        std::string file;
        std::string protocol;
        std::string category;
        double width;
    };
    // The whole project joins number and category for each program with " | " and the categories
    // with " / ", in a wider column. A single program shows the number alone, as its category has
    // a row of its own.
    for (const Case& c :
         {Case{"two.xlsx", "111/2025 - Β | 222/2025 - Α2", "Β / Α2", 65}, Case{"one.xlsx", "222/2025", "Α2", 55}}) {
        SCOPED_TRACE(c.file);
        const XlsxReadBack book(path(c.file));
        const XlsxSheetReadBack& sheet = book.sheet("Στοιχεία ΔΕΕ");
        // The particulars come after the program sheets, however many there are.
        EXPECT_EQ(book.sheet_names().back(), "Στοιχεία ΔΕΕ");
        for (std::size_t i = 0; i < labels.size(); ++i) {
            EXPECT_EQ(sheet.text("A" + std::to_string(i + 1)), labels[i]);
        }
        EXPECT_EQ(sheet.text("B1"), "ΤΙΜΗ");
        EXPECT_EQ(sheet.text("B2"), "Παπαδόπουλος");
        EXPECT_EQ(sheet.text("B5"), "02/02/2000");
        EXPECT_EQ(sheet.text("B13"), c.protocol);
        EXPECT_EQ(sheet.text("B14"), c.category);
        EXPECT_EQ(sheet.text("B16"), "ΚΩΔ-77");
        // Sixteen rows and no more: a new field needs a label above and a new number here.
        EXPECT_FALSE(sheet.has_cell("A17"));
        EXPECT_EQ(sheet.width('A'), 42);
        EXPECT_EQ(sheet.width('B'), c.width);
        for (const char* cell : {"A1", "B1"}) {
            EXPECT_TRUE(sheet.style(cell).bold);
            EXPECT_EQ(sheet.style(cell).font_colour, WHITE);
            EXPECT_EQ(sheet.style(cell).fill, DARK);
        }
        EXPECT_TRUE(sheet.style("A9").bold);
        // Labels are bold on the pale fill and values are plain, but both have the border. Row 9
        // stands for all the rows below the heading.
        EXPECT_EQ(sheet.style("A9").fill, PALE);
        EXPECT_TRUE(sheet.style("A9").thin_border_all(LINE));
        EXPECT_FALSE(sheet.style("B9").bold);
        EXPECT_TRUE(sheet.style("B9").thin_border_all(LINE));
    }
}

// Guards against a sheet taking something from its neighbours, such as a row position, a style or
// a width, when several are written into one workbook.
TEST_F(WorkbookTest, EveryProgramSheetOfSeveralIsTheSheetOfItsOwnWorkbook) {
    Project p = theory_project({"Β", "Α2"});
    // The second program gets fewer lessons and another training category than the first, so that
    // a sheet written from the wrong program cannot pass for the right one.
    p.theory_programs[1].lessons.resize(3);
    p.theory_programs[1].training_category = "ΜΟΤΟ";
    p.practice_programs = {practice_program("Β"), practice_program("Α2")};
    p.practice_programs[1].protocol_number = "222/2025";
    // One lesson against the five of the first practice program, for the same reason.
    p.practice_programs[1].lessons.resize(1);

    export_xlsx(path("theory.xlsx"), p);
    export_practice_xlsx(path("practice.xlsx"), p);
    const XlsxReadBack theory(path("theory.xlsx"));
    const XlsxReadBack practice(path("practice.xlsx"));
    EXPECT_EQ(theory.sheet_names(), (std::vector<std::string>{"Θεωρία Β", "Θεωρία Α2", "Στοιχεία ΔΕΕ"}));
    EXPECT_EQ(practice.sheet_names(), (std::vector<std::string>{"Πρακτικά Β", "Πρακτικά Α2", "Στοιχεία ΔΕΕ"}));

    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const auto single_theory = path("theory_" + std::to_string(i) + ".xlsx");
        // The program narrowed to a project of its own must give the same sheet as inside the
        // shared workbook. The names differ, "Πρόγραμμα" against "Θεωρία Β", so the sheets are
        // compared by content.
        export_xlsx_single(single_theory, project_for_theory_program(p, p.theory_programs[i]));
        EXPECT_EQ(theory.sheet(theory.sheet_names()[i]).canonical(),
                  XlsxReadBack(single_theory).sheet("Πρόγραμμα").canonical());
        const auto single_practice = path("practice_" + std::to_string(i) + ".xlsx");
        export_practice_xlsx_single(single_practice, project_for_practice_program(p, p.practice_programs[i]));
        EXPECT_EQ(practice.sheet(practice.sheet_names()[i]).canonical(),
                  XlsxReadBack(single_practice).sheet("Πρακτικά").canonical());
    }
    // The sheets differ where their programs differ.
    EXPECT_NE(theory.sheet("Θεωρία Β").canonical(), theory.sheet("Θεωρία Α2").canonical());
    // The title follows the program's training category, not the requested one that is in the
    // sheet's name.
    EXPECT_EQ(theory.sheet("Θεωρία Α2").text("A4"), "ΩΡΙΑΙΟ ΤΥΠΙΚΟ ΠΡΟΓΡΑΜΜΑ ΘΕΩΡΗΤΙΚΩΝ - ΜΟΤΟ");

    // Repeated rows belong to each theory sheet; the practice sheets have none.
    std::vector<std::string> titles;
    for (const auto& name : theory.defined_names()) {
        if (name.name == "_xlnm.Print_Titles") {
            titles.push_back(name.local_sheet + " " + name.text);
        }
    }
    // Sorted, so that the order in which the file lists its names does not matter.
    std::sort(titles.begin(), titles.end());
    // Each entry pairs the sheet's index with a range that names the same sheet, so titles
    // attached to the wrong sheet would show.
    EXPECT_EQ(titles, (std::vector<std::string>{"0 'Θεωρία Β'!$1:$10", "1 'Θεωρία Α2'!$1:$10"}));
    EXPECT_TRUE(practice.defined_names().empty());
}

TEST_F(WorkbookTest, SheetNamesAreCutToExcelsLimitAndNumberedWhenRepeated) {
    const QString long_category = QString("ΑΒΓΔΕ").repeated(8); // 40 characters
    // Excel allows 31 characters: the prefix "Θεωρία " takes 7, which leaves 24 of the 40. The cut
    // is made on QString because in UTF-8 a Greek letter takes two bytes, and a cut by bytes would
    // be too short or split a letter.
    const std::string cut31 = QString(QString("Θεωρία ") + long_category).left(31).toStdString();
    // Two characters fewer, to make room for " 2" within the same 31.
    const std::string cut29 = QString(QString("Θεωρία ") + long_category).left(29).toStdString();
    struct Case {
        bool practice;
        std::vector<std::string> categories;
        std::vector<std::string> names;
    };
    // Names are given out in program order, and the first to ask for a name gets it unchanged. A
    // program without a category is named by its position, so it starts at 1 even when nothing
    // repeats.
    const std::vector<Case> cases = {
        {false, {"Β", "Β"}, {"Θεωρία Β", "Θεωρία Β 2"}},
        {false, {"Β", "Β", "Β"}, {"Θεωρία Β", "Θεωρία Β 2", "Θεωρία Β 3"}},
        // A number already taken by another category's own name is skipped, in either order.
        {false, {"Β 2", "Β", "Β"}, {"Θεωρία Β 2", "Θεωρία Β", "Θεωρία Β 3"}},
        {false, {"Β", "Β", "Β 2"}, {"Θεωρία Β", "Θεωρία Β 2", "Θεωρία Β 2 2"}},
        {false, {long_category.toStdString(), long_category.toStdString()}, {cut31, cut29 + " 2"}},
        {false, {"", ""}, {"Πρόγραμμα 1", "Πρόγραμμα 2"}},
        {false, {"", "Α1"}, {"Πρόγραμμα 1", "Θεωρία Α1"}},
        {true, {"", ""}, {"Πρακτικά 1", "Πρακτικά 2"}},
        {true, {"Β", "Β"}, {"Πρακτικά Β", "Πρακτικά Β 2"}},
        // Excel compares sheet names without regard to case, Greek letters included.
        {false, {"β", "Β"}, {"Θεωρία β", "Θεωρία Β 2"}},
        // Characters Excel refuses in a sheet name.
        {false, {"Β/ΒΕ", "C:D"}, {"Θεωρία Β_ΒΕ", "Θεωρία C_D"}},
    };
    for (const Case& c : cases) {
        Project p = school_project();
        for (const std::string& category : c.categories) {
            if (c.practice) {
                PracticeProgram program;
                program.requested_category = category;
                p.practice_programs.push_back(program);
            } else {
                // No protocol number, since the names must come from the category and the position
                // alone.
                p.theory_programs.push_back(TheoryProgram::make("", category));
            }
        }
        const auto file = path("names.xlsx");
        // Every case writes over the same file, so each export after the first also replaces an
        // existing workbook.
        c.practice ? export_practice_xlsx(file, p) : export_xlsx(file, p);
        std::vector<std::string> expected = c.names;
        expected.push_back("Στοιχεία ΔΕΕ");
        // The first category is a hint to the case that failed; several cases share it, and the
        // printed lists tell them apart.
        EXPECT_EQ(XlsxReadBack(file).sheet_names(), expected) << c.categories.front();
    }
}

TEST_F(WorkbookTest, MissingFoldersAreCreated) {
    const Project one = theory_project({"Β"});
    Project two = theory_project({"Β", "Α2"});
    two.practice_programs = {practice_program("Β"), practice_program("Α2")};
    // Two missing levels here and one below, for both kinds of export and for one program as well
    // as two.
    const auto theory_one = path("a/b/theory.xlsx");
    const auto theory_two = path("c/theory.xlsx");
    const auto practice_one = path("d/e/practice.xlsx");
    const auto practice_two = path("f/practice.xlsx");
    export_xlsx(theory_one, one);
    export_xlsx(theory_two, two);
    // This project has no practice programs, and the export still has to produce a workbook that
    // ends with the particulars.
    export_practice_xlsx(practice_one, one);
    export_practice_xlsx(practice_two, two);
    for (const auto& file : {theory_one, theory_two, practice_one, practice_two}) {
        EXPECT_EQ(XlsxReadBack(file).sheet_names().back(), "Στοιχεία ΔΕΕ") << file;
    }
}

#ifndef _WIN32 // a full disk is imitated with a file size limit, which Windows does not have
TEST_F(WorkbookTest, FailuresRaiseAMessageAndLeaveNoPartialFile) {
    const Project p = theory_project({"Β", "Α2"});

    // A folder that cannot be made: its parent is a file.
    std::ofstream(path("plain.txt")) << "x";
    try {
        // "plain.txt" is a regular file, so no folder can be made beneath it, whatever the user's
        // rights.
        export_xlsx(path("plain.txt") / "sub" / "out.xlsx", p);
        FAIL() << "no error";
    } catch (const WorkbookExportError& error) {
        // Searching backwards from position 0 can match just at the start, so this checks how the
        // message begins; the path that follows is left open.
        EXPECT_EQ(std::string(error.what()).rfind("Δεν ήταν δυνατή η δημιουργία του φακέλου «", 0), 0u) << error.what();
    }

    // A target that is a folder: the finished file cannot take its place.
    std::filesystem::create_directory(path("taken.xlsx"));
    EXPECT_THROW(export_practice_xlsx(path("taken.xlsx"), p), WorkbookExportError);
    // The failed export must not remove or replace the folder that stood in its way.
    EXPECT_TRUE(std::filesystem::is_directory(path("taken.xlsx")));
    // The workbook was finished before its move failed, so its temporary has to be cleared away on
    // this path too.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path().toStdString())) {
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    }

    // A text longer than a cell holds fails the export; the earlier file stays as it was.
    const auto target = path("kept.xlsx");
    export_xlsx(target, p);
    // Kept in memory as the reference for both failures that follow.
    const std::string before = read_bytes(target);
    Project too_long = p;
    // 40000 characters against a cell's limit of 32767. The text is in the second program, so it
    // must be noticed past the first sheet as well.
    too_long.theory_programs[1].lessons[2].description = std::string(40000, 'x');
    try {
        export_xlsx(target, too_long);
        FAIL() << "no error";
    } catch (const WorkbookExportError& error) {
        // The limit is shown to the user with a Greek thousands point, and the test looks for that
        // part of the message alone.
        EXPECT_NE(std::string(error.what()).find("32.767"), std::string::npos) << error.what();
    }
    EXPECT_EQ(read_bytes(target), before);
    {
        // The disk fills up half-way through the new workbook.
        const test::FileSizeLimit full(static_cast<rlim_t>(before.size() / 2));
        // Three programs make a larger workbook than the two-program file whose half is the limit,
        // so the write must run into it. The limit ends with this block, before the file is read
        // again.
        EXPECT_THROW(export_xlsx(target, theory_project({"Β", "Α2", "Γ"})), WorkbookExportError);
    }
    // The new workbook is written beside the target and not over it, which is why the earlier one
    // is still whole.
    EXPECT_EQ(read_bytes(target), before);
    for (const auto& entry : std::filesystem::directory_iterator(dir.path().toStdString())) {
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    }
}
#endif

TEST_F(WorkbookTest, ExportRemovesTheTemporariesOfKilledExportsOfTheSameFile) {
    // Two names an export could have left, a plain ".tmp" and one with six characters before it,
    // and two that merely look like it: a doubled ending and a middle part of five characters.
    for (const char* left : {"out.xlsx.tmp", "out.xlsx.Zq81Lm.tmp", "out.xlsx.Zq81Lm.tmp.tmp", "out.xlsx.Zq81L.tmp"}) {
        std::ofstream(path(left)) << "PK half";
    }
    export_practice_xlsx(path("out.xlsx"), theory_project({"Β"}));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path().toStdString())) {
        names.push_back(entry.path().filename().string());
    }
    // A directory is listed in no fixed order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    // The two look-alikes stay: clearing up goes by the exact form of the name and must not delete
    // files that merely start the same way.
    EXPECT_EQ(names, (std::vector<std::string>{"out.xlsx", "out.xlsx.Zq81L.tmp", "out.xlsx.Zq81Lm.tmp.tmp"}));
}
