#include "helper/browser_detection.h"
#include "helper/helper_settings.h"

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace korvel::helper;
namespace fs = std::filesystem;

namespace {

// A PATH of one temporary folder holding executable stand-ins; the installers' usual places are
// left out, so what this machine has installed does not count.
class StandIns {
public:
    explicit StandIns(std::initializer_list<const char*> names) {
        for (const char* name : names) {
            add(name);
        }
    }
    void add(const char* name, fs::perms perms = fs::perms::owner_all) {
        const fs::path file = folder() / name;
        std::ofstream(file) << "#!/bin/sh\nexit 0\n";
        fs::permissions(file, perms);
    }
    fs::path folder() const { return dir_.path().toStdString(); }
    BrowserSearch search() const { return {dir_.path().toStdString(), false}; }

private:
    QTemporaryDir dir_;
};

} // namespace

#ifndef _WIN32
// The Linux search: names found on PATH, the Linux packages named. Windows finds browsers in their
// installed folders and names them for Windows.
TEST(BrowserDetection, findsEachBrowserAndItsDriverOnPath) {
    const StandIns all{"firefox-esr", "geckodriver", "chromium", "chromedriver", "microsoft-edge", "msedgedriver"};
    for (const char* browser : {"Firefox", "Chrome", "Microsoft Edge"}) {
        const BrowserInstallation found = find_browser(browser, all.search());
        EXPECT_TRUE(found.installed()) << browser;
        EXPECT_EQ(found.browser_binary.parent_path(), all.folder()) << browser;
        EXPECT_EQ(missing_browser_message(found), "") << browser;
    }
    EXPECT_TRUE(find_browser("Chrome", all.search()).is_chromium());

    // Google Chrome, where both are there, is what chromedriver drives by itself.
    StandIns google{"chromium", "google-chrome", "chromedriver"};
    EXPECT_EQ(find_browser("Chrome", google.search()).browser_binary.filename(), "google-chrome");
    EXPECT_FALSE(find_browser("Chrome", google.search()).is_chromium());
}

TEST(BrowserDetection, missingPartsAreNamedWithWhatToInstall) {
    StandIns some{"firefox", "chromedriver"};
    some.add("msedgedriver", fs::perms::owner_read | fs::perms::owner_write); // not executable
    struct Case {
        const char* browser;
        bool browser_found;
        bool driver_found;
        std::string message;
    };
    const Case cases[] = {
        {"Firefox", true, false,
         "Λείπει το πρόγραμμα οδήγησης του Firefox (geckodriver). Εγκαταστήστε το geckodriver σε φάκελο της διαδρομής "
         "PATH ή επιλέξτε άλλον browser από τη λίστα."},
        {"Chrome", false, true,
         "Ο Chrome/Chromium δεν είναι εγκατεστημένος σε αυτόν τον υπολογιστή. Εγκαταστήστε τον Chromium (πακέτο "
         "chromium) ή τον Google Chrome ή επιλέξτε άλλον browser από τη λίστα."},
        {"Microsoft Edge", false, false,
         "Ο Microsoft Edge δεν είναι εγκατεστημένος σε αυτόν τον υπολογιστή και λείπει και το πρόγραμμα οδήγησής του "
         "(msedgedriver). Εγκαταστήστε τον Microsoft Edge και το msedgedriver σε φάκελο της διαδρομής PATH ή "
         "επιλέξτε άλλον browser από τη λίστα."},
    };
    for (const Case& c : cases) {
        const BrowserInstallation found = find_browser(c.browser, some.search());
        EXPECT_EQ(!found.browser_binary.empty(), c.browser_found) << c.browser;
        EXPECT_EQ(!found.driver.empty(), c.driver_found) << c.browser;
        EXPECT_FALSE(found.installed()) << c.browser;
        EXPECT_EQ(missing_browser_message(found), c.message) << c.browser;
    }

    // A driver named in services.json replaces the search, and must exist.
    EXPECT_TRUE(find_browser("Firefox", some.search(), some.folder() / "firefox").installed());
    EXPECT_FALSE(find_browser("Chrome", StandIns{"chromium"}.search(), some.folder() / "nowhere").installed());
}

TEST(BrowserDetection, commandLineAliasesAndListNames) {
    const std::pair<const char*, const char*> aliases[] = {
        {"chromium", "Chrome"},     {"Chromium", "Chrome"},       {"chromium-browser", "Chrome"}, {"Chrome", "Chrome"},
        {"edge", "Microsoft Edge"}, {"msedge", "Microsoft Edge"}, {"Firefox", "Firefox"},         {"Opera", "Opera"},
    };
    for (const auto& [typed, name] : aliases) {
        EXPECT_EQ(browser_name_from_alias(typed), name) << typed;
    }
    EXPECT_EQ(browser_display_name("Chrome"), "Chrome/Chromium");
    EXPECT_EQ(browser_display_name("Firefox"), "Firefox");
}
#endif
