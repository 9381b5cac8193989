/*
 * Checks the file that remembers the default browser of a product. Names are first brought to one
 * of the supported forms, and the load and save tests then rely on that same mapping when they
 * read and write JSON under a temporary home. Loading never reports an error in these cases but
 * falls back to Firefox, while saving lets a file system error through to the caller.
 */
#include "helper/browser_preference.h"
#include "helper/helper_settings.h"
#include "unit/helper/temp_home.h"

#include <gtest/gtest.h>

using namespace korvel::helper;
using korvel::test::TempHome;

namespace {
// The JSON literals below spell this key out again, so they have to change together with it.
constexpr const char* PRODUCT = "korvel-school-suite";
}

TEST(BrowserPreference, normalizeMapsAliasesAndRejectsTheRest) {
    // Surrounding blanks are dropped, but letter case counts: "msedge" is an accepted alias while
    // "MSEDGE" and "chrome" are not, and give Firefox.
    const std::pair<const char*, const char*> cases[] = {
        {"Firefox", "Firefox"},
        {"Chrome", "Chrome"},
        {"Microsoft Edge", "Microsoft Edge"},
        {"  Chrome\t", "Chrome"},
        {"Edge", "Microsoft Edge"},
        {"MicrosoftEdge", "Microsoft Edge"},
        {" msedge ", "Microsoft Edge"},
        {"chrome", "Firefox"},
        {"MSEDGE", "Firefox"},
        {"Opera", "Firefox"},
        {"", "Firefox"},
    };
    for (const auto& [input, expected] : cases) {
        // The cast selects the overload for text; the one for JSON values is checked after the
        // loop.
        EXPECT_EQ(normalize_browser_name(std::string_view(input)), expected) << input;
    }
    // A JSON value that is not a string gives the default instead of a type error.
    EXPECT_EQ(normalize_browser_name(korvel::Json(nullptr)), "Firefox");
    EXPECT_EQ(normalize_browser_name(korvel::Json(3)), "Firefox");
    EXPECT_EQ(normalize_browser_name(korvel::Json("msedge")), "Microsoft Edge");
}

TEST(BrowserPreference, loadFallsBackToFirefoxOnAnythingUnusable) {
    TempHome home;
    // Nothing has been written yet, so this is the case of a missing file.
    EXPECT_EQ(load_default_browser(PRODUCT), "Firefox");
    const std::pair<const char*, const char*> cases[] = {
        {R"({"version":1,"browsers":{"korvel-school-suite":"msedge"}})", "Microsoft Edge"},
        {R"({"version":1,"browsers":{"korvel-school-suite":"Chrome"}})", "Chrome"},
        {R"({"version":1,"browsers":{"korvel-school-suite":"Opera"}})", "Firefox"},
        {R"({"version":1,"browsers":{"other-product":"Chrome"}})", "Firefox"},
        {R"({"version":1,"browsers":["Chrome"]})", "Firefox"},
        {R"({"version":1})", "Firefox"},
        {R"(["Chrome"])", "Firefox"},
        {R"({"version":1,"browsers":{"korvel-school-suite":"Chrome")", "Firefox"},
        {"", "Firefox"},
    };
    for (const auto& [content, expected] : cases) {
        TempHome::write(browser_preferences_path(), content);
        EXPECT_EQ(load_default_browser(PRODUCT), expected) << content;
    }
}

TEST(BrowserPreference, saveKeepsOtherProductsAndMembers) {
    TempHome home;
    // Another product's value stays as it is, even "Opera", which would not pass for this product.
    // The version is set from 7 to 1, and the unrelated theme member is kept.
    TempHome::write(browser_preferences_path(),
                    R"({"version":7,"browsers":{"other":"Opera","korvel-school-suite":"Firefox"},"theme":"σκούρο"})");
    save_default_browser(PRODUCT, "Edge");
    const std::string text = TempHome::read(browser_preferences_path());
    // The whole text is compared, which also fixes the member order, the two-space indentation,
    // the final line break and Greek letters written unescaped.
    EXPECT_EQ(text, "{\n"
                    "  \"version\": 1,\n"
                    "  \"browsers\": {\n"
                    "    \"other\": \"Opera\",\n"
                    "    \"korvel-school-suite\": \"Microsoft Edge\"\n"
                    "  },\n"
                    "  \"theme\": \"σκούρο\"\n"
                    "}\n");
    EXPECT_EQ(load_default_browser(PRODUCT), "Microsoft Edge");
    // No temporary file may be left beside the saved one.
    EXPECT_FALSE(std::filesystem::exists(browser_preferences_path().replace_extension(".tmp")));
}

TEST(BrowserPreference, saveRewritesMalformedFilesFromScratch) {
    TempHome home;
    EXPECT_NO_THROW(save_default_browser(PRODUCT, "Chrome")); // creates the folder
    EXPECT_EQ(load_default_browser(PRODUCT), "Chrome");

    for (const char* content : {"not json", R"(["x"])", R"({"browsers":"Chrome","keep":true})"}) {
        TempHome::write(browser_preferences_path(), content);
        // An unsupported name is normalized before it is written, so the file receives "Firefox".
        save_default_browser(PRODUCT, "Opera");
        const auto document = korvel::Json::parse(TempHome::read(browser_preferences_path()));
        EXPECT_EQ(document["version"], 1) << content;
        EXPECT_EQ(document["browsers"], korvel::Json({{"korvel-school-suite", "Firefox"}})) << content;
    }
    // Reads what the last pass of the loop left behind, so the content with "keep" must stay last
    // in the list. There the object was usable and only its "browsers" member was replaced.
    EXPECT_EQ(korvel::Json::parse(TempHome::read(browser_preferences_path()))["keep"], true);
}

TEST(BrowserPreference, unwritableFolderSurfacesTheSystemError) {
    TempHome home;
    // A file where the helper folder should be cannot hold the preference file.
    TempHome::write(helper_folder(), "in the way");
    EXPECT_THROW(save_default_browser(PRODUCT, "Chrome"), std::system_error);
    // The same obstacle that makes saving throw is just a missing preference for loading.
    EXPECT_EQ(load_default_browser(PRODUCT), "Firefox");
}
