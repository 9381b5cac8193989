#include "helper/kyvra_automation.h"

#include <gtest/gtest.h>

using namespace korvel::helper;

namespace {

// The portal's attachment types as it lists them, in list order, with the spellings that occur:
// accents, capitals, extra spaces and punctuation.
const std::vector<std::string> PORTAL_TYPES = {
    "Βεβαίωση Παρακολούθησης Θεωρητικών Μαθημάτων ΚΟΚ",            // 0
    "ΒΕΒΑΙΩΣΗ  ΠΑΡΑΚΟΛΟΥΘΗΣΗΣ ΘΕΩΡΗΤΙΚΩΝ ΜΑΘΗΜΑΤΩΝ (ΜΟΤΟ)",        // 1
    "Βεβαίωση Παρακολούθησης Πρακτικών Μαθημάτων Επιβατικού",      // 2
    "Βεβαίωση παρακολούθησης πρακτικών μαθημάτων - Δικύκλου",      // 3
    "Ιατρικό Πιστοποιητικό",                                       // 4
    "Βεβαίωση Παρακολούθησης Θεωρητικών Μαθημάτων Επαγγελματικού", // 5
};

} // namespace

TEST(AttachmentOptions, matchingByTheWordsOfTheLabels) {
    const struct {
        std::vector<std::string> options;
        std::string document_type;
        std::vector<int> expected;
    } cases[] = {
        {PORTAL_TYPES, "theory", {0, 1}},
        {PORTAL_TYPES, "practice", {2, 3}},
        // Anything that is not a theory declaration is read as a practice one.
        {PORTAL_TYPES, "", {2, 3}},
        // Both attendance words are needed; a practice label also needs "ΠΡΑΚΤΙΚ".
        {{"Παρακολούθηση ΚΟΚ", "Βεβαίωση ΚΟΚ", "Βεβαίωση Παρακολούθησης Επιβατικού"}, "theory", {}},
        {{"Βεβαίωση Παρακολούθησης Επιβατικού", "Βεβαίωση Παρακολούθησης Πρακτικής Δικύκλων"}, "practice", {1}},
        {{}, "theory", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(matching_attachment_options(c.options, c.document_type), c.expected)
            << c.document_type << " / " << c.options.size();
    }
}

TEST(AttachmentOptions, preferredFollowTheRequestedCategoryInGreekOrLatinLetters) {
    const struct {
        std::string category;
        std::string document_type;
        std::vector<int> expected;
    } cases[] = {
        {"Β", "theory", {0}},    // Greek capital beta
        {"B", "theory", {0}},    // Latin B
        {"b", "theory", {0}},    // case does not matter
        {"ΒΕ", "practice", {2}}, // car with trailer
        {"BE", "theory", {0}},
        {"Ερασιτεχνικό Β", "theory", {0}},
        {"ερασιτεχνικο b", "practice", {2}},
        {"Α2", "practice", {3}},
        {"A2", "practice", {3}},
        {"Α", "theory", {1}},
        {"A1", "theory", {1}},
        {"ΑΜ", "practice", {3}},
        {"am", "practice", {3}},
        {"Μοτοσυκλέτα", "theory", {1}},
        {"MOTO", "practice", {3}},
        {" Α - 2 ", "practice", {3}}, // punctuation and spaces do not count
        // Neither family: nothing is preferred, so the matching rules decide.
        {"Γ", "theory", {}},
        {"C", "practice", {}},
        {"Δ", "practice", {}},
        {"", "theory", {}},
        {"Ερασιτεχνικό", "theory", {}}, // "ΕΡΑΣΙΤΕΧΝΙΚ" needs a B with it
        {"Α3", "practice", {}},         // not a code of the list
        {"Β1", "theory", {}},
        // A category that is both prefers the options of both families.
        {"Ερασιτεχνικό Β και ΜΟΤΟ", "theory", {0, 1}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(preferred_attachment_options(PORTAL_TYPES, c.document_type, c.category), c.expected)
            << c.category << " / " << c.document_type;
    }
}

TEST(AttachmentOptions, preferredOptionsNeedNotNameTheAttendance) {
    const std::vector<std::string> short_labels = {"Θεωρία ΚΟΚ", "Θεωρία Moto", "Πρακτική επιβατικού",
                                                   "Πρακτική δικύκλου"};
    EXPECT_EQ(preferred_attachment_options(short_labels, "theory", "B"), std::vector<int>({0}));
    EXPECT_EQ(preferred_attachment_options(short_labels, "theory", "A2"), std::vector<int>({1}));
    EXPECT_EQ(preferred_attachment_options(short_labels, "practice", "B"), std::vector<int>({2}));
    EXPECT_EQ(preferred_attachment_options(short_labels, "practice", "A"), std::vector<int>({3}));
    EXPECT_TRUE(matching_attachment_options(short_labels, "theory").empty());
}
