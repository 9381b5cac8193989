// The reader handles its text without Qt. These tests hold it to what the Qt-based reader did:
// every code point for the Unicode rules it needs, and many generated card texts for the whole
// text stage (fields, protocols, messages).

#include "dee/dee_reader.h"
#include "dee/unicode_text.h"
#include "unit/dee/qt_reference_parser.h"

#include <QChar>
#include <QRegularExpression>
#include <QString>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using namespace korvel;
using namespace korvel::dee_detail;

std::string utf8_of(char32_t code_point) {
    std::string text;
    append_utf8(text, code_point);
    return text;
}

QString qt_of(char32_t code_point) {
    return QString::fromUcs4(&code_point, 1);
}

TEST(DeeQtParity, everyCodePointIsSpacedAndCapitalisedAsQtDid) {
    // What the protocol pattern's category letters can match, as Qt's engine decided it.
    const QRegularExpression category_letter(QStringLiteral("^[A-ZΑ-Ω0-9+]$"),
                                             QRegularExpression::CaseInsensitiveOption |
                                                 QRegularExpression::UseUnicodePropertiesOption);
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) {
            continue;
        }
        ASSERT_EQ(is_space(c), QChar::isSpace(c)) << std::hex << unsigned(c);

        const QString upper = qt_of(c).toUpper();
        std::string capitals;
        for (const QChar unit : upper) {
            if ((unit >= u'A' && unit <= u'Z') || (unit >= u'0' && unit <= u'9')) {
                capitals += char(unit.unicode());
            }
        }
        ASSERT_EQ(ascii_capitals_of_upper(c), capitals) << std::hex << unsigned(c);
        // Held categories are compared by the first capital only, and only with C and D.
        ASSERT_EQ(upper.startsWith(u'C'), c == U'c' || c == U'C') << std::hex << unsigned(c);
        ASSERT_EQ(upper.startsWith(u'D'), c == U'd' || c == U'D') << std::hex << unsigned(c);

        if (category_letter.match(qt_of(c)).hasMatch()) {
            ASSERT_EQ(category_upper(utf8_of(c)), upper.toStdString()) << std::hex << unsigned(c);
        }
    }
}

// A parse as a comparable value: the fields as JSON, or the message.
std::string outcome(DeeData (*parse)(const std::string&, const std::string&), const std::string& text) {
    try {
        return parse(text, "/cards/card.pdf").to_dict().dump();
    } catch (const DeeReadError& error) {
        return std::string("error: ") + error.what();
    }
}

// Card-like texts from the pieces a card and its damaged copies are made of: labels in capitals,
// small letters and without their colon, values, protocol lines, bracketed categories, look-alike
// letters (final sigma, micro sign, Kelvin sign, long s), every kind of blank and line break.
TEST(DeeQtParity, generatedCardsReadAsQtReadThem) {
    const std::vector<std::string> pieces = {
        "ΔΕΛΤΙΟ ΕΚΠΑΙΔΕΥΣΗΣ ΥΠΟΨΗΦΙΟΥ ΟΔΗΓΟΥ", "ΕΠΩΝΥΜΟ:", "επώνυμο :", "Επωνυμο:", "ΟΝΟΜΑ:", "όνομα:",
        "ΟΝΟΜΑ ΠΑΤΕΡΑ:", "ΗΜ/ΝΙΑ ΓΕΝΝΗΣΗΣ:", "ΑΡΙΘΜ. ΕΓΓΡΑΦΟΥ", "ΤΑΥΤΟΠΟΙΗΣΗΣ:", "ΑΦΜ:", "αφμ :",
        "ΑΡΙΘΜΟΣ ΑΔΕΙΑΣ ΟΔΗΓΗΣΗΣ:", "ΗΜ/ΝΙΑ ΕΚΔΟΣΗΣ:", "ΗΜ/ΝΙΑ ΛΗΞΗΣ:", "ΓΛΩΣΣΑ ΘΕΩΡΗΤΙΚΗΣ ΕΞΕΤΑΣΗΣ:",
        "Ημερομηνία δημιουργίας:", "ΗΜΕΡΟΜΗΝΙΑ ΔΗΜΙΟΥΡΓΙΑΣ:", "Κωδικός εγγράφου:", "ΚΑΤΗΓΟΡΙΑ/ΑΡΙΘΜ. ΠΡΩΤΟΚΟΛΛΟΥ:",
        "ΚΑΤΗΓΟΡΙΑ/ΑΡΙΘΜ ΠΡΩΤΟΚΟΛΛΟΥ :", "ΠΑΠΑΔΟΠΟΥΛΟΣ", "Νικολάου", "ΓΕΩΡΓΙΟΣ", "02/09/2025", "123456789",
        "ΑΒ123456", "AB123456 [B, A1]", "ΑΒ 12 [ Β ; C1E ]", "[D]", "ΑΡ.ΠΡΩΤΟΚ.:12345/2024 - B", "12345/2024 -  b",
        "778/2025-Α1", "99/2023 - βε", "5/2024 C1", "5/2024 - ς", "5/2024 - µ", "4/2024 - \u212A", "4/2024 - \u017F",
        "1/2020 - AM", "123/2025", "ΕΛΛΗΝΙΚΑ", "_", ":", "::", "-", "[", "]", " ", "  ", "\t", "\xC2\xA0",
        "\xE2\x80\x83", "\xE3\x80\x80", "\n", "\r\n", "\r", "\x0B", "\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9",
        "ΑΡ.ΠΡΩΤΟΚ.:", "ΠΡΩΤΟΚ", "ΕΠΩΝΥΜΟ", "ΟΝΟΜΑ ", "ΘΕΩΡΗΤΙΚΗΣ", "Β", "A", "C", "D", "ΔΕΛΤΙΟ", "ß", "ﬁ",
    };
    std::mt19937 random(20261215);
    std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(1, 60);
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        const int count = length(random);
        for (int i = 0; i < count; ++i) {
            text += pieces[piece(random)];
            if (random() % 3 == 0) {
                text += '\n';
            } else if (random() % 4 == 0) {
                text += ' ';
            }
        }
        // Most texts carry the title, so that the fields are read at all.
        if (round % 4 != 0) {
            text = "ΔΕΛΤΙΟ ΕΚΠΑΙΔΕΥΣΗΣ ΥΠΟΨΗΦΙΟΥ ΟΔΗΓΟΥ\n" + text;
        }
        ASSERT_EQ(outcome(parse_dee_text, text), outcome(qt_reference::parse_dee_text, text)) << text;
    }
}

