#include "core/native_module.h"
#include "platform/ocr.h"

#include <QTemporaryDir>

#include <fstream>
#include <gtest/gtest.h>

using namespace korvel;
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

#ifndef _WIN32
// Recognition lives in a module loaded on first use; a module that is missing, or that lacks an
// entry point, must say so in Greek (naming the file) instead of ending the program.
TEST(NativeModule, missingModulesAndEntryPointsAreReportedInGreek) {
    EXPECT_NE(native_module_symbol("libkorvel_ocr.so", "korvel_ocr_recognize_png"), nullptr);

    const auto message_of = [](const char* file, const char* symbol) {
        try {
            native_module_symbol(file, symbol);
        } catch (const NativeModuleError& error) {
            return std::string(error.what());
        }
        return std::string("no error");
    };
    const std::string missing = message_of("libkorvel_no_such_module.so", "korvel_ocr_recognize_png");
    EXPECT_NE(missing.find("Λείπει ή δεν φορτώνεται το αρχείο libkorvel_no_such_module.so"), std::string::npos)
        << missing;
    EXPECT_NE(missing.find("Χρειάζεται νέα εγκατάσταση."), std::string::npos) << missing;
    const std::string no_entry = message_of("libkorvel_ocr.so", "korvel_no_such_entry");
    EXPECT_NE(no_entry.find("Το αρχείο libkorvel_ocr.so της εφαρμογής δεν ταιριάζει"), std::string::npos) << no_entry;
}
#endif
