#include "fixtures/dee_fixture.h"
#include "fixtures/hostile_pdf.h"
#include "helper/helper_errors.h"
#include "helper/pdf_identity.h"
#include "helper/pdf_identity_detail.h"
#include "scanned_pdf.h"
#include "test_environment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>

using namespace korvel::helper;
using korvel::test::ScanSource;

namespace {

// The tests' paths are UTF-8; a narrow path is the ANSI code page's on Windows.
std::filesystem::path utf8_path(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}


struct TextCase {
    const char* text;
    const char* expected;
};

class SurnameFromText : public ::testing::TestWithParam<TextCase> {};

TEST_P(SurnameFromText, readsTheLabelledValueWithoutAccents) {
    EXPECT_EQ(extract_surname_from_text(GetParam().text), GetParam().expected) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SurnameFromText,
    ::testing::Values(TextCase{"Επώνυμο: Παπαδοπούλου Όνομα: Μαρία", "Παπαδοπουλου"},
                      TextCase{"ΕΠΩΝΥΜΟ ΥΠΟΨΗΦΙΟΥ: ΚΩΣΤΑ-ΝΙΚΟΥ\n\nΔΙΕΥΘΥΝΣΗ ΚΑΤΟΙΚΙΑΣ ΑΘΗΝΑ", "ΚΩΣΤΑ-ΝΙΚΟΥ"},
                      // A neighbouring column's text after a wide gap.
                      TextCase{"ΕΠΩΝΥΜΟ: ΙΩΑΝΝΟΥ        ΠΕΡΙΟΧΗ ΚΗΦΙΣΙΑ", "ΙΩΑΝΝΟΥ"},
                      TextCase{"ΕΠΩΝΥΜΟ:\u00A0ΣΤΕΦΑΝΟΥ\u2003\u00A0ΠΕΡΙΟΧΗ", "ΣΤΕΦΑΝΟΥ"},
                      // The value on the line below its label, the next label on the line after.
                      TextCase{"ΕΠΩΝΥΜΟ:\nΜΑΝΩΛΑΚΗ\nΟΝΟΜΑ: ΕΙΡΗΝΗ", "ΜΑΝΩΛΑΚΗ"},
                      TextCase{"Επώνυμο - Δήμου Ημερ. Γέννησης: 01/01/2000", "Δημου"},
                      TextCase{"ΕΠΩΝΥΜΟ: ΛΑΜΠΡΟΥ Α.Φ.Μ.: 123456789", "ΛΑΜΠΡΟΥ"},
                      // Lower-case labels; the final sigma of a label matches the capital.
                      TextCase{"επώνυμο: Οικονόμου όνομα μητέρας: Άννα", "Οικονομου"},
                      TextCase{"Σχολή Οδηγών\nυποψήφιος: Ζαχαρίου Ελένη\n", "Ζαχαριου"},
                      TextCase{"ΣΧΟΛΗ ΟΔΗΓΩΝ\nΥΠΟΨΗΦΙΟΣ: ΓΕΩΡΓΙΟΥ ΝΙΚΟΛΑΟΣ\nΑΦΜ: 123456789", "ΓΕΩΡΓΙΟΥ"},
                      TextCase{"ΥΠΟΨΗΦΙΟΣ: Παπαδοπούλου Ελένη   |   ΠΑΤΕΡΑΣ: Δημήτριος", "Παπαδοπουλου"},
                      TextCase{"ΥΠΟΨΗΦΙΟΣ: 12 Ο'ΝΙΛ ΤΖΩΝ", "Ο'ΝΙΛ"},
                      // Characters a surname cannot hold are dropped from a labelled value.
                      TextCase{"ΕΠΩΝΥΜΟ: D’ANGELO (2) ΟΝΟΜΑ: ΜΑΡΚΟΣ", "D’ANGELO"}, TextCase{"ΕΠΩΝΥΜΟ: 12345", ""},
                      // ΥΠΟΨΗΦΙΟΣ counts only at the start of a line.
                      TextCase{"Ο ΥΠΟΨΗΦΙΟΣ: ΓΕΩΡΓΙΟΥ ΝΙΚΟΛΑΟΣ", ""}, TextCase{"ΟΝΟΜΑ: ΜΑΡΙΑ", ""}, TextCase{"", ""}));

class TaxIdFromText : public ::testing::TestWithParam<TextCase> {};

TEST_P(TaxIdFromText, answersExactlyNineDigits) {
    EXPECT_EQ(extract_tax_id_from_text(GetParam().text), GetParam().expected) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TaxIdFromText,
    ::testing::Values(TextCase{"ΑΦΜ: 123 456 789", "123456789"}, TextCase{"Α.Φ.Μ. 123-456-789", "123456789"},
                      TextCase{"α.φ.μ.:\n123.456.789 ΔΟΥ", "123456789"}, TextCase{"Ά. Φ. Μ.: 987654321", "987654321"},
                      // Only the first label counts.
                      TextCase{"ΑΦΜ: 123456789\nΑΦΜ ΣΧΟΛΗΣ: 099999999", "123456789"}, TextCase{"Α.Φ.Μ.: 12345678", ""},
                      // The value takes in the number that follows it.
                      TextCase{"Α.Φ.Μ.: 123456789 12", ""}, TextCase{"123456789", ""}, TextCase{"", ""}));

TEST(IdentityText, accentsGoAndLetterCaseStays) {
    EXPECT_EQ(detail::without_accents(QStringLiteral("Άέήίόύώ ΪΫ ΐΰ Ψάρρης")), QStringLiteral("Αεηιουω ΙΥ ιυ Ψαρρης"));
    EXPECT_EQ(detail::clean_field_value(QString::fromUtf8(" :;,.- ΠΑΠΑ–  ΔΑ\nΚΗ \u2014,")),
              QStringLiteral("ΠΑΠΑ– ΔΑ ΚΗ"));
    EXPECT_EQ(detail::clean_field_value(QString("ΑΒ") + QChar(0) + QString("ΓΔ")), QStringLiteral("ΑΒ ΓΔ"));
}

} // namespace

