/*
 * Exports theory and practice declarations to real PDF files in a temporary folder, then reads
 * them back to check text, positions, fonts and document information. Small builders make a
 * project with a known number of lessons, so page breaks and totals can be worked out beforehand.
 * Positions are in points with y growing downward, and the table's rows begin at 151. Other tests
 * cover output paths, failed writes and left-over temporaries, and one checks the choice of the
 * certified category without writing a PDF.
 */
#include "exporter/document_project.h"
#include "exporter/pdf_export_error.h"
#include "exporter/practice_pdf.h"
#include "exporter/theory_pdf.h"
#include "pdf_read_back.h"
#ifndef _WIN32
#include "unit/file_size_limit.h"
#endif

#include <QRegularExpression>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <vector>

using namespace korvel;
using korvel::test::PageText;
using korvel::test::read_back;

namespace {

// The day runs from 1 to 9 and starts again, so the leading "0" always gives two digits: i = 8
// gives 09/02/2025 and i = 9 gives 01/02/2025 again. Dates therefore repeat in long programs; the
// number i + 1 at the end of the description is what tells rows apart.
TheoryLesson lesson(int i, std::string description = "Σήμανση οδοστρωμάτων") {
    TheoryLesson l;
    l.date = "0" + std::to_string(1 + i % 9) + "/02/2025";
    l.instructor = "Μαρία Νικολάου";
    l.kind = "ΚΟΚ 1";
    l.hours = "1";
    l.start = "08:00";
    l.end = "08:45";
    l.description = std::move(description) + " " + std::to_string(i + 1);
    return l;
}

// Each lesson counts one hour, so the printed total equals the number of rows. With no rows the
// project still has its one program, and so still gets a page.
Project theory_project(int rows, const std::string& category = "ΕΡΑΣΙΤΕΧΝΙΚΗ Β") {
    Project p;
    // Filled by position: the order must follow the members of the school type, or values land
    // silently in other fields.
    p.school = {"ΣΧΟΛΗ ΟΔΗΓΩΝ ΑΣΦΑΛΕΙΑ", "1234/2010", "Αλεξάνδρας 10", "2101234567",
                "info@asfaleia.gr",      "099999999", "Δ' Αθηνών",     "Ιωάννης Κωνσταντίνου",
                "Αικατερίνη Μαυρίδου",   ""};
    p.student.last_name = "Παπαδοπούλου";
    p.student.first_name = "Ελένη";
    p.student.father_name = "Δημήτριος";
    p.student.afm = "123456789";
    p.student.expiry_date = "01/02/2026";
    std::vector<TheoryLesson> lessons;
    for (int i = 0; i < rows; ++i) {
        lessons.push_back(lesson(i));
    }
    p.theory_programs = {TheoryProgram::make("111/2024", "Β", "", category, "", true, lessons)};
    return p;
}

class DeclarationPdf : public ::testing::Test {
protected:
    // Each test gets a fixture of its own, hence an empty folder, which is removed with its
    // contents when the test ends. Tests that count the files left behind depend on this.
    QTemporaryDir dir;
    std::string path(const std::string& name) const { return dir.filePath(QString::fromStdString(name)).toStdString(); }
};

// Texts of one column, top to bottom, on one page: lines starting inside [x0, x1).
std::vector<std::string> column(const PageText& page, double x0, double x1, double below) {
    std::vector<std::string> out;
    for (const auto& line : page.lines) {
        // The lower bound drops the page and table headers, and 455 drops the summary and
        // signature under the table. A cell that wraps gives one entry per printed line, so
        // counting rows this way needs a column whose cells take a single line.
        if (line.x0 >= x0 && line.x0 < x1 && line.y0 > below && line.y1 < 455) {
            out.push_back(line.text);
        }
    }
    return out;
}

// The page's text with wrapped lines joined by blanks and a line feed after each block of
// lines that follow each other closely.
std::string joined(const PageText& page) {
    std::string out;
    for (std::size_t i = 0; i < page.lines.size(); ++i) {
        out += page.lines[i].text;
        // Lines less than 3 points apart belong to one block. The second condition is needed
        // because a neighbouring cell at the same height, or a step back up the page, gives a
        // negative gap, which would also be below 3.
        const bool next_follows = i + 1 < page.lines.size() && page.lines[i + 1].y0 - page.lines[i].y1 < 3 &&
                                  page.lines[i + 1].y0 > page.lines[i].y0;
        // The last line always ends in a line feed, so a search can include "\n" to require that a
        // block ends there.
        out += next_follows ? " " : "\n";
    }
    return out;
}

} // namespace

