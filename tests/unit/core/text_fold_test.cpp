// The comparison forms of typed texts: names as the register's search folds them, and codes
// (vehicle plates, identity documents) that people type with or without separators, in Greek
// capitals or in the Latin ones that look the same.
#include "core/text_fold.h"

#include <gtest/gtest.h>

namespace korvel {
namespace {

TEST(TextFold, NamesFoldAccentsCapitalsFinalSigmaAndSpaces) {
    struct Case {
        const char* typed;
        const char* folded;
    };
    const Case cases[] = {
        {"Γεώργιος Νίκου", "ΓΕΩΡΓΙΟΣ ΝΙΚΟΥ"},
        {"γεωργιοσ νικου", "ΓΕΩΡΓΙΟΣ ΝΙΚΟΥ"},
        {"  Γεώργιος \u00A0 Νίκου\t", "ΓΕΩΡΓΙΟΣ ΝΙΚΟΥ"},
        {"Ϊάκωβος Ϋψηλάντης", "ΙΑΚΩΒΟΣ ΥΨΗΛΑΝΤΗΣ"},
        {"", ""},
        {" \u00A0 ", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(fold_text(c.typed), c.folded);
    }
}

TEST(TextFold, CodesIgnoreSeparatorsAndReadLatinLookAlikesAsGreek) {
    struct Case {
        const char* typed;
        const char* key;
    };
    const Case cases[] = {
        {"ΙΡΧ-1234", "ΙΡΧ1234"},
        {"ιρχ 1234", "ΙΡΧ1234"},
        {"ΙΡΧ\u2013"
         "1234",
         "ΙΡΧ1234"}, // en dash
        {"ΙΡΧ\u00A0-\u00A0"
         "1234",
         "ΙΡΧ1234"},             // no-break spaces around the dash
        {"IPX-1234", "ΙΡΧ1234"}, // Latin capitals
        {"ipx1234", "ΙΡΧ1234"},
        {"ABEZHIKMNOPTXY", "ΑΒΕΖΗΙΚΜΝΟΡΤΧΥ"}, // every look-alike
        {"abezhikmnoptxy", "ΑΒΕΖΗΙΚΜΝΟΡΤΧΥ"},
        {"IRX-1234", "ΙRΧ1234"}, // R, C, D, … have no Greek twin and stay Latin
        {"ΆΚ 123456", "ΑΚ123456"},
        {"", ""},
        {" - ", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(code_key(c.typed), c.key);
    }
}

} // namespace
} // namespace korvel
