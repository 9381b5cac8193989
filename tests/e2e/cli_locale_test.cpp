// korvel-cli as the office runs it, on a desktop set to Greek: every export and check must give
// the same output under el_GR.UTF-8, whose decimal separator is a comma, as under C.UTF-8.

#include "core/records.h"
#include "e2e/cli_runner.h"
#include "fingerprint_by_hand.h"
#include "greek_locale.h"
#include "unit/exporter/pdf_read_back.h"
#include "unit/exporter/xlsx_read_back.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace korvel;

namespace {

using test::CliRun;

// The first entry is the reference and the second the locale under test; the comparisons at the
// end of the tests rely on this order.
const QStringList LOCALES = {QStringLiteral("C.UTF-8"), QString::fromLatin1(test::GREEK_LOCALE)};

// Runs the program with the locale set in the child's environment alone, so the test process keeps
// its own locale and the two runs cannot affect each other.
CliRun run_cli_in(const QString& locale, const QStringList& args) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // LC_ALL overrides the other LC_ variables and LANG, so settings inherited from the machine
    // cannot change the locale being tested.
    environment.insert(QStringLiteral("LC_ALL"), locale);
    environment.insert(QStringLiteral("LANG"), locale);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(KORVEL_CLI), args);
    process.waitForFinished(60000);
    return {process.exitCode(), process.readAllStandardOutput().toStdString(),
            process.readAllStandardError().toStdString()};
}

// Vehicle, category and instructor are fixed, so lessons differ only in day, hours and times. The
// hours are text, as typed, and are given separately from the start and end.
PracticeLesson drive(std::string date, std::string hours, std::string start, std::string end) {
    return {date, "ΙΚΑ-1234", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β", "Γεωργίου", std::move(hours), std::move(start), std::move(end)};
}

// Half-hour teaching hours ("1.5", the way a school types them), a day over the daily limit (the
// check's "4.00") and a second protocol, so that the workbooks get several sheets.
QString project_file(const QTemporaryDir& dir) {
    Project p;
    p.school.school_name = "Σχολή Οδηγών «Άλφα»";
    p.student.last_name = "Νικολάου";
    p.student.first_name = "Μαρία";
    p.student.issue_date = "01/05/2025";
    // A fixed time, so that the project data does not depend on when the test runs.
    p.student.created_at = "01/05/2025 10:00:00";
    TheoryLesson lesson;
    lesson.date = "10/05/2025";
    lesson.instructor = "Γεωργίου";
    lesson.hours = "1";
    lesson.start = "08:00";
    lesson.end = "08:45";
    lesson.description = "Σήμανση";
    // A fractional number, not text, so the JSON itself holds a decimal that must be read with a
    // point under either locale.
    lesson.lesson_id = 1.5;
    p.theory_programs = {TheoryProgram::make("111/2025", "Β", "", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β", "", true, {lesson}),
                         TheoryProgram::make("222/2025", "Α2", "", "ΜΟΤΟ")};
    PracticeProgram b;
    b.protocol_number = "111/2025";
    b.requested_category = "Β";
    // The program total is 1.5 + 4 × 1 = 5.5 hours. The four one-hour lessons on 13/05/2025 make 4
    // hours in a day, over the limit of 3 that the check reports.
    b.lessons = {drive("12/05/2025", "1.5", "08:00", "09:30"), drive("13/05/2025", "1", "08:00", "08:45"),
                 drive("13/05/2025", "1", "09:00", "09:45"), drive("13/05/2025", "1", "10:00", "10:45"),
                 drive("13/05/2025", "1", "11:00", "11:45")};
    PracticeProgram a2;
    a2.protocol_number = "222/2025";
    a2.requested_category = "Α2";
    a2.lessons = {drive("14/05/2025", "0.75", "08:00", "08:45")};
    p.practice_programs = {b, a2};
    return test::write_file(dir, "project.dee.json", QByteArray::fromStdString(p.to_json().dump(2)));
}

// The page text, without the minute of the footer's creation time, which may differ between runs.
std::string pdf_text(const QString& path) {
    std::string text;
    for (const test::PageText& page : test::read_back(path.toStdString()).pages) {
        // The form feed marks the end of a page, so text that moves to another page changes the
        // result even if the words stay the same.
        text += page.all() + "\f";
    }
    // Matches a date only when a time follows it, so dates standing alone remain part of the
    // comparison.
    static const QRegularExpression created(QStringLiteral("\\d{2}/\\d{2}/\\d{4} \\d{2}:\\d{2}"));
    return QString::fromStdString(text).replace(created, QStringLiteral("<created>")).toStdString();
}

// Every part of the package but docProps/core.xml, which holds the moment of writing.
std::map<std::string, std::string> xlsx_parts(const QString& path) {
    std::map<std::string, std::string> parts = test::XlsxReadBack(path.toStdString()).parts();
    parts.erase("docProps/core.xml");
    return parts;
}

// Gives each test a fresh folder with the same project in it, and output names that keep the runs
// under different locales apart.
class CliLocale : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Without the Greek locale installed, the program could fall back to the default one; both
        // runs would then agree and the tests would prove nothing.
        ASSERT_TRUE(test::greek_locale_available());
        project = project_file(dir);
    }
    // The locale is part of the file name, so the second run does not overwrite the first one's
    // output: C.UTF-8-practice.pdf is one such name.
    QString out(const QString& locale, const QString& name) const {
        return dir.filePath(locale + QStringLiteral("-") + name);
    }
    QTemporaryDir dir;
    QString project;
};

} // namespace