TEST_F(DeclarationPdf, ThirteenRowsFitAndTheFourteenthOpensAPage) {
    const std::string one = path("one.pdf");
    export_pdf(one, theory_project(13));
    const auto first = read_back(one);
    ASSERT_EQ(first.pages.size(), 1u);
    // 535 to 818 is the description column. These texts are short enough for one line each, so
    // lines count as rows.
    EXPECT_EQ(column(first.pages[0], 535, 818, 151).size(), 13u);
    EXPECT_TRUE(first.pages[0].contains("Άθροισμα των συνολικών ωρών εκπαίδευσης: 13"));

    const std::string two = path("two.pdf");
    export_pdf(two, theory_project(14));
    const auto result = read_back(two);
    ASSERT_EQ(result.pages.size(), 2u);
    const PageText& page1 = result.pages[0];
    const PageText& page2 = result.pages[1];

    // Each page carries the full header and table header.
    for (const PageText* page : {&page1, &page2}) {
        EXPECT_TRUE(page->contains("ΩΡΙΑΙΟ ΤΥΠΙΚΟ ΠΡΟΓΡΑΜΜΑ ΘΕΩΡΗΤΙΚΩΝ - ΕΡΑΣΙΤΕΧΝΙΚΗ Β"));
        EXPECT_TRUE(page->contains("ΠΡΟΓΡΑΜΜΑ ΘΕΩΡΗΤΙΚΩΝ"));
        EXPECT_TRUE(page->contains("ΠΕΡΙΓΡΑΦΗ ΕΚΠΑΙΔΕΥΤΙΚΗΣ ΕΝΟΤΗΤΑΣ"));
        // The list must match exactly, so a further font brought in for some letter would fail
        // here.
        EXPECT_EQ(page->font_names, (std::vector<std::string>{"GreekBold", "GreekRegular"}));
    }
    const auto descriptions1 = column(page1, 535, 818, 151);
    // Fatal, because front() and back() are undefined on an empty list.
    ASSERT_EQ(descriptions1.size(), 13u);
    EXPECT_EQ(descriptions1.front(), "Σήμανση οδοστρωμάτων 1");
    EXPECT_EQ(descriptions1.back(), "Σήμανση οδοστρωμάτων 13");
    EXPECT_EQ(column(page2, 535, 818, 151), std::vector<std::string>{"Σήμανση οδοστρωμάτων 14"});

    // The first row sits just below the table header, its cells in their columns.
    const auto date = page1.find("01/02/2025");
    // Rows 1 and 10 both carry this date, as the days repeat after nine, so the checks below look
    // at the first match.
    ASSERT_FALSE(date.empty());
    EXPECT_GT(date[0].x0, 24);
    EXPECT_LT(date[0].x1, 100);
    // The rows begin at 151 and the text sits about 4 points lower; the tolerance leaves room for
    // the differing metrics of the system's font.
    EXPECT_NEAR(date[0].y0, 155, 3);
    const auto instructor = page1.find("Μαρία Νικολάου");
    ASSERT_FALSE(instructor.empty());
    EXPECT_NEAR(instructor[0].x0, 103, 1);

    // Summary and stamp only on the program's last page.
    EXPECT_FALSE(page1.contains("Άθροισμα των συνολικών ωρών"));
    EXPECT_FALSE(page1.contains("Ο ΔΙΕΥΘΥΝΤΗΣ ΣΠΟΥΔΩΝ"));
    EXPECT_TRUE(page2.contains("Άθροισμα των συνολικών ωρών εκπαίδευσης: 14"));
    // Only the opening 40 bytes are sought, about twenty Greek letters, since the full text may
    // wrap over several lines.
    EXPECT_TRUE(page2.contains(std::string(COMPLETION_TEXT).substr(0, 40)));
    EXPECT_TRUE(page2.contains("Ο ΔΙΕΥΘΥΝΤΗΣ ΣΠΟΥΔΩΝ"));
    EXPECT_TRUE(page2.contains("Αικατερίνη Μαυρίδου"));
    EXPECT_TRUE(page2.contains("ΤΗΛ: 2101234567 | EMAIL: info@asfaleia.gr"));

    // Footer numbering through the file.
    const QRegularExpression footer(
        QStringLiteral("^Δημιουργήθηκε τοπικά: \\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d    \\|    Σελίδα (\\d) από 2$"));
    // The date and time come from the clock, so only their shape is matched. The page number is
    // captured and compared; one digit is enough for two pages.
    for (int i = 0; i < 2; ++i) {
        const auto lines = result.pages[i].find("Δημιουργήθηκε τοπικά");
        ASSERT_EQ(lines.size(), 1u);
        const auto match = footer.match(QString::fromStdString(lines[0].text));
        ASSERT_TRUE(match.hasMatch()) << lines[0].text;
        EXPECT_EQ(match.captured(1).toInt(), i + 1);
        EXPECT_GT(lines[0].y0, 575);
    }

    // Document information.
    EXPECT_EQ(result.info.at("Title"), "Πρόγραμμα μαθημάτων - Παπαδοπούλου");
    EXPECT_EQ(result.info.at("Author"), "ΣΧΟΛΗ ΟΔΗΓΩΝ ΑΣΦΑΛΕΙΑ");
    EXPECT_EQ(result.info.at("Subject"), "ΕΡΑΣΙΤΕΧΝΙΚΗ Β");
    EXPECT_EQ(result.info.at("Creator"), "Tavrin Offline");
}

