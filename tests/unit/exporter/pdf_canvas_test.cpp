#include "exporter/pdf_canvas.h"
#include "exporter/pdf_export_error.h"
#include "exporter/system_fonts.h"
#include "pdf_read_back.h"

#include <QTemporaryDir>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace korvel;
using korvel::test::read_back;

namespace {

class PdfCanvasTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    PdfCanvas canvas{find_system_fonts()};
    std::string path(const std::string& name) const { return dir.filePath(QString::fromStdString(name)).toStdString(); }
};

} // namespace

TEST(SystemFonts, FirstCandidateWithARegularFileWins) {
    QTemporaryDir dir;
    const std::string regular = dir.filePath("arial.ttf").toStdString();
    const std::string bold = dir.filePath("arialbd.ttf").toStdString();
    const std::string missing = dir.filePath("none.ttf").toStdString();
    std::ofstream(regular) << "font";

    const auto only_regular = find_system_fonts({{missing, missing}, {regular, bold}});
    EXPECT_EQ(only_regular.regular, regular);
    EXPECT_EQ(only_regular.bold, regular); // no bold file: the regular one serves both

    std::ofstream(bold) << "font";
    EXPECT_EQ(find_system_fonts({{regular, bold}}).bold, bold);

    try {
        find_system_fonts({{missing, bold}});
        FAIL() << "no regular file must fail";
    } catch (const PdfExportError& error) {
        EXPECT_STREQ(error.what(), "Δεν βρέθηκε εγκατεστημένη γραμματοσειρά με υποστήριξη Ελληνικών "
                                   "(Arial/Calibri/DejaVu Sans).");
    }
}

TEST(SystemFonts, WindowsFolderComesFromWindir) {
    QTemporaryDir dir;
    std::filesystem::create_directory(dir.filePath("Fonts").toStdString());
    std::ofstream(dir.filePath("Fonts/calibri.ttf").toStdString()) << "font";
    ASSERT_EQ(setenv("WINDIR", dir.path().toUtf8().constData(), 1), 0);
    const SystemFonts fonts = find_system_fonts();
    unsetenv("WINDIR");
    EXPECT_EQ(fonts.regular, dir.filePath("Fonts/calibri.ttf").toStdString());
    EXPECT_EQ(fonts.bold, fonts.regular);
    // Without WINDIR the list still begins with the Windows fonts, then the other systems'.
    const auto candidates = system_font_candidates();
    ASSERT_EQ(candidates.size(), 5u);
    EXPECT_EQ(candidates[3].regular, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
}

TEST_F(PdfCanvasTest, WrapTextBreaksAtBlanksOnly) {
    const double size = 10;
    const double word = canvas.text_width("αβγδε", size);
    EXPECT_EQ(canvas.wrap_text("", 100, size), std::vector<std::string>{""});
    EXPECT_EQ(canvas.wrap_text("  αβγδε   αβγδε  ", word * 2.5, size), std::vector<std::string>{"αβγδε αβγδε"});
    EXPECT_EQ(canvas.wrap_text("αβγδε αβγδε αβγδε", word * 2.5, size),
              (std::vector<std::string>{"αβγδε αβγδε", "αβγδε"}));
    // A word wider than the width is never broken: it keeps a line of its own.
    EXPECT_EQ(canvas.wrap_text("α αβγδεαβγδεαβγδε β", word, size),
              (std::vector<std::string>{"α", "αβγδεαβγδεαβγδε", "β"}));
    // Line breaks are kept; an empty paragraph gives an empty line.
    EXPECT_EQ(canvas.wrap_text("α\n\nβ\r", 100, size), (std::vector<std::string>{"α", "", "β"}));
}

TEST_F(PdfCanvasTest, TextBoxShrinksInHalfPointStepsDownToFiveAndAHalf) {
    canvas.add_page();
    // One line at 5.5 pt needs 6.16 pt; at 5.7 pt it needs 6.384.
    const PdfRect low{100, 100, 400, 106.2};
    EXPECT_FALSE(canvas.draw_textbox(low, "Οκτώ και δύο", REGULAR_FONT, 8.2)); // 8.2 ... 5.7: none fits
    EXPECT_TRUE(canvas.draw_textbox(low, "Επτά και μισό", REGULAR_FONT, 7.5)); // 7.5 ... 5.5 fits
    EXPECT_TRUE(canvas.draw_textbox({100, 200, 400, 260}, "Κεντρικό", BOLD_FONT, 9, {}, TextAlign::Centre));
    EXPECT_TRUE(canvas.draw_textbox({100, 300, 140, 400}, "ΠΟΛΥΜΑΚΡΥΛΕΞΗΧΩΡΙΣΚΕΝΑ", REGULAR_FONT, 8));
    const std::string out = path("box.pdf");
    canvas.save(out);

    const auto result = read_back(out);
    ASSERT_EQ(result.pages.size(), 1u);
    const auto& page = result.pages[0];
    EXPECT_FALSE(page.contains("Οκτώ"));
    const auto shrunk = page.find("Επτά και μισό");
    ASSERT_EQ(shrunk.size(), 1u);
    EXPECT_NEAR(shrunk[0].size, 5.5, 0.01);

    const auto centred = page.find("Κεντρικό");
    ASSERT_EQ(centred.size(), 1u);
    EXPECT_NEAR((centred[0].x0 + centred[0].x1) / 2, 250, 1);
    EXPECT_NEAR(centred[0].size, 9, 0.01);
    EXPECT_GT(centred[0].y0, 199);

    // The over-wide word is cut between letters and stays inside its box.
    std::string pieces;
    for (const auto& line : page.lines) {
        if (line.y0 >= 299 && line.y1 < 400) {
            EXPECT_LE(line.x1, 140.5) << line.text;
            pieces += line.text;
        }
    }
    EXPECT_EQ(pieces, "ΠΟΛΥΜΑΚΡΥΛΕΞΗΧΩΡΙΣΚΕΝΑ");
    EXPECT_EQ(page.font_names, (std::vector<std::string>{"GreekBold", "GreekRegular"}));
}

TEST_F(PdfCanvasTest, EmbeddedFontsAreCutDown) {
    canvas.add_page();
    canvas.draw_textbox({24, 24, 800, 100}, "Αλφάβητο ΑΒΓΔ abc 123 «»", REGULAR_FONT, 12);
    canvas.draw_textbox({24, 124, 800, 200}, "Έντονα ΩΨΧ", BOLD_FONT, 12, {}, TextAlign::Left, true);
    const std::string out = path("fonts.pdf");
    canvas.save(out);
    // Two whole DejaVu files would weigh over a megabyte even compressed.
    EXPECT_LT(std::filesystem::file_size(out), 40'000u);
    const auto result = read_back(out);
    EXPECT_TRUE(result.pages[0].contains("Αλφάβητο ΑΒΓΔ abc 123 «»"));
    EXPECT_TRUE(result.pages[0].contains("Έντονα ΩΨΧ"));
}