// Collects the outputs of both locales first and then checks them in two ways: against fixed texts
// and against each other. Equality alone would also hold if both runs were wrong in the same way.
TEST_F(CliLocale, PracticeDeclarationWorkbookAndCheckAreTheSameUnderTheGreekLocale) {
    std::map<QString, CliRun> checks;
    std::map<QString, std::string> declarations;
    std::map<QString, std::map<std::string, std::string>> workbooks;
    for (const QString& locale : LOCALES) {
        const CliRun pdf = run_cli_in(locale, {"export-practice", project, out(locale, "practice.pdf")});
        ASSERT_EQ(pdf.exit_code, 0) << locale.toStdString() << pdf.err;
        declarations[locale] = pdf_text(out(locale, "practice.pdf"));
        const CliRun xlsx = run_cli_in(locale, {"export-practice-xlsx", project, out(locale, "practice.xlsx")});
        ASSERT_EQ(xlsx.exit_code, 0) << locale.toStdString() << xlsx.err;
        workbooks[locale] = xlsx_parts(out(locale, "practice.xlsx"));
        // The status is not asserted here, since this project breaks the daily limit on purpose;
        // it is only compared between the locales below.
        checks[locale] = run_cli_in(locale, {"validate", project, "--practice"});
    }
    const QString greek = LOCALES[1];
    for (const QString& locale : LOCALES) {
        const std::string where = locale.toStdString();
        // "1.5" counts one and a half hours: the row, the day and the program total.
        EXPECT_NE(declarations[locale].find("1,50"), std::string::npos) << where;
        // The 0.75 hours of the second protocol's single lesson.
        EXPECT_NE(declarations[locale].find("0,75"), std::string::npos) << where;
        const test::XlsxReadBack book(out(locale, "practice.xlsx").toStdString());
        const test::XlsxSheetReadBack& sheet = book.sheet("Πρακτικά Β");
        EXPECT_EQ(sheet.text("E11"), "1,50") << where;
        // 1.5 + 1 + 1 + 1 + 1 = 5.5, shown with a comma and two decimals.
        EXPECT_EQ(sheet.text("A17"), "Συνολικές ώρες πρακτικής εκπαίδευσης: 5,50") << where;
        // Numbers in the workbook's XML need a decimal point whatever the locale, even though the
        // cell texts show a comma.
        EXPECT_STREQ(sheet.xml.select_node("/worksheet/pageMargins").node().attribute("left").value(), "0.7") << where;
        // The point in 4.00 and the comma in 3,00 are both part of the expected message. Neither
        // may follow the locale.
        EXPECT_NE(checks[locale].out.find("2025-05-13: 4.00 ώρες πρακτικών συνολικά σε όλα τα πρωτόκολλα. Το "
                                          "μέγιστο είναι 3,00 ανά ημέρα."),
                  std::string::npos)
            << where << checks[locale].out;
    }
    EXPECT_EQ(declarations[greek], declarations[LOCALES[0]]);
    EXPECT_EQ(workbooks[greek], workbooks[LOCALES[0]]);
    EXPECT_EQ(checks[greek].exit_code, checks[LOCALES[0]].exit_code);
    EXPECT_EQ(checks[greek].out, checks[LOCALES[0]].out);
    EXPECT_EQ(checks[greek].err, checks[LOCALES[0]].err);
}