TEST_F(DeclarationPdf, EachProgramStartsItsOwnPageWithItsOwnProtocol) {
    // Fourteen rows fill one page and run onto a second, so the next program has to open on page 3
    // and not in the space left on page 2.
    Project project = theory_project(14);
    std::vector<TheoryLesson> moto = {lesson(0, "Μοτοσυκλέτα")};
    project.theory_programs.push_back(TheoryProgram::make("222/2024", "Α1", "", "ΜΟΤΟ Α1", "", true, moto));
    const std::string out = path("programs.pdf");
    export_pdf(out, project);
    const auto result = read_back(out);
    ASSERT_EQ(result.pages.size(), 3u);
    EXPECT_TRUE(result.pages[0].contains("ΠΡΩΤΟΚΟΛΛΑ / ΚΑΤΗΓΟΡΙΕΣ: 111/2024 - Β"));
    // A page names the protocol of its own program only, in both directions: neither number may
    // appear on the other's page.
    EXPECT_FALSE(result.pages[0].contains("222/2024"));
    const PageText& third = result.pages[2];
    EXPECT_TRUE(third.contains("ΩΡΙΑΙΟ ΤΥΠΙΚΟ ΠΡΟΓΡΑΜΜΑ ΘΕΩΡΗΤΙΚΩΝ - ΜΟΤΟ Α1"));
    EXPECT_TRUE(third.contains("ΠΡΩΤΟΚΟΛΛΑ / ΚΑΤΗΓΟΡΙΕΣ: 222/2024 - Α1"));
    EXPECT_FALSE(third.contains("111/2024"));
    EXPECT_TRUE(third.contains("Μοτοσυκλέτα 1"));
    EXPECT_TRUE(third.contains("Άθροισμα των συνολικών ωρών εκπαίδευσης: 1"));
    // Totals are kept per program, 14 and 1, never 15, while the page numbers run through the
    // whole file.
    EXPECT_TRUE(result.pages[1].contains("Άθροισμα των συνολικών ωρών εκπαίδευσης: 14"));
    EXPECT_TRUE(third.contains("Σελίδα 3 από 3"));
    EXPECT_EQ(result.info.at("Subject"), "ΕΡΑΣΙΤΕΧΝΙΚΗ Β, ΜΟΤΟ Α1");
}

