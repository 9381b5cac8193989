/*
 * Checks how PdfCanvas wraps, sizes and draws text, and how the font files it needs are found.
 * Wrapping is compared with plain_wrap, a slow reference that measures whole candidate lines, over
 * random paragraphs from fixed seeds. Drawing is checked from outside: a test adds a page, draws,
 * saves into a temporary folder and reads the file back as positioned lines. Widths depend on the
 * font installed, so expectations come from text_width, from box arithmetic or from tolerances,
 * not from fixed glyph widths.
 */
#include "exporter/pdf_canvas.h"
#include "exporter/pdf_export_error.h"
#include "exporter/system_fonts.h"
#include "pdf_read_back.h"
#include "test_environment.h"

#include <QRegularExpression>
#include <QString>
#include <QTemporaryDir>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <random>

using namespace korvel;
using korvel::test::read_back;

namespace {

// GoogleTest builds a new fixture for each test, so pages and files never carry over from one test
// to the next.
class PdfCanvasTest : public ::testing::Test {
protected:
    // Removes the folder and the PDFs in it when the fixture is destroyed.
    QTemporaryDir dir;
    // Needs a real font on the machine: with no candidate present find_system_fonts throws and the
    // fixture cannot be built.
    PdfCanvas canvas{find_system_fonts()};
    std::string path(const std::string& name) const { return dir.filePath(QString::fromStdString(name)).toStdString(); }
};

} // namespace

// Each candidate is a pair of regular and bold paths. The steps depend on their order, because the
// bold file must not exist yet during the first search.
TEST(SystemFonts, FirstCandidateWithARegularFileWins) {
    QTemporaryDir dir;
    const std::string regular = dir.filePath("arial.ttf").toStdString();
    const std::string bold = dir.filePath("arialbd.ttf").toStdString();
    const std::string missing = dir.filePath("none.ttf").toStdString();
    // The temporary stream closes at the end of the statement, so the file is on disk before the
    // search. Its content is no real font, so the search cannot depend on parsing it.
    std::ofstream(regular) << "font";

    const auto only_regular = find_system_fonts({{missing, missing}, {regular, bold}});
    EXPECT_EQ(only_regular.regular, regular);
    EXPECT_EQ(only_regular.bold, regular); // no bold file: the regular one serves both

    std::ofstream(bold) << "font";
    EXPECT_EQ(find_system_fonts({{regular, bold}}).bold, bold);

    // The bold file exists by now, so this shows that a bold file alone does not make a candidate
    // usable. A catch block is used because the exact message matters too.
    try {
        find_system_fonts({{missing, bold}});
        FAIL() << "no regular file must fail";
    } catch (const PdfExportError& error) {
        EXPECT_STREQ(error.what(), "Δεν βρέθηκε εγκατεστημένη γραμματοσειρά με υποστήριξη Ελληνικών "
                                   "(Arial/Calibri/DejaVu Sans).");
    }
}

