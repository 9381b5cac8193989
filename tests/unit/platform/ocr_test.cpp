#include "platform/ocr.h"

#include <QTemporaryDir>

#include <fstream>
#include <gtest/gtest.h>

using namespace korvel::platform;

TEST(Ocr, polytonicReadingsBecomeMonotonic) {
    const std::pair<const char*, const char*> cases[] = {
        {"Παπαδοπούλου", "Παπαδοπούλου"},           // already monotonic
        {"ἄνθρωπος τῆς ὁδοῦ", "άνθρωπος τής οδού"}, // breathings go, circumflex and grave become tonos
        {"ᾠδὴ", "ωδή"},
        {"ΐ ΰ Ϊ", "ΐ ΰ Ϊ"}, // diaeresis with and without tonos stays
        {"µ ΑΦΜ", "μ ΑΦΜ"}, // the micro sign is the Greek small mu
    };
    for (const auto& [polytonic, monotonic] : cases) {
        EXPECT_EQ(monotonic_greek(polytonic), monotonic) << polytonic;
    }
}

TEST(Ocr, missingLanguageAnswersEmptyAndBadImagesFail) {
    QTemporaryDir dir;
    const std::filesystem::path not_png = dir.filePath(QStringLiteral("page-1.png")).toStdString();
    std::ofstream(not_png) << "not an image";

    // No trained data for the language: nothing to recognise with, as on Windows without it.
    EXPECT_EQ(recognize_png(not_png, "xx"), "");
    EXPECT_THROW(recognize_png(not_png, "el"), OcrError);
    EXPECT_THROW(recognize_png(dir.filePath(QStringLiteral("missing.png")).toStdString(), "el"), OcrError);
}