namespace {

// Sets an environment variable for one scope and puts the old value back.
class EnvOverride {
public:
    EnvOverride(const char* name, const std::string& value) : name_(name) {
        const char* old = std::getenv(name);
        old_ = old ? std::optional<std::string>(old) : std::nullopt;
        korvel::test::set_env(name, value);
    }
    ~EnvOverride() {
        if (old_) {
            korvel::test::set_env(name_, *old_);
        } else {
            korvel::test::unset_env(name_);
        }
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// Points the system's temporary folder (and so the recognition's page images) at a folder of the
// test's own, so that what is left behind can be seen.
class IdentityFromPdf : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(QDir().mkpath(temp_path()));
#ifdef _WIN32
        // Windows takes its temporary folder from TMP.
        tmpdir_.emplace("TMP", QDir::toNativeSeparators(temp_path()).toStdString());
#else
        tmpdir_.emplace("TMPDIR", temp_path().toStdString());
#endif
    }

    std::string path(const char* name) const { return dir_.filePath(QString::fromUtf8(name)).toStdString(); }
    QString temp_path() const { return dir_.filePath(QStringLiteral("tmp")); }
    QString dir_path() const { return dir_.path(); }
    QStringList ocr_folders() const {
        return QDir(temp_path()).entryList({QStringLiteral("kyvra-ocr-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    }

    // Runs the extraction, keeping every status line and the page images present at each one.
    CandidateIdentity extract(const std::string& pdf) {
        return extract_candidate_identity(utf8_path(pdf), [this](const std::string& line) {
            statuses.push_back(line);
            QStringList images;
            for (const QString& folder : ocr_folders()) {
                images += QDir(temp_path() + "/" + folder).entryList(QDir::Files);
            }
            images_seen.push_back(images.join(','));
        });
    }

    std::vector<std::string> statuses;
    std::vector<QString> images_seen;

private:
    QTemporaryDir dir_;
    std::optional<EnvOverride> tmpdir_;
};

const std::string NO_TEXT = "Το PDF δεν έχει αναγνώσιμο κείμενο. Εκτέλεση τοπικού ελληνικού OCR…";

TEST_F(IdentityFromPdf, declarationTextNeedsNoRecognition) {
    korvel::test::write_theory_declaration(path("δήλωση.pdf"), "Παπαδοπούλου", "Ελένη", "123456789");
    const CandidateIdentity identity = extract(path("δήλωση.pdf"));
    EXPECT_EQ(identity.surname, "Παπαδοπουλου");
    EXPECT_EQ(identity.tax_id, "123456789");
    EXPECT_EQ(identity.source, "pdf_text");
    EXPECT_TRUE(statuses.empty());
}

TEST_F(IdentityFromPdf, unreadableFilesGiveAnEmptyIdentity) {
    std::ofstream(path("notes.pdf")) << "ΕΠΩΝΥΜΟ: ΠΑΠΑΔΑΚΗΣ\nΑΦΜ: 123456789\n";
    korvel::fixtures::write_empty_pdf(path("empty.pdf"));
    for (const char* name : {"notes.pdf", "empty.pdf", "missing.pdf"}) {
        statuses.clear();
        const CandidateIdentity identity = extract(path(name));
        EXPECT_EQ(identity.surname, "") << name;
        EXPECT_EQ(identity.tax_id, "") << name;
        EXPECT_EQ(identity.source, "none") << name;
        EXPECT_EQ(statuses, std::vector<std::string>{NO_TEXT}) << name;
    }
    EXPECT_TRUE(ocr_folders().isEmpty());
}

TEST_F(IdentityFromPdf, filesPastTheReadingBoundsGiveAnEmptyIdentity) {
    // 64 MB of text in a few hundred KB, and a page of 5 × 5 metres (0.8 billion pixels at the
    // recognition's scale): neither is read or rendered past the bounds.
    korvel::fixtures::write_flate_bomb_pdf(path("bomb.pdf"), std::size_t{64} << 20);
    korvel::fixtures::write_giant_page_pdf(path("giant.pdf"), 14400, 14400);
    for (const char* name : {"bomb.pdf", "giant.pdf"}) {
        statuses.clear();
        const CandidateIdentity identity = extract(path(name));
        EXPECT_EQ(identity.surname, "") << name;
        EXPECT_EQ(identity.tax_id, "") << name;
        EXPECT_EQ(identity.source, "none") << name;
        EXPECT_EQ(statuses, (std::vector<std::string>{NO_TEXT, "Τοπική αναγνώριση κειμένου PDF, σελίδα 1/1…"})) << name;
    }
    EXPECT_TRUE(ocr_folders().isEmpty());
}

TEST_F(IdentityFromPdf, scannedDeclarationIsReadByRecognition) {
    struct Case {
        bool arial;
        const char* surname;
        const char* tax_id;
    };
    // Printed in this system's font, and in Arial's shapes as on a Windows PC: the Greek model
    // alone doubles the bold ones of the latter ("1111222333").
    for (const Case& scan : {Case{false, "Παπαδοπούλου", "123456789"}, Case{true, "Κωνσταντίνου", "111222333"}}) {
        SCOPED_TRACE(scan.tax_id);
        std::optional<EnvOverride> windows_fonts;
#ifndef _WIN32
        if (scan.arial) {
            // Liberation Sans, Arial's metric twin, where the declarations look for Arial.
            const QString fonts = dir_path() + QStringLiteral("/windows/Fonts");
            ASSERT_TRUE(QDir().mkpath(fonts));
            const QString liberation = QStringLiteral("/usr/share/fonts/truetype/liberation2/LiberationSans-");
            ASSERT_TRUE(QFile::copy(liberation + "Regular.ttf", fonts + "/arial.ttf"));
            ASSERT_TRUE(QFile::copy(liberation + "Bold.ttf", fonts + "/arialbd.ttf"));
            windows_fonts.emplace("WINDIR", QString(dir_path() + QStringLiteral("/windows")).toStdString());
        }
#endif
        statuses.clear();
        korvel::test::write_theory_declaration(path("δήλωση.pdf"), scan.surname, "Ελένη", scan.tax_id);
        korvel::test::write_scanned_copy(path("σάρωση.pdf"), {{path("δήλωση.pdf"), 0}});
        ASSERT_EQ(detail::read_embedded_text(utf8_path(path("σάρωση.pdf"))), "");

        const CandidateIdentity identity = extract(path("σάρωση.pdf"));
        EXPECT_EQ(identity.surname, detail::without_accents(QString::fromUtf8(scan.surname)).toStdString());
        EXPECT_EQ(identity.tax_id, scan.tax_id);
        EXPECT_EQ(identity.source, "windows_ocr");
        EXPECT_EQ(statuses, (std::vector<std::string>{NO_TEXT, "Τοπική αναγνώριση κειμένου PDF, σελίδα 1/1…"}));
        EXPECT_TRUE(ocr_folders().isEmpty()) << ocr_folders().join(',').toStdString();
    }
}

TEST_F(IdentityFromPdf, recognitionStopsAtThePageThatNamesTheCandidate) {
    korvel::fixtures::write_text_pdf(path("cover.pdf"), {{{"ΔΙΑΒΙΒΑΣΤΙΚΟ ΕΓΓΡΑΦΟ"}, {"Σας αποστέλλουμε τη δήλωση."}}});
    korvel::test::write_theory_declaration(path("first.pdf"), "Κωνσταντίνου", "Ανδρέας", "111222333");
    korvel::test::write_theory_declaration(path("second.pdf"), "Αλεξίου", "Νίκη", "444555666");
    korvel::test::write_scanned_copy(path("scan.pdf"),
                                     {{path("cover.pdf"), 0}, {path("first.pdf"), 0}, {path("second.pdf"), 0}});

    const CandidateIdentity identity = extract(path("scan.pdf"));
    EXPECT_EQ(identity.surname, "Κωνσταντινου");
    EXPECT_EQ(identity.tax_id, "111222333");
    EXPECT_EQ(identity.source, "windows_ocr");
    EXPECT_EQ(statuses, (std::vector<std::string>{NO_TEXT, "Τοπική αναγνώριση κειμένου PDF, σελίδα 1/3…",
                                                  "Τοπική αναγνώριση κειμένου PDF, σελίδα 2/3…"}));
    // Each page is rendered after its status line: page 1 was there when page 2 was announced.
    ASSERT_EQ(images_seen.size(), 3u);
    EXPECT_EQ(images_seen[1], "");
    EXPECT_EQ(images_seen[2], "page-1.png");
    EXPECT_TRUE(ocr_folders().isEmpty());
}

TEST_F(IdentityFromPdf, withoutGreekRecognitionTheTextsTaxNumberStays) {
    // A text PDF with a tax number but no surname label, on a system without Greek trained data.
    korvel::fixtures::write_text_pdf(path("afm.pdf"),
                                     {{{"ΣΤΟΙΧΕΙΑ ΥΠΟΨΗΦΙΟΥ"}, {"Α.Φ.Μ.: 123456789"}}, {{"ΔΕΥΤΕΡΗ ΣΕΛΙΔΑ"}}});
    QTemporaryDir no_data;
    const EnvOverride no_greek("TESSDATA_PREFIX", no_data.path().toStdString());
    const CandidateIdentity identity = extract(path("afm.pdf"));

    EXPECT_EQ(identity.surname, "");
    EXPECT_EQ(identity.tax_id, "123456789");
    EXPECT_EQ(identity.source, "none");
    // Every page is still tried; the blank pages' separators do not count as recognised text.
    EXPECT_EQ(statuses, (std::vector<std::string>{NO_TEXT, "Τοπική αναγνώριση κειμένου PDF, σελίδα 1/2…",
                                                  "Τοπική αναγνώριση κειμένου PDF, σελίδα 2/2…"}));
    EXPECT_TRUE(ocr_folders().isEmpty());
}

TEST_F(IdentityFromPdf, atMostSixPagesAreRecognised) {
    std::vector<korvel::fixtures::PdfPage> pages;
    for (int i = 1; i <= 8; ++i) {
        pages.push_back({{"ΣΕΛΙΔΑ " + std::to_string(i)}});
    }
    korvel::fixtures::write_text_pdf(path("long.pdf"), pages);
    QTemporaryDir no_data;
    const EnvOverride no_greek("TESSDATA_PREFIX", no_data.path().toStdString());
    const std::string text = detail::read_with_windows_ocr(
        path("long.pdf"), 6, [this](const std::string& line) { statuses.push_back(line); }).text;
    EXPECT_EQ(text, std::string(10, '\n'));
    ASSERT_EQ(statuses.size(), 6u);
    EXPECT_EQ(statuses.back(), "Τοπική αναγνώριση κειμένου PDF, σελίδα 6/6…");
}

} // namespace