TEST_F(DeclarationPdf, NoSchoolDataLeavesTheStampPlaceAndNoContacts) {
    Project project = theory_project(0);
    project.school = {};
    const std::string out = path("empty.pdf");
    export_pdf(out, project);
    const auto result = read_back(out);
    ASSERT_EQ(result.pages.size(), 1u);
    const PageText& page = result.pages[0];
    EXPECT_TRUE(page.contains("ΘΕΣΗ ΣΦΡΑΓΙΔΑΣ ΣΧΟΛΗΣ"));
    const auto licence = page.find("ΑΡ. ΑΔΕΙΑΣ ΣΧΟΛΗΣ/ΕΚΠΑΙΔΕΥΤΗ/ΚΕΘΕΥΟ:");
    ASSERT_EQ(licence.size(), 1u);
    // Equality, not a search: any licence number printed after the label would make the text
    // longer and fail.
    EXPECT_EQ(licence[0].text, "ΑΡ. ΑΔΕΙΑΣ ΣΧΟΛΗΣ/ΕΚΠΑΙΔΕΥΤΗ/ΚΕΘΕΥΟ:");
    EXPECT_FALSE(page.contains("Τηλ"));
    EXPECT_TRUE(page.contains("Άθροισμα των συνολικών ωρών εκπαίδευσης: 0"));
    // Nothing between the signature title (469-487) and the stamp box (505).
    const auto title = page.find("Ο ΔΙΕΥΘΥΝΤΗΣ ΣΠΟΥΔΩΝ");
    ASSERT_EQ(title.size(), 1u);
    // The name of the director of studies would be printed in this gap. From x = 458 on, no line
    // may lie wholly inside it.
    for (const auto& line : page.lines) {
        EXPECT_FALSE(line.x0 >= 458 && line.y0 > 487 && line.y1 < 505) << line.text;
    }
    // A missing entry and an empty one are both accepted.
    EXPECT_EQ(result.info.count("Author") ? result.info.at("Author") : "", "");
}

TEST_F(DeclarationPdf, LongTextShrinksOrIsLeftOut) {
    Project project = theory_project(0);
    // Long enough to need a smaller size in the font the system gives: Arial (Windows) is narrower
    // than DejaVu Sans (Linux).
#ifdef _WIN32
    constexpr int LINES = 8;
#else
    constexpr int LINES = 6;
#endif
    std::string six_lines;
    for (int i = 0; i < LINES; ++i) {
        six_lines += "Ενότητα με αρκετά μεγάλη περιγραφή που καλύπτει μία γραμμή ";
    }
    // Forty repetitions don't fit the row even at the smallest size allowed, which is the case
    // where the text is dropped.
    std::string too_long;
    for (int i = 0; i < 40; ++i) {
        too_long += "Εξαιρετικά μακροσκελής περιγραφή εκπαιδευτικής ενότητας ";
    }
    project.theory_programs[0].lessons = {lesson(0, six_lines), lesson(1, too_long), lesson(2)};
    const std::string out = path("long.pdf");
    export_pdf(out, project);
    const auto result = read_back(out);
    ASSERT_EQ(result.pages.size(), 1u);
    const PageText& page = result.pages[0];

    const auto shrunk = page.find("Ενότητα με αρκετά");
    ASSERT_FALSE(shrunk.empty());
    // The usual size is 7.4 and shrinking stops at 5.5. The margins make the first check ask for a
    // real reduction, to below 7.15, and let the second absorb rounding.
    EXPECT_LT(shrunk[0].size, 7.4 - 0.25);
    EXPECT_GE(shrunk[0].size, 5.5 - 0.01);
    EXPECT_FALSE(page.contains("Εξαιρετικά μακροσκελής"));
    // The row of the text left out still takes its 52 pt: the third row starts below it.
    const auto third = page.find("Σήμανση οδοστρωμάτων 3");
    ASSERT_EQ(third.size(), 1u);
    // Two rows of 52 points under the header at 151 end at 255, and the text starts 4 points
    // lower, at 259.
    EXPECT_NEAR(third[0].y0, 151 + 52 + 52 + 4, 3);
    // The other cells of that row are drawn.
    EXPECT_EQ(page.find("Μαρία Νικολάου").size(), 3u);
}

TEST_F(DeclarationPdf, MegabyteFieldsExportWithTheRestOfThePage) {
    // A header field and a lesson description of a megabyte each: neither fits its box, the
    // page is written with everything else on it.
    std::string megabyte;
    // Twelve Greek letters of two bytes and a blank make 25 bytes a round, so the loop stops after
    // 41944 rounds, at 1048600 bytes.
    while (megabyte.size() < (std::size_t{1} << 20)) {
        megabyte += "Παπαδοπούλου ";
    }
    Project project = theory_project(2);
    project.student.last_name = megabyte;
    project.theory_programs[0].lessons[1].description = megabyte;
    const std::string out = path("megabyte.pdf");
    export_pdf(out, project);
    const auto result = read_back(out);
    ASSERT_EQ(result.pages.size(), 1u);
    const PageText& page = result.pages[0];
    // The word fills both oversized fields, so a truncated piece of either, in the header or in
    // the table, would be found here.
    EXPECT_FALSE(page.contains("Παπαδοπούλου"));
    EXPECT_TRUE(page.contains("Σήμανση οδοστρωμάτων 1"));
    EXPECT_TRUE(page.contains("ΛΗΞΗ ΔΕΕ: 01/02/2026"));
}

