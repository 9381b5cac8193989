// read-dee and identity on PDFs that cost far more than their size: each ends quickly with the
// command's usual answer, and nothing but our own Greek lines reaches stderr.

#include "e2e/cli_runner.h"
#include "fixtures/hostile_pdf.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

using korvel::test::CliRun;
using korvel::test::run_cli;

namespace {

// A PDF of the given object bodies (object 1 the catalogue) with a correct cross-reference table,
// so that MuPDF reads the damage itself instead of repairing a broken file around it.
std::string pdf_of(const std::vector<std::string>& objects) {
    std::string pdf = "%PDF-1.7\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const std::size_t offset : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        pdf += line;
    }
    return pdf + "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
}

const std::string PAGE = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>";
const std::string CONTENT = "<< /Length 0 >>\nstream\n\nendstream";

struct DamagedPdf {
    const char* name;
    std::string bytes;
};

std::vector<DamagedPdf> damaged_pdfs() {
    return {
        // The page tree holds itself: «cycle in page tree».
        {"cycle", pdf_of({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [2 0 R 3 0 R] /Count 2 >>", PAGE,
                          CONTENT})},
        // Two pages counted, one there: «cannot find page 2 in page tree».
        {"missing_page",
         pdf_of({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 2 >>", PAGE, CONTENT})},
        // A page resource nested far deeper than any reader's stack: «exception stack overflow!».
        {"deep_nesting", pdf_of({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                 "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Annots " +
                                     std::string(100000, '[') + std::string(100000, ']') + " >>",
                                 CONTENT})},
        // A dictionary whose key is not a name: «invalid key in dict».
        {"broken_dictionary",
         pdf_of({"<< /Type /Catalog /Pages 2 0 R 17 >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                 "<< /Type /Page 5 5 /Parent 2 0 R >>", CONTENT})},
    };
}

// Every line is one of our own: it begins with a Greek letter.
bool only_greek_lines(const std::string& text) {
    for (const QString& line : QString::fromStdString(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (!line.contains(QRegularExpression(QStringLiteral("^[\\x{0370}-\\x{03FF}]")))) {
            return false;
        }
    }
    return true;
}

} // namespace

TEST(CliHostilePdf, boundsEndTheReadingWithTheUsualAnswer) {
    QTemporaryDir dir;
    const QString bomb = dir.filePath(QStringLiteral("bomb.pdf"));
    const QString giant = dir.filePath(QStringLiteral("giant.pdf"));
    korvel::fixtures::write_flate_bomb_pdf(bomb.toStdString(), std::size_t{200} << 20);
    korvel::fixtures::write_giant_page_pdf(giant.toStdString(), 14400, 14400);

    const CliRun read = run_cli({QStringLiteral("read-dee"), bomb});
    EXPECT_NE(read.exit_code, 0);
    EXPECT_EQ(read.out, "");
    EXPECT_EQ(read.err, "Δεν ήταν δυνατό να ανοιχτεί το PDF: το περιεχόμενό του ξεπερνά τα όρια ανάγνωσης ενός ΔΕΕ.\n");

    const std::string recognition = "Το PDF δεν έχει αναγνώσιμο κείμενο. Εκτέλεση τοπικού ελληνικού OCR…\n"
                                    "Τοπική αναγνώριση κειμένου PDF, σελίδα 1/1…\n";
    for (const QString& pdf : {bomb, giant}) {
        const CliRun identity = run_cli({QStringLiteral("identity"), pdf});
        EXPECT_EQ(identity.exit_code, 0) << identity.err;
        EXPECT_EQ(nlohmann::json::parse(identity.out),
                  (nlohmann::json{{"surname", ""}, {"tax_id", ""}, {"source", "none"}}));
        EXPECT_EQ(identity.err, recognition);
    }
}

TEST(CliHostilePdf, damagedPdfsGiveTheUsualAnswerInGreek) {
    QTemporaryDir dir;
    for (const DamagedPdf& damaged : damaged_pdfs()) {
        SCOPED_TRACE(damaged.name);
        const QString pdf = dir.filePath(QString::fromUtf8(damaged.name) + QStringLiteral(".pdf"));
        std::ofstream(pdf.toStdString(), std::ios::binary) << damaged.bytes;

        // read-dee refuses the card with one of its own messages and nothing of MuPDF's.
        const CliRun read = run_cli({QStringLiteral("read-dee"), pdf});
        EXPECT_EQ(read.exit_code, 2) << read.err;
        EXPECT_EQ(read.out, "");
        EXPECT_TRUE(read.err == "Δεν ήταν δυνατό να ανοιχτεί το PDF: το αρχείο είναι κατεστραμμένο ή δεν είναι έγκυρο "
                                "PDF.\n" ||
                    read.err == "Το PDF δεν περιέχει σελίδες.\n" ||
                    read.err.starts_with("Το PDF δεν περιέχει αναγνώσιμο κείμενο."))
            << read.err;

        // identity: an unreadable PDF is the empty identity with exit status 0.
        const CliRun identity = run_cli({QStringLiteral("identity"), pdf});
        EXPECT_EQ(identity.exit_code, 0) << identity.err;
        EXPECT_EQ(nlohmann::json::parse(identity.out),
                  (nlohmann::json{{"surname", ""}, {"tax_id", ""}, {"source", "none"}}));
        EXPECT_TRUE(only_greek_lines(identity.err)) << identity.err;
    }
}
