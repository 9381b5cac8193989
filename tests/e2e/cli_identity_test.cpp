/*
 * Runs the identity command on a declaration with a text layer and on a scanned copy of it, and
 * compares the JSON on standard output with the expected surname, tax number and source. Files
 * that cannot be read give an empty identity with status 0, whereas wrong arguments give status 2
 * and the usage text.
 */
#include "core/records.h"
#include "e2e/cli_runner.h"
#include "unit/helper/scanned_pdf.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using korvel::Json;
using korvel::test::CliRun;

namespace {

CliRun run_identity(const QStringList& args) {
    return korvel::test::run_cli(QStringList{QStringLiteral("identity")} + args);
}

Json identity(const std::string& surname, const std::string& tax_id, const std::string& source) {
    return Json{{"surname", surname}, {"tax_id", tax_id}, {"source", source}};
}

} // namespace

TEST(CliIdentity, printsTheIdentityOfTextAndScannedDeclarations) {
    QTemporaryDir dir;
    const QString text_pdf = dir.filePath(QStringLiteral("δήλωση θεωρητικών.pdf"));
    const QString scan_pdf = dir.filePath(QStringLiteral("σάρωση.pdf"));
    korvel::test::write_theory_declaration(text_pdf.toStdString(), "Ξενοφώντος", "Ιάσων", "246813579");
    // The scan is made from the text PDF, so that one must be written first, and both must lead to
    // the same person.
    korvel::test::write_scanned_copy(scan_pdf.toStdString(), {{text_pdf.toStdString(), 0}});

    const CliRun text = run_identity({text_pdf});
    EXPECT_EQ(text.exit_code, 0) << text.err;
    // The surname comes back without its accent: Ξενοφώντος was written, Ξενοφωντος is expected.
    EXPECT_EQ(Json::parse(text.out), identity("Ξενοφωντος", "246813579", "pdf_text"));
    EXPECT_EQ(text.err, "");

    const CliRun scan = run_identity({scan_pdf});
    EXPECT_EQ(scan.exit_code, 0) << scan.err;
    EXPECT_EQ(Json::parse(scan.out), identity("Ξενοφωντος", "246813579", "windows_ocr"));
    // Recognition reports its progress on standard error, so standard output remains parseable
    // JSON.
    EXPECT_NE(scan.err.find("Τοπική αναγνώριση κειμένου PDF, σελίδα 1/1…"), std::string::npos) << scan.err;
}

TEST(CliIdentity, unreadableFilesGiveTheEmptyIdentityAndWrongArgumentsTheUsage) {
    QTemporaryDir dir;
    // Plain text that merely has a PDF's file name. It holds a surname label and a name, but
    // neither may be picked up.
    const QString not_pdf = korvel::test::write_file(dir, QStringLiteral("x.pdf"), "ΕΠΩΝΥΜΟ: ΠΑΠΑΣ");
    for (const QString& path : {not_pdf, dir.filePath(QStringLiteral("missing.pdf"))}) {
        const CliRun run = run_identity({path});
        EXPECT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(Json::parse(run.out), identity("", "", "none"));
    }
    // In turn: no file, two files, and an unknown option.
    for (const QStringList& args : {QStringList{}, QStringList{not_pdf, not_pdf}, QStringList{QStringLiteral("--x")}}) {
        const CliRun run = run_identity(args);
        EXPECT_EQ(run.exit_code, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("Χρήση: korvel-cli identity"), std::string::npos) << run.err;
    }
}