// Points WINDIR at a folder holding a single font, so the result can only come from that variable.
TEST(SystemFonts, WindowsFolderComesFromWindir) {
    QTemporaryDir dir;
    std::filesystem::create_directory(dir.filePath("Fonts").toStdString());
    std::ofstream(dir.filePath("Fonts/calibri.ttf").toStdString()) << "font";
    const char* windir = std::getenv("WINDIR");
    // Copied into a string before WINDIR changes, because the pointer from getenv may stop being
    // valid once the environment is modified. An empty optional records that the variable was not
    // set at all.
    const std::optional<std::string> saved = windir ? std::optional<std::string>(windir) : std::nullopt;
    korvel::test::set_env("WINDIR", dir.path().toStdString());
    const SystemFonts fonts = find_system_fonts();
    // The environment belongs to the whole process, so it is put back before the checks and before
    // the candidate list is asked for again.
    if (saved) {
        korvel::test::set_env("WINDIR", *saved);
    } else {
        korvel::test::unset_env("WINDIR");
    }
    // Compared as paths: Windows joins the folders with backslashes.
    EXPECT_EQ(std::filesystem::path(fonts.regular),
              std::filesystem::path(dir.filePath("Fonts/calibri.ttf").toStdString()));
    EXPECT_EQ(fonts.bold, fonts.regular);
    // Without WINDIR the list still begins with the Windows fonts, then the other systems'.
    const auto candidates = system_font_candidates();
    // An ASSERT, because the next line indexes the list and must not run on a shorter one.
    ASSERT_EQ(candidates.size(), 5u);
    EXPECT_EQ(candidates[3].regular, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
}

TEST_F(PdfCanvasTest, WrapTextBreaksAtBlanksOnly) {
    const double size = 10;
    // Limits are multiples of a measured word, so they hold for whichever font is installed. At
    // 2.5 words, two words and a blank fit but three words do not.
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

namespace {

// Wrapping written the plain way, each line measured whole with text_width: what the canvas
// must give for every text, however it gets there.
std::vector<std::u32string> plain_wrap(const PdfCanvas& canvas, const std::u32string& paragraph, double width,
                                       double size, bool break_words, bool bold = false) {
    // Converts back to UTF-8 for text_width. The wrapping itself works on whole code points, so a
    // cut can never fall inside a multi-byte letter.
    auto measure = [&](const std::u32string& text) {
        return canvas.text_width(QString::fromUcs4(text.data(), static_cast<qsizetype>(text.size())).toStdString(),
                                 size, bold);
    };
    std::vector<std::u32string> words;
    std::u32string word;
    for (char32_t c : paragraph) {
        if (c == U' ' || c == U'\t') {
            // Without break_words a run of blanks ends one word and then counts for nothing. With
            // it, each further blank adds an empty word: "a", two blanks, "b" becomes "a", "",
            // "b", and joining these with single blanks restores both. Leading blanks are dropped
            // in both modes, and a tab becomes a blank.
            if (!word.empty() || (break_words && !words.empty())) {
                words.push_back(std::move(word));
                word.clear();
            }
        } else {
            word += c;
        }
    }
    if (!word.empty()) {
        words.push_back(std::move(word));
    }
    // A blank paragraph still takes one line, which counts towards the height of a box.
    if (words.empty()) {
        return {U""};
    }
    std::vector<std::u32string> lines;
    std::u32string line;
    // Tells "no line yet" from a current line that is empty. The latter occurs when an empty word
    // no longer fits and starts the next line; the word after it is then joined with a blank in
    // front.
    bool open = false;
    for (const std::u32string& w : words) {
        if (!open && w.empty()) {
            continue;
        }
        if (open) {
            if (measure(line + U' ' + w) <= width) {
                line += U' ' + w;
                continue;
            }
            lines.push_back(line);
            line.clear();
        }
        // An over-wide word is cut letter by letter. The check for an empty piece lets a letter
        // wider than the limit stand alone instead of producing empty lines. The last piece stays
        // open, so the next word may still join it.
        if (break_words && measure(w) > width) {
            std::u32string piece;
            for (char32_t c : w) {
                if (!piece.empty() && measure(piece + c) > width) {
                    lines.push_back(piece);
                    piece.clear();
                }
                piece += c;
            }
            line = piece;
        } else {
            line = w;
        }
        open = true;
    }
    // Lines are otherwise stored only when something no longer fits, so the last one is still
    // pending here.
    lines.push_back(line);
    return lines;
}

std::u32string u32(const std::string& text) {
    const QList<uint> ucs4 = QString::fromStdString(text).toUcs4();
    return std::u32string(ucs4.begin(), ucs4.end());
}

std::string utf8(const std::u32string& text) {
    return QString::fromUcs4(text.data(), static_cast<qsizetype>(text.size())).toStdString();
}

// Random paragraphs of short and long Greek and Latin words, runs of blanks and tabs.
std::string random_paragraph(std::mt19937& random) {
    const char* const words[] = {
        "α",       "Οδηγός", "ΕΡΑΣΙΤΕΧΝΙΚΗ", "Β",         "111/2025", "|", "ΠΟΛΥΜΑΚΡΥΛΕΞΗΧΩΡΙΣΚΕΝΑΚΑΙΑΛΛΟ",
        "Σήμανση", "km/h",   "ΑΦΜ:",         "123456789", "w"};
    const char* const blanks[] = {" ", " ", " ", "   ", "\t", "  \t "};
    std::string text;
    // Between 0 and 39 words, so empty paragraphs occur as well.
    const std::size_t count = random() % 40;
    for (std::size_t i = 0; i < count; ++i) {
        // Every word after the first gets a blank run before it; the first gets one about one time
        // in five, which covers leading blanks. The random draw stands first in the condition, so
        // it is consumed for each word.
        if (random() % 5 == 0 || !text.empty()) {
            text += blanks[random() % std::size(blanks)];
        }
        text += words[random() % std::size(words)];
    }
    return text;
}

} // namespace

TEST_F(PdfCanvasTest, WrappingMatchesMeasuringEachLineWhole) {
    // The output of mt19937 for a given seed is fixed by the standard, and plain remainders avoid
    // the library's distributions, so the cases are the same on every platform.
    std::mt19937 random(7);
    for (int round = 0; round < 400; ++round) {
        const std::string text = random_paragraph(random);
        // Widths run from 5 to 404 and sizes from 5.5 to 10, so some limits are narrower than a
        // single word.
        const double width = 5 + static_cast<double>(random() % 400);
        const double size = 5.5 + 0.5 * static_cast<double>(random() % 10);
        std::vector<std::string> expected;
        for (const std::u32string& line : plain_wrap(canvas, u32(text), width, size, false)) {
            expected.push_back(utf8(line));
        }
        // Measuring trims the text first, as every value of a row is trimmed.
        if (QString::fromStdString(text).trimmed().isEmpty()) {
            expected = {""};
        }
        ASSERT_EQ(canvas.wrap_text(text, width, size), expected) << text << " / " << width << " / " << size;
    }
}

TEST_F(PdfCanvasTest, TextBoxesMatchWrappingEachLineWhole) {
    // Boxes of a few sizes, each on a page of its own: the size chosen and the lines drawn are
    // those of measuring every candidate line whole, blanks inside a line kept.
    std::mt19937 random(11);
    // What one page should show. A refused text keeps drawn false, size 0 and no lines, so
    // anything found on its page is a failure.
    struct Expected {
        bool drawn;
        double size;
        std::vector<std::string> lines;
    };
    std::vector<Expected> expected;
    for (int round = 0; round < 60; ++round) {
        const std::string text = random_paragraph(random);
        // Braces evaluate their values from left to right, so the width is always drawn before the
        // height. Boxes are 20 to 519 wide and 6 to 65 high.
        const PdfRect box{30, 30, 30 + 20 + static_cast<double>(random() % 500),
                          30 + 6 + static_cast<double>(random() % 60)};
        const double start = 6 + 0.3 * static_cast<double>(random() % 10);
        const std::u32string cleaned = u32(QString::fromStdString(text).trimmed().toStdString());
        Expected want{false, 0, {}};
        for (int step = 0;; ++step) {
            // Computed from the start each time, so rounding errors do not add up over the steps.
            // The small tolerance below keeps a size that lands a hair under the minimum.
            const double size = start - step * TEXT_SIZE_STEP;
            if (size < MIN_TEXT_SIZE - 1e-9) {
                break;
            }
            const auto lines = plain_wrap(canvas, cleaned, box.width(), size, true);
            // Too high at this size, so the next smaller one is tried with fresh wrapping, since
            // smaller text may need fewer lines.
            if (lines.size() * (LINE_HEIGHT_FACTOR * size) > box.height() + 1e-6) {
                continue;
            }
            want = {true, size, {}};
            for (const std::u32string& line : lines) {
                // Read back without blanks: how a viewer spaces a line is its own business.
                QString bare = QString::fromStdString(utf8(line));
                bare.remove(QRegularExpression(QStringLiteral("\\s")));
                // A line of blanks has counted towards the height above but leaves nothing to read
                // back, so it is left out here as it is below.
                if (!bare.isEmpty()) {
                    want.lines.push_back(bare.toStdString());
                }
            }
            break;
        }
        // Added even when the text will be refused, so that page i belongs to expected[i].
        canvas.add_page();
        EXPECT_EQ(canvas.draw_textbox(box, text, REGULAR_FONT, start), want.drawn) << text;
        expected.push_back(std::move(want));
    }
    const std::string out = path("boxes.pdf");
    canvas.save(out);
    const auto result = read_back(out);
    ASSERT_EQ(result.pages.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // A viewer may cut a line at a wide gap: pieces on one baseline are joined again.
        std::map<long, std::string> by_baseline;
        for (const auto& line : result.pages[i].lines) {
            QString bare = QString::fromStdString(line.text);
            bare.remove(QRegularExpression(QStringLiteral("\\s")));
            if (!bare.isEmpty()) {
                // Keyed by the bottom edge in tenths of a point, so a bottom at 36.16 gives 362.
                // The map sorts its keys and y grows downwards, so the joined lines come out from
                // top to bottom.
                by_baseline[std::lround(line.y1 * 10)] += bare.toStdString();
                EXPECT_NEAR(line.size, expected[i].size, 0.01) << line.text;
            }
        }
        std::vector<std::string> lines;
        for (const auto& [baseline, text] : by_baseline) {
            lines.push_back(text);
        }
        EXPECT_EQ(lines, expected[i].lines) << "box " << i;
    }
}

TEST_F(PdfCanvasTest, AMegabyteOfTextIsLaidOutOrRefused) {
    // Far more than any box can show: refused at every size, and measured all the same.
    std::string long_text;
    while (long_text.size() < (std::size_t{1} << 20)) {
        long_text += "Παπαδοπούλου ΑΒΓΔΕΖΗΘΙΚΛΜΝΞΟΠΡΣΤΥΦΧΨΩ ";
    }
    const std::string one_word(std::size_t{1} << 20, 'W');
    canvas.add_page();
    // The box is 13 high: one line fits at 8.2 and two at 5.7 (2 x 6.384 = 12.768), far too few
    // for either text. Here the single word is cut into pieces, whereas wrap_text below leaves it
    // on one line.
    EXPECT_FALSE(canvas.draw_textbox({24, 89, 818, 102}, long_text, REGULAR_FONT, 8.2));
    EXPECT_FALSE(canvas.draw_textbox({24, 89, 818, 102}, one_word, REGULAR_FONT, 8.2));
    EXPECT_GT(canvas.wrap_text(long_text, 400, 8).size(), 1000u);
    EXPECT_EQ(canvas.wrap_text(one_word, 400, 8).size(), 1u);
}

TEST_F(PdfCanvasTest, TextBoxShrinksInHalfPointStepsDownToFiveAndAHalf) {
    canvas.add_page();
    // One line at 5.5 pt needs 6.16 pt; at 5.7 pt it needs 6.384.
    const PdfRect low{100, 100, 400, 106.2};
    EXPECT_FALSE(canvas.draw_textbox(low, "Οκτώ και δύο", REGULAR_FONT, 8.2)); // 8.2 ... 5.7: none fits
    // Uses the same box as the refused text above, which must have left it empty.
    EXPECT_TRUE(canvas.draw_textbox(low, "Επτά και μισό", REGULAR_FONT, 7.5)); // 7.5 ... 5.5 fits
    EXPECT_TRUE(canvas.draw_textbox({100, 200, 400, 260}, "Κεντρικό", BOLD_FONT, 9, {}, TextAlign::Centre));
    // The word is wider than 40 at 8 pt. A line takes 8.96, so the height of 100 has room for
    // eleven pieces.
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
    // The box runs from 100 to 400, so its middle is 250.
    EXPECT_NEAR((centred[0].x0 + centred[0].x1) / 2, 250, 1);
    EXPECT_NEAR(centred[0].size, 9, 0.01);
    EXPECT_GT(centred[0].y0, 199);

    // The over-wide word is cut between letters and stays inside its box.
    std::string pieces;
    for (const auto& line : page.lines) {
        // Picks out the narrow box by height alone, as the other boxes end above 299. Joined in
        // reading order, the pieces must give the word with no letter lost or added.
        if (line.y0 >= 299 && line.y1 < 400) {
            EXPECT_LE(line.x1, 140.5) << line.text;
            pieces += line.text;
        }
    }
    EXPECT_EQ(pieces, "ΠΟΛΥΜΑΚΡΥΛΕΞΗΧΩΡΙΣΚΕΝΑ");
    // read_back sorts the names, so this order is alphabetical and not that of drawing.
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
    // A small file alone would not show that the text survived, so the letters must also be
    // readable through the reduced fonts.
    const auto result = read_back(out);
    EXPECT_TRUE(result.pages[0].contains("Αλφάβητο ΑΒΓΔ abc 123 «»"));
    EXPECT_TRUE(result.pages[0].contains("Έντονα ΩΨΧ"));
}