TEST_F(DeclarationPdf, OutputPathGetsThePdfExtensionAndItsFolders) {
    // The extension is recognised in capitals too: the file must exist under exactly this name.
    const std::string upper = path("ΔΗΛΩΣΗ.PDF");
    export_pdf(upper, theory_project(1));
    EXPECT_TRUE(std::filesystem::exists(upper));

    // A name with an extension of its own is the file asked for: it is written as named.
    export_pdf(path("a/b/declaration.txt"), theory_project(1));
    EXPECT_TRUE(std::filesystem::exists(path("a/b/declaration.txt")));
    EXPECT_FALSE(std::filesystem::exists(path("a/b/declaration.pdf")));
    // A folder, a path ending in a separator or an empty path names no file: refused.
    std::filesystem::create_directories(path("a/b.out"));
    // The name looks like a file with an extension, but a folder already stands there, so the
    // refusal must come from the disk and not from the spelling.
    EXPECT_THROW(export_pdf(path("a/b.out"), theory_project(1)), PdfExportError);
    EXPECT_THROW(export_pdf(path("a/c") + "/", theory_project(1)), PdfExportError);
    EXPECT_THROW(export_pdf("", theory_project(1)), PdfExportError);
    EXPECT_TRUE(std::filesystem::is_empty(path("a/b.out")));
    // The path has to be refused before any folder is made for it.
    EXPECT_FALSE(std::filesystem::exists(path("a/c")));

    // The practice export follows the same naming rule, and a project with no data at all still
    // gives a file.
    export_practice_pdf(path("practice"), Project{});
    EXPECT_TRUE(std::filesystem::exists(path("practice.pdf")));
    // Recursive, because exports also went into a/b, where a temporary could have stayed.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path().toStdString())) {
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    }
}

#ifndef _WIN32 // a full disk is imitated with a file size limit, which Windows does not have
TEST_F(DeclarationPdf, UnwritablePathFailsAndLeavesNothing) {
    {
        // The inner block closes the stream, so a regular file stands where the next export needs
        // a folder.
        std::ofstream blocker(path("file"));
        blocker << "x";
    }
    EXPECT_THROW(export_pdf(path("file/out.pdf"), theory_project(1)), PdfExportError);

    // A file that exists is replaced whole; a failed write keeps the earlier file untouched.
    const std::string out = path("kept.pdf");
    export_pdf(out, theory_project(1));
    const auto size = std::filesystem::file_size(out);
    {
        // The disk fills up half-way through the new declaration.
        const test::FileSizeLimit full(static_cast<rlim_t>(size / 2));
        EXPECT_THROW(export_pdf(out, theory_project(20)), PdfExportError);
    }
    EXPECT_EQ(std::filesystem::file_size(out), size);
    EXPECT_EQ(read_back(out).pages.size(), 1u);
    // Two entries and no more: a half-written temporary would be the third.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path().toStdString()), {}), 2); // file, kept.pdf
}
#endif

TEST_F(DeclarationPdf, ExportRemovesTheTemporariesOfKilledExportsOfTheSameFile) {
    const std::string out = path("out.pdf");
    // The first three are names a killed export of out.pdf can leave, with and without a middle
    // part. The last belongs to another file, whose export might still be running, and must stay.
    for (const char* left : {"out.pdf.tmp", "out.pdf.q7Rt2k.tmp", "out.pdf.A1b2C3.tmp", "other.pdf.q7Rt2k.tmp"}) {
        std::ofstream(path(left)) << "%PDF-1.7 half";
    }
    export_pdf(out, theory_project(1));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path().toStdString())) {
        names.push_back(entry.path().filename().string());
    }
    // A directory is listed in no particular order, so the names are sorted before they are
    // compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"other.pdf.q7Rt2k.tmp", "out.pdf"}));
}