// Gathers everything the theory commands produce into one list per locale and compares the lists
// as wholes. Both runs must therefore add their entries in the same order.
TEST_F(CliLocale, TheoryDeclarationWorkbookCheckAndFingerprintsAreTheSameUnderTheGreekLocale) {
    std::map<QString, std::vector<std::string>> outputs;
    for (const QString& locale : LOCALES) {
        std::vector<std::string>& output = outputs[locale];
        const CliRun pdf = run_cli_in(locale, {"export-theory", project, out(locale, "theory.pdf")});
        ASSERT_EQ(pdf.exit_code, 0) << locale.toStdString() << pdf.err;
        output.push_back(pdf_text(out(locale, "theory.pdf")));
        const CliRun xlsx = run_cli_in(locale, {"export-xlsx", project, out(locale, "theory.xlsx")});
        ASSERT_EQ(xlsx.exit_code, 0) << locale.toStdString() << xlsx.err;
        // The parts come from a map sorted by name, so they are added in the same order for both
        // locales.
        for (const auto& [part, text] : xlsx_parts(out(locale, "theory.xlsx"))) {
            output.push_back(part + "\n" + text);
            // An attribute value that starts with "0," would be a decimal written with the
            // locale's comma, which breaks the XML's number format.
            EXPECT_EQ(text.find("=\"0,"), std::string::npos) << locale.toStdString() << " " << part;
        }
        const CliRun check = run_cli_in(locale, {"validate", project});
        // Status and both streams are joined into one entry, so a difference in any of them shows
        // up in the comparison.
        output.push_back(std::to_string(check.exit_code) + "\n" + check.out + check.err);
        for (const char* type : {"theory", "practice"}) {
            const CliRun fingerprint = run_cli_in(locale, {"fingerprint", project, "--type", type});
            EXPECT_EQ(fingerprint.exit_code, 0) << fingerprint.err;
            output.push_back(fingerprint.out);
        }
    }
    EXPECT_EQ(outputs[LOCALES[1]], outputs[LOCALES[0]]);
}

// The fingerprints a registry holds are those of the definition, worked out by hand, in either
// locale.
TEST_F(CliLocale, FingerprintsAreTheOnesWorkedOutByHand) {
    // Written as raw JSON and not through the project classes, so the input is exactly the text
    // the digests were worked out from.
    const QString hand = test::write_file(dir, "hand.dee.json", test::HAND_PROJECT_JSON);
    for (const QString& locale : LOCALES) {
        const CliRun theory = run_cli_in(locale, {"fingerprint", hand, "--type", "theory"});
        ASSERT_EQ(theory.exit_code, 0) << theory.err;
        // Only the first line is compared, that is, the fingerprint of the first theory program.
        // The practice output below is compared whole, so it must be a single line.
        EXPECT_EQ(theory.out.substr(0, theory.out.find('\n')), test::HAND_THEORY_DIGEST) << locale.toStdString();
        const CliRun practice = run_cli_in(locale, {"fingerprint", hand, "--type", "practice"});
        ASSERT_EQ(practice.exit_code, 0) << practice.err;
        EXPECT_EQ(practice.out, std::string(test::HAND_PRACTICE_DIGEST) + "\n") << locale.toStdString();
    }
}
