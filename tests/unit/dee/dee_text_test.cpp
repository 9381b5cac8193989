// The text stage and the training category, without a PDF in between.

#include "dee/dee_reader.h"

#include <gtest/gtest.h>

namespace {

using korvel::DeeReadError;
using korvel::infer_training_type;
using korvel::parse_dee_text;

// These tests feed hand-written card text straight to the parser and check the fields or the
// refusal message it gives, then check the training category worked out from category strings
// alone. The helper here turns a refusal into its message and a successful parse into an empty
// string, so a text that is wrongly accepted fails the comparison. It catches DeeReadError only;
// another exception type escapes and fails the test.
std::string message_for(const std::string& text) {
    try {
        parse_dee_text(text);
        return {};
    } catch (const DeeReadError& error) {
        return error.what();
    }
}

TEST(DeeText, emptyTextIsRefusedAsAScan) {
    const std::string no_text = "Το PDF δεν περιέχει αναγνώσιμο κείμενο. Η παρούσα έκδοση διαβάζει τα "
                                "πιστοποιημένα ψηφιακά PDF του Kyvra, όχι σαρωμένες φωτογραφίες.";
    EXPECT_EQ(message_for(""), no_text);
    // \xC2\xA0 is the UTF-8 no-break space, so text made only of blanks and line breaks must count
    // as empty.
    EXPECT_EQ(message_for(" \n\n\t\n\xC2\xA0\n"), no_text);
}

// No-break spaces, tabs and runs of blanks inside a line become one space; any line ending works.
TEST(DeeText, linesAreCleanedBeforeTheLabelsAreRead) {
    // The first name's value stands several lines below its label: the blank lines and the lone
    // "_" between them must be skipped. The last line has no line ending.
    const std::string text = "  ΔΕΛΤΙΟ\xC2\xA0ΕΚΠΑΙΔΕΥΣΗΣ  ΥΠΟΨΗΦΙΟΥ\tΟΔΗΓΟΥ\r\n"
                             "ΕΠΩΝΥΜΟ\xC2\xA0: \xC2\xA0ΠΑΠΑ   ΔΟΠΟΥΛΟΣ \r"
                             "ΟΝΟΜΑ:\n  \n\t\n_\n  ΓΕΩΡΓΙΟΣ\n"
                             "ΗΜ/ΝΙΑ   ΛΗΞΗΣ::  02/09/2025\n"
                             "ΚΑΤΗΓΟΡΙΑ/ΑΡΙΘΜ.\tΠΡΩΤΟΚΟΛΛΟΥ :\n"
                             "ΑΡ.ΠΡΩΤΟΚ.:12345/2024 -  b\n"
                             "ΓΛΩΣΣΑ ΘΕΩΡΗΤΙΚΗΣ ΕΞΕΤΑΣΗΣ:\n"
                             "ΕΛΛΗΝΙΚΑ";
    const korvel::DeeData data = parse_dee_text(text, "/cards/x.pdf");
    EXPECT_EQ(data.last_name, "ΠΑΠΑ ΔΟΠΟΥΛΟΣ");
    EXPECT_EQ(data.first_name, "ΓΕΩΡΓΙΟΣ");
    EXPECT_EQ(data.expiry_date, "02/09/2025");
    EXPECT_EQ(data.theory_language, "ΕΛΛΗΝΙΚΑ");
    // The raw line keeps its small b with the blanks collapsed; only requested_category is put in
    // capitals.
    EXPECT_EQ(data.protocol_raw, "ΑΡ.ΠΡΩΤΟΚ.:12345/2024 - b");
    EXPECT_EQ(data.protocol_number, "12345/2024");
    EXPECT_EQ(data.requested_category, "B");
    EXPECT_EQ(data.source_pdf, "/cards/x.pdf");
}

TEST(DeeText, brokenUtf8NeverThrowsAnythingElse) {
    // \xFF and \xFE never occur in UTF-8, \xCE lacks its continuation byte, and \xE2\x82 is two
    // bytes of a three-byte sequence.
    const std::string text = "ΔΕΛΤΙΟ ΕΚΠΑΙΔΕΥΣΗΣ ΥΠΟΨΗΦΙΟΥ ΟΔΗΓΟΥ\nΕΠΩΝΥΜΟ: \xFF\xFE\xCE\nΟΝΟΜΑ: \xE2\x82\n"
                             "ΗΜ/ΝΙΑ ΛΗΞΗΣ: 1";
    const korvel::DeeData data = parse_dee_text(text);
    EXPECT_FALSE(data.last_name.empty());
    EXPECT_NO_THROW(data.to_dict().dump());
}

TEST(DeeText, trainingCategoryFollowsTheRequestedAndHeldCategories) {
    // Punctuation in the requested category is dropped, so "B+E" reads as BE. A held category
    // counts by its first letter: "[B/D1]" splits into B and D1, which satisfies D, while "AD"
    // does not.
    const struct {
        const char* requested;
        const char* held;
        const char* expected;
    } cases[] = {
        {"A", "", "ΜΟΤΟ"},
        {"a1", "", "ΜΟΤΟ"},
        {" A2 ", "", "ΜΟΤΟ"},
        {"AM", "B", "ΜΟΤΟ"},
        {"B", "", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β"},
        {"B+E", "B", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β"},
        {"C", "B, D", "ΕΠΕΚΤΑΣΗ ΣΕ C αν έχει D"},
        {"C1E", "[B/D1]", "ΕΠΕΚΤΑΣΗ ΣΕ C αν έχει D"},
        {"CE", "b;;d", "ΕΠΕΚΤΑΣΗ ΣΕ C αν έχει D"},
        {"C", "B", "ΕΠΑΓΓΕΛΜΑΤΙΚΗ C"},
        {"C", "AD", "ΕΠΑΓΓΕΛΜΑΤΙΚΗ C"},
        {"D", "[B, C1]", "ΕΠΕΚΤΑΣΗ ΣΕ D αν έχει C"},
        {"D1", "B , ,/ CE", "ΕΠΕΚΤΑΣΗ ΣΕ D αν έχει C"},
        {"DE", "", "ΕΠΑΓΓΕΛΜΑΤΙΚΗ D"},
        // A Greek capital beta is not the Latin B.
        {"Β", "", ""},
        {"Γ", "", ""},
        {"", "", ""},
        {"BE1", "", ""},
    };
    for (const auto& c : cases) {
        // The streamed pair identifies the failing row, since all rows share this one check.
        EXPECT_EQ(infer_training_type(c.requested, c.held), c.expected) << c.requested << " / " << c.held;
    }
}

} // namespace
