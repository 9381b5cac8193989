/*
 * Runs validate_pdf on real files in a temporary home and compares either the path it answers or
 * the message of the AutomationError it throws. The tests cover the size limit, the order of the
 * checks when a file fails several, and the clean-up of the typed text: outer blanks, quotes, "~"
 * and links. The home must exist before a "~" path is tried, so each test creates it first.
 */
#include "helper/helper_errors.h"
#include "helper/pdf_check.h"
#include "unit/helper/temp_home.h"

#include <gtest/gtest.h>

using namespace korvel::helper;
using korvel::test::TempHome;

namespace {

// Turns both outcomes into text, so accepted and refused inputs fit in one table. Exceptions of
// other types pass through and fail the test.
std::string error_of(const std::string& text) {
    try {
        validate_pdf(text);
    } catch (const AutomationError& error) {
        return error.what();
    }
    return "(accepted)";
}

// The size must be at least 9, the length of the header; a smaller one would cut into it and test
// the signature instead of the size.
std::string pdf_of_size(std::size_t size) {
    std::string bytes = "%PDF-1.7\n";
    bytes.resize(size, ' ');
    return bytes;
}

} // namespace

// The limit itself is still accepted and one byte more is refused. 5 MB means 5,000,000 bytes
// here, not 5 × 1024 × 1024 = 5,242,880.
TEST(ValidatePdf, sizeLimitIsFiveDecimalMegabytes) {
    TempHome home;
    TempHome::write(home.path() / "exact.pdf", pdf_of_size(5000000));
    TempHome::write(home.path() / "over.pdf", pdf_of_size(5000001));
    EXPECT_EQ(validate_pdf((home.path() / "exact.pdf").string()), home.path() / "exact.pdf");
    EXPECT_EQ(error_of((home.path() / "over.pdf").string()),
              "Το PDF είναι μεγαλύτερο από το επιτρεπόμενο όριο των 5 MB.");
}

TEST(ValidatePdf, checksInOrderAndNamesTheFirstFailure) {
    TempHome home;
    const auto dir = home.path();
    TempHome::write(dir / "good.pdf", "%PDF-1.4 body");
    TempHome::write(dir / "CAPS.PDF", "%PDF-1.4 body");
    TempHome::write(dir / "text.pdf", "hello world");
    TempHome::write(dir / "short.pdf", "%PD");
    TempHome::write(dir / "empty.pdf", "");
    TempHome::write(dir / "doc.txt", "%PDF-1.4");
    TempHome::write(dir / "big.txt", pdf_of_size(5000001));
    std::filesystem::create_directories(dir / "folder.pdf");

    // A pair of quotes is not blank, so it passes the first check and fails as a missing file once
    // the quotes are gone. A folder also counts as missing, even with the right extension.
    const std::pair<std::string, std::string> cases[] = {
        {"", "Επιλέξτε πρώτα ένα αρχείο PDF."},
        {"  \t ", "Επιλέξτε πρώτα ένα αρχείο PDF."},
        {"\"\"", "Το επιλεγμένο αρχείο δεν υπάρχει."},
        {(dir / "missing.pdf").string(), "Το επιλεγμένο αρχείο δεν υπάρχει."},
        {(dir / "folder.pdf").string(), "Το επιλεγμένο αρχείο δεν υπάρχει."},
        {(dir / "doc.txt").string(), "Το αρχείο πρέπει να έχει κατάληξη .pdf."},
        // The extension is checked before the size.
        {(dir / "big.txt").string(), "Το αρχείο πρέπει να έχει κατάληξη .pdf."},
        {(dir / "text.pdf").string(), "Το επιλεγμένο αρχείο δεν είναι έγκυρο PDF."},
        {(dir / "short.pdf").string(), "Το επιλεγμένο αρχείο δεν είναι έγκυρο PDF."},
        {(dir / "empty.pdf").string(), "Το επιλεγμένο αρχείο δεν είναι έγκυρο PDF."},
        {(dir / "good.pdf").string(), "(accepted)"},
        {"  \"" + (dir / "good.pdf").string() + "\"  ", "(accepted)"},
        {(dir / "CAPS.PDF").string(), "(accepted)"},
        {"~/good.pdf", "(accepted)"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(error_of(text), expected) << text;
    }
}

TEST(ValidatePdf, answersTheAbsolutePathWithLinksResolved) {
    TempHome home;
    const std::filesystem::path name(u8"Δήλωση.pdf");
    TempHome::write(home.path() / "real" / name, "%PDF-1.4");
#ifdef _WIN32
    // (mingw's std::filesystem makes no links: the home folder and the blanks only)
    EXPECT_EQ(validate_pdf(" ~/real/Δήλωση.pdf "), std::filesystem::canonical(home.path() / "real" / name));
#else
    std::filesystem::create_directory_symlink(home.path() / "real", home.path() / "link");
    // The typed path goes through the link, while the expected one names the real folder, so an
    // answer that only expanded "~" and trimmed the blanks would differ.
    EXPECT_EQ(validate_pdf(" ~/link/Δήλωση.pdf "), std::filesystem::canonical(home.path() / "real" / "Δήλωση.pdf"));
#endif
}
