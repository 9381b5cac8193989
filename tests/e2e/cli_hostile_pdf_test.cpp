// read-dee and identity on PDFs that cost far more than their size: each ends quickly with the
// command's usual answer, and nothing but our own Greek lines reaches stderr.

#include "e2e/cli_runner.h"
#include "fixtures/hostile_pdf.h"

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using korvel::test::CliRun;
using korvel::test::run_cli;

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