// Bytes that are not UTF-8 (a damaged extraction, a hostile file) give fields of valid UTF-8 or
// the reader's message, never anything else; held categories among them still count as before.
TEST(DeeQtParity, arbitraryBytesGiveValidTextOrTheReadersMessage) {
    std::mt19937 random(15122026);
    const std::string title = "ΔΕΛΤΙΟ ΕΚΠΑΙΔΕΥΣΗΣ ΥΠΟΨΗΦΙΟΥ ΟΔΗΓΟΥ\nΕΠΩΝΥΜΟ: ";
    for (int round = 0; round < 20000; ++round) {
        std::string text = round % 2 ? title : "";
        const int length = int(random() % 200);
        for (int i = 0; i < length; ++i) {
            // Mostly lead, continuation and ASCII bytes, where decoding goes wrong.
            const unsigned pick = random() % 8;
            text += char(pick < 3 ? 0x80 + random() % 0x40 : pick < 6 ? 0xC0 + random() % 0x40 : random() % 0x80);
        }
        text += "\nΟΝΟΜΑ: Α\nΗΜ/ΝΙΑ ΛΗΞΗΣ: 1\nΚΑΤΗΓΟΡΙΑ/ΑΡΙΘΜ. ΠΡΩΤΟΚΟΛΛΟΥ: 1/2024 - B ";
        try {
            const DeeData data = parse_dee_text(text);
            for (const std::string* field : {&data.last_name, &data.first_name, &data.expiry_date, &data.protocol_raw,
                                             &data.requested_category, &data.driving_licence_categories}) {
                ASSERT_EQ(valid_utf8(*field), *field);
            }
        } catch (const DeeReadError&) {
        }
        for (const char* requested : {"C", "D1"}) {
            ASSERT_EQ(infer_training_type(requested, text), qt_reference::infer_training_type(requested, text));
        }
    }
}

TEST(DeeQtParity, trainingTypesFollowTheCategoriesAsBefore) {
    const std::vector<std::string> requested = {"A", "a1", "A2", "AM", "B", "be", "Β", "C", "c1", "CE", "C1E", "D",
                                                "d1", "DE", "D1E", "ſ", "ﬁ", "ß", "", "C+", " C ", "Ｃ", "ǅ"};
    const std::vector<std::string> held = {"", "B", "[B, A1]", "D", "d", "C1E", "[ C ]", "B;D1", "B/ce", "ﬁ D",
                                           "Β,Δ", "ǅ", "B\xC2\xA0" "D", "B\xE2\x80\xA8" "c", "[[D]]", "x,,;/ C"};
    for (const std::string& category : requested) {
        for (const std::string& categories : held) {
            EXPECT_EQ(infer_training_type(category, categories), qt_reference::infer_training_type(category, categories))
                << category << " / " << categories;
        }
    }
}

} // namespace
