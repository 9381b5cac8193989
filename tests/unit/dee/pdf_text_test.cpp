// The text the reader works on is MuPDF's own plain-text output, page by page.

#include "dee/pdf_text.h"
#include "fixtures/dee_fixture.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using korvel::dee_detail::extract_pdf_text;
using korvel::dee_detail::PdfText;

TEST(PdfText, matchesMutoolTextOutputWithPagesJoinedByLineFeeds) {
    const QString mutool = QStandardPaths::findExecutable(QStringLiteral("mutool"));
    if (mutool.isEmpty()) {
        GTEST_SKIP() << "mutool (mupdf-tools) is not installed";
    }
    QTemporaryDir dir;
    const std::string file = dir.filePath(QStringLiteral("card.pdf")).toStdString();
    korvel::fixtures::DeeFixture card = korvel::fixtures::dee_b_a1();
    card.split_pages = true;
    korvel::fixtures::write_dee_pdf(file, card);

    QProcess process;
    process.start(mutool, {QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("txt"),
                           QStringLiteral("-o"), QStringLiteral("-"), QString::fromStdString(file)});
    ASSERT_TRUE(process.waitForFinished(30000));
    // mutool ends every page with a form feed and a line feed.
    QByteArray expected = process.readAllStandardOutput();
    ASSERT_TRUE(expected.endsWith("\f\n"));
    expected.chop(2);
    expected.replace("\f\n", "\n");

    const PdfText text = extract_pdf_text(file);
    ASSERT_EQ(text.outcome, PdfText::Outcome::Text);
    EXPECT_EQ(text.text, expected.toStdString());
}

} // namespace