namespace {

// The hours are text as typed: they may be empty or use a decimal comma, and the defaults for
// start and end matter when they are empty.
PracticeLesson drive(std::string date, std::string category, std::string hours, std::string start = "09:00",
                     std::string end = "10:30") {
    PracticeLesson l;
    l.date = std::move(date);
    l.vehicle = "ΙΚΥ-4521";
    l.category = std::move(category);
    l.instructor = "Γεώργιος Παπαδόπουλος";
    l.teaching_hours = std::move(hours);
    l.start = std::move(start);
    l.end = std::move(end);
    return l;
}

// Starts from the theory project for its school and student, with no theory rows. The practice
// category is empty unless a test gives one, which leaves the choice of the certified category to
// the other sources.
Project practice_project(std::vector<PracticeLesson> lessons, std::string practice_category = "") {
    Project p = theory_project(0);
    PracticeProgram program;
    program.protocol_number = "111/2024";
    program.requested_category = "Β";
    program.training_category = "ΕΡΑΣΙΤΕΧΝΙΚΗ Β";
    program.practice_category = std::move(practice_category);
    program.lessons = std::move(lessons);
    p.practice_programs = {program};
    return p;
}

} // namespace

TEST_F(DeclarationPdf, PracticeRowsOfFortyEightPointsSixToAPage) {
    std::vector<PracticeLesson> lessons;
    for (int i = 0; i < 7; ++i) {
        PracticeLesson l = drive("1" + std::to_string(i) + "/02/2025", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β", "2");
        // Five lines make the instructor's cell tall. At 48 points a row, six rows reach from 151
        // to 439, and a seventh would reach 487.
        l.instructor = "Α\nΒ\nΓ\nΔ\nΕ " + std::to_string(i);
        lessons.push_back(l);
    }
    const std::string out = path("practice.pdf");
    export_practice_pdf(out, practice_project(lessons));
    const auto result = read_back(out);
    ASSERT_EQ(result.pages.size(), 2u);
    EXPECT_EQ(column(result.pages[0], 24, 104, 151).size(), 6u);
    // The seventh lesson, i = 6, is alone on the second page.
    EXPECT_EQ(column(result.pages[1], 24, 104, 151), std::vector<std::string>{"16/02/2025"});
    for (const PageText& page : result.pages) {
        EXPECT_TRUE(page.contains("ΠΡΟΓΡΑΜΜΑ ΠΡΑΚΤΙΚΩΝ ΜΑΘΗΜΑΤΩΝ ΟΔΗΓΗΣΗΣ"));
        EXPECT_TRUE(page.contains("ΠΡΩΤΟΚΟΛΛΟ / ΚΑΤΗΓΟΡΙΑ: 111/2024 - Β"));
        EXPECT_TRUE(page.contains("ΔΙΔΑΚΤΙΚΕΣ"));
    }
    EXPECT_FALSE(result.pages[0].contains("Συνολικές ώρες"));
    // Seven lessons of two hours; the total covers both pages though it is printed only on the
    // last.
    EXPECT_TRUE(result.pages[1].contains("Συνολικές ώρες πρακτικής εκπαίδευσης: 14"));
    EXPECT_TRUE(result.pages[1].contains("Ο ΙΔΙΟΚΤΗΤΗΣ ΤΗΣ ΣΧΟΛΗΣ"));
    EXPECT_TRUE(result.pages[1].contains("Ιωάννης Κωνσταντίνου"));
    EXPECT_TRUE(result.pages[1].contains("Σελίδα 2 από 2"));
    EXPECT_EQ(result.info.at("Title"), "Πρακτικά μαθήματα - Παπαδοπούλου");
    EXPECT_EQ(result.info.at("Subject"), "Πρακτικά μαθήματα οδήγησης ανά πρωτόκολλο ΔΕΕ");
    EXPECT_EQ(result.info.at("Creator"), "Tavrin Offline");
}

TEST_F(DeclarationPdf, PracticeRowsPrintedAndCounted) {
    PracticeLesson only_hours;
    only_hours.teaching_hours = "3";
    PracticeLesson undated = drive("", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β", "5");
    undated.vehicle = "ΧΩΡΙΣ-ΗΜΕΡΟΜΗΝΙΑ";
    // Covers hours with a decimal comma, hours left empty that must come from 08:00-09:30, a row
    // with nothing but hours, a row without a date and a plain one.
    const std::vector<PracticeLesson> lessons = {drive("10/02/2025", "ΜΟΤΟ Α2", "1,5"),
                                                 drive("11/02/2025", "Α1", "", "08:00", "09:30"), only_hours, undated,
                                                 drive("12/02/2025", "ΜΟΤΟ Α2", "9")};
    const std::string out = path("counted.pdf");
    export_practice_pdf(out, practice_project(lessons));
    const auto result = read_back(out);
    ASSERT_EQ(result.pages.size(), 1u);
    const PageText& page = result.pages[0];
    // Rows with only teaching hours are left out; a row without a date is printed, not counted,
    // and its vehicle category is certified like the others.
    EXPECT_EQ(column(page, 24, 104, 151), (std::vector<std::string>{"10/02/2025", "11/02/2025", "12/02/2025"}));
    EXPECT_TRUE(page.contains("ΧΩΡΙΣ-ΗΜΕΡΟΜΗΝΙΑ"));
    // Fractions are printed with two decimals and whole numbers with none. The 2 comes from the
    // times: 90 minutes are two periods of 45. The 3 of the row left out doesn't appear.
    EXPECT_EQ(column(page, 597, 662, 151), (std::vector<std::string>{"1,50", "2", "5", "9"}));
    // 1.5 + 2 + 9 = 12.5; the undated row's 5 is printed above but not added.
    EXPECT_TRUE(page.contains("Συνολικές ώρες πρακτικής εκπαίδευσης: 12,50"));
    // Categories come in order of first appearance, without the leading word and without repeats:
    // the two Α2 rows give one entry, and Β comes from the undated row alone. The page is joined
    // first because the sentence may wrap.
    EXPECT_NE(joined(page).find("οδήγησης κατηγορίας Α2 / Α1 / Β."), std::string::npos) << page.all();
}

TEST(PracticeCertification, CategoryFromTheFirstSourceThatNamesOne) {
    // With no lessons, the program's practice category decides. Each step below empties the source
    // just used, so that the next one in order shows.
    Project p = practice_project({}, "ΕΡΑΣΙΤΕΧΝΙΚΗ Β");
    EXPECT_EQ(practice_certification_category(p), "Β");
    p.practice_programs[0].practice_category = "";
    p.student.requested_category = "  C1 ";
    EXPECT_EQ(practice_certification_category(p), "C1");
    p.student.requested_category = "";
    // The double blank must not matter: what remains after the leading word is "C".
    p.training_category = "ΕΠΑΓΓΕΛΜΑΤΙΚΗ  C";
    EXPECT_EQ(practice_certification_category(p), "C");
    // Nothing follows the word here, so the word itself is kept, trimmed, and not reduced to an
    // empty category.
    p.training_category = "ΜΟΤΟ ";
    EXPECT_EQ(practice_certification_category(p), "ΜΟΤΟ");
    p.training_category = "";
    // The program still has its requested category Β at this point, yet the result is dots: that
    // field is not one of the sources asked here.
    EXPECT_EQ(practice_certification_category(p), "..............");
    p.practice_lessons = {{drive("", "ΜΟΤΟ Α2", "1"), "", "", ""},
                          {drive("", "Α1", "1"), "", "", ""},
                          {drive("", "μοτο  Α2", "1"), "", "", ""}};
    // "μοτο  Α2" counts as the first lesson's category despite its small letters and double blank,
    // so Α2 is listed once.
    EXPECT_EQ(practice_certification_category(p), "Α2 / Α1");
}

TEST_F(DeclarationPdf, CertificateWithoutAnyCategoryEndsInDots) {
    // The helper fills in category fields of the program, so these are cleared below along with
    // those of the student and the project. One left set could reach the certificate in place of
    // the dots.
    Project project = practice_project({});
    project.student.requested_category = "";
    project.training_category = "";
    project.practice_programs[0].requested_category = "";
    project.practice_programs[0].training_category = "";
    const std::string out = path("dots.pdf");
    export_practice_pdf(out, project);
    const auto result = read_back(out);
    ASSERT_EQ(result.pages.size(), 1u);
    // The sentence's own full stop follows the placeholder, so there is one dot more than in the
    // test above. The line feed shows that nothing comes after it in the block.
    EXPECT_NE(joined(result.pages[0]).find("κατηγορίας ...............\n"), std::string::npos) << result.pages[0].all();
    // Without lessons the total is printed as 0 and not left out.
    EXPECT_TRUE(result.pages[0].contains("Συνολικές ώρες πρακτικής εκπαίδευσης: 0"));
}
