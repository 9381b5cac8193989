// korvel-cli as a whole: the command list, and which libraries a command loads. The helper's
// commands come from a module that only they load.
#include "e2e/cli_runner.h"
#include "fixtures/dee_fixture.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using korvel::test::CliRun;

namespace {

CliRun run_program(const QString& program, const QStringList& args, const QProcessEnvironment& environment) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, args);
    process.waitForFinished(30000);
    return {process.exitCode(), process.readAllStandardOutput().toStdString(),
            process.readAllStandardError().toStdString()};
}

} // namespace

TEST(CliCommands, usageListsEveryCommandIncludingTheHelpers) {
    for (const QStringList& args : {QStringList{}, QStringList{QStringLiteral("no-such-command")}}) {
        const CliRun run = korvel::test::run_cli(args);
        EXPECT_EQ(run.exit_code, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("Χρήση: korvel-cli ΕΝΤΟΛΗ [ορίσματα]\nΕντολές: agenda certify conflicts export-practice "
                               "export-practice-xlsx export-theory export-xlsx fingerprint identity read-dee "
                               "register validate\n"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(run.err.find("Άγνωστη εντολή: no-such-command") != std::string::npos, !args.isEmpty()) << run.err;
    }
    // Wrong arguments of a helper command are the module's to judge, with the same status.
    const CliRun identity = korvel::test::run_cli({QStringLiteral("identity")});
    EXPECT_EQ(identity.exit_code, 2);
    EXPECT_EQ(identity.err, "Χρήση: korvel-cli identity ΑΡΧΕΙΟ.pdf\n");
}

#ifdef __linux__
// The dynamic loader names every library it opens (LD_DEBUG=files): reading a card must open
// neither Qt nor the helper's libraries (HTTP, OCR, credential encryption) nor the writers' (font
// subsetting, workbooks), while identity loads the helper module and an export its writer.
TEST(CliCommands, readDeeLoadsNoneOfTheHelpersLibraries) {
    QTemporaryDir dir;
    const QString card = dir.filePath(QStringLiteral("card.pdf"));
    korvel::fixtures::write_dee_pdf(card.toStdString(), korvel::fixtures::dee_b());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));

    const CliRun read = run_program(QStringLiteral(KORVEL_CLI), {QStringLiteral("read-dee"), card}, environment);
    EXPECT_EQ(read.exit_code, 0) << read.err;
    EXPECT_NE(read.out.find("\"last_name\": \"ΠΑΠΑΔΟΠΟΥΛΟΣ\""), std::string::npos) << read.out;
    // MuPDF is not linked but loaded with the first document.
    EXPECT_NE(read.err.find("file=libkorvel_mupdf.so [0];  dynamically loaded by"), std::string::npos) << read.err;
    for (const char* library : {"libcurl", "libtesseract", "liblept", "libsodium", "libQt6Gui", "libQt6Widgets",
                                "korvel_cli_helper", "libharfbuzz-subset", "libxlsxwriter", "libkorvel_ocr",
                                "libkorvel_http", "libQt6Core", "korvel_cli_project"}) {
        EXPECT_EQ(read.err.find(library), std::string::npos) << library << " was loaded";
    }

    const CliRun identity = run_program(QStringLiteral(KORVEL_CLI), {QStringLiteral("identity"), card}, environment);
    EXPECT_EQ(identity.exit_code, 0) << identity.err;
    EXPECT_NE(identity.err.find("korvel_cli_helper"), std::string::npos);

    const QString workbook = dir.filePath(QStringLiteral("lessons.xlsx"));
    const QString project = dir.filePath(QStringLiteral("lessons.dee.json"));
    QFile file(project);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"version": 10, "student": {"last_name": "Νικολάου", "first_name": "Ελένη"},
        "theory_programs": [{"protocol_number": "111/2025", "requested_category": "Β", "protocol_raw": "",
            "training_category": "ΕΡΑΣΙΤΕΧΝΙΚΗ Β", "default_instructor": "", "same_instructor": true,
            "lessons": [{"date": "01/02/2025", "instructor": "Παπαδόπουλος", "kind": "ΚΟΚ 1", "hours": "1",
                         "start": "08:30", "end": "09:15", "description": "Σήμανση", "lesson_id": 1}]}]})");
    file.close();
    const CliRun export_run =
        run_program(QStringLiteral(KORVEL_CLI), {QStringLiteral("export-xlsx"), project, workbook}, environment);
    EXPECT_EQ(export_run.exit_code, 0) << export_run.err;
    EXPECT_NE(export_run.err.find("korvel_cli_project"), std::string::npos);
    EXPECT_NE(export_run.err.find("libxlsxwriter"), std::string::npos);
}

// A korvel-cli without its module still lists its commands and runs the others; a helper command
// says in Greek what is missing.
TEST(CliCommands, missingHelperModuleIsReportedInGreek) {
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("korvel-cli"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KORVEL_CLI), program));
    const QString card = dir.filePath(QStringLiteral("card.pdf"));
    korvel::fixtures::write_dee_pdf(card.toStdString(), korvel::fixtures::dee_b());
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();

    const CliRun identity = run_program(program, {QStringLiteral("identity"), card}, environment);
    EXPECT_EQ(identity.exit_code, 1);
    EXPECT_EQ(identity.out, "");
    EXPECT_NE(identity.err.find("Η εντολή identity χρειάζεται τη μονάδα του βοηθού πιστοποίησης"), std::string::npos)
        << identity.err;

    const CliRun read = run_program(program, {QStringLiteral("read-dee"), card}, environment);
    EXPECT_EQ(read.exit_code, 0) << read.err;
}
#endif
