// The text the reader works on is MuPDF's own plain-text output, page by page.

#include "dee/pdf_text.h"
#include "fixtures/dee_fixture.h"
#include "mupdf/mupdf_library.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#if defined(__linux__) && defined(__x86_64__)
#include <dlfcn.h>
#endif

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

#if defined(__linux__) && defined(__x86_64__)
// The programs' MuPDF functions are stand-ins that load the library with the first call of any of
// them (CTest runs each case in a process of its own, so here that is this case's first call).
// The arguments must reach MuPDF whole on that call and after it: floats in vector registers, a
// structure on the stack, a structure returned through a hidden pointer.
TEST(PdfText, mupdfStandInsPassEveryKindOfArgumentThrough) {
    Dl_info where{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&fz_scale), &where), 0);
    EXPECT_EQ(std::string(where.dli_fname).find("libkorvel_mupdf"), std::string::npos)
        << "fz_scale is MuPDF's own, not the program's stand-in: " << where.dli_fname;

    for (int call = 0; call < 2; ++call) {
        const fz_matrix scale = fz_scale(2.5f, -4.0f);
        EXPECT_EQ(scale.a, 2.5f);
        EXPECT_EQ(scale.b, 0.0f);
        EXPECT_EQ(scale.c, 0.0f);
        EXPECT_EQ(scale.d, -4.0f);
        EXPECT_EQ(scale.e, 0.0f);
        EXPECT_EQ(scale.f, 0.0f);
        fz_matrix shifted = scale;
        shifted.e = 10;
        const fz_rect moved = fz_transform_rect(fz_make_rect(1, 2, 3, 4), shifted);
        EXPECT_EQ(moved.x0, 12.5f);
        EXPECT_EQ(moved.y0, -16.0f);
        EXPECT_EQ(moved.x1, 17.5f);
        EXPECT_EQ(moved.y1, -8.0f);
    }
}
#endif

} // namespace
