/*
 * Checks how a browser and its driver are looked up, and the Greek text that tells the user which
 * of the two is missing. The search tests fill a temporary folder with stub programs, hand it to
 * find_browser as the PATH, and compare the BrowserInstallation that comes back with the message
 * built from it. The later tests fill a BrowserInstallation by hand and pass the target system as
 * an argument, so the Windows wording is checked on whatever system runs the tests. The search and
 * alias tests are compiled only off Windows, because their stubs are shell scripts and their
 * expected names are the Linux ones.
 */
#include "helper/browser_detection.h"
#include "helper/helper_settings.h"

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include <algorithm>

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
    // The stream is a temporary that closes at the end of its statement, so the script is complete
    // on disk before its mode is set. The default owner_all includes the execute bit; passing read
    // and write alone gives a file that is there but cannot be run.
    void add(const char* name, fs::perms perms = fs::perms::owner_all) {
        const fs::path file = folder() / name;
        std::ofstream(file) << "#!/bin/sh\nexit 0\n";
        fs::permissions(file, perms);
    }
    fs::path folder() const { return dir_.path().toStdString(); }
    // The folder disappears together with this object, so a search finds the stubs only while its
    // StandIns is alive.
    BrowserSearch search() const { return {dir_.path().toStdString(), false}; }

private:
    // Removes the folder and the stubs in it when the object is destroyed, also after a failed
    // expectation.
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
        // The folder is compared as well, to prove that the stub was found and not a browser this
        // machine has installed.
        EXPECT_EQ(found.browser_binary.parent_path(), all.folder()) << browser;
        // An empty message is the sign that nothing is missing.
        EXPECT_EQ(missing_browser_message(found), "") << browser;
    }
    // This PATH has chromium but no google-chrome, so "Chrome" resolves to Chromium and the flag
    // is set.
    EXPECT_TRUE(find_browser("Chrome", all.search()).is_chromium());

    // Google Chrome, where both are there, is what chromedriver drives by itself.
    StandIns google{"chromium", "google-chrome", "chromedriver"};
    // The stub for chromium is created first, so the result comes from the search's own preference
    // and not from the order of the files.
    EXPECT_EQ(find_browser("Chrome", google.search()).browser_binary.filename(), "google-chrome");
    EXPECT_FALSE(find_browser("Chrome", google.search()).is_chromium());
}

// Covers the three incomplete states with one folder: Firefox has a browser but no driver, Chrome
// has a driver but no browser, and Edge has neither, because its driver file lacks the execute bit
// and so does not count as found.
TEST(BrowserDetection, missingPartsAreNamedWithWhatToInstall) {
    StandIns some{"firefox", "chromedriver"};
    some.add("msedgedriver", fs::perms::owner_read | fs::perms::owner_write); // not executable
    struct Case {
        const char* browser;
        // Whether the browser and the driver should be found. No row has both set, which is why
        // the loop can expect installed() to be false throughout.
        bool browser_found;
        bool driver_found;
        std::string message;
    };
    const Case cases[] = {
        {"Firefox", true, false,
         "Ο Firefox είναι εγκατεστημένος, αλλά λείπει το geckodriver, το πρόγραμμα με το οποίο η εφαρμογή χειρίζεται "
         "τον Firefox. Κατεβάστε το geckodriver από τη Mozilla (δεν υπάρχει ως πακέτο της διανομής). Αλλιώς επιλέξτε "
         "άλλον browser από τη λίστα. Τεχνικά: geckodriver: github.com/mozilla/geckodriver/releases· η εφαρμογή "
         "αναζητά το geckodriver στους φακέλους της διαδρομής PATH και στους συνήθεις φακέλους εγκατάστασης, ή στη "
         "διαδρομή που δίνει το services.json («drivers»)."},
        {"Chrome", false, true,
         "Ο Chrome/Chromium δεν είναι εγκατεστημένος σε αυτόν τον υπολογιστή. Εγκαταστήστε τον Chromium (πακέτο "
         "chromium) ή τον Google Chrome. Αλλιώς επιλέξτε άλλον browser από τη λίστα. Τεχνικά: "
         "Chrome/Chromium: πακέτο chromium ή www.google.com/chrome· η εφαρμογή τον αναζητά στους φακέλους της "
         "διαδρομής PATH και εκεί όπου τον βάζει το πρόγραμμα εγκατάστασής του."},
        {"Microsoft Edge", false, false,
         "Ο Microsoft Edge δεν είναι εγκατεστημένος σε αυτόν τον υπολογιστή. Εγκαταστήστε τον Microsoft Edge από τη "
         "Microsoft και κατεβάστε το msedgedriver της ίδιας έκδοσης από τη Microsoft, το πρόγραμμα με το οποίο η "
         "εφαρμογή χειρίζεται τον Edge (δεν έρχεται μαζί με τον browser). Αλλιώς επιλέξτε άλλον browser από τη "
         "λίστα. Τεχνικά: Microsoft Edge: www.microsoft.com/edge· msedgedriver: "
         "developer.microsoft.com/microsoft-edge/tools/webdriver· η εφαρμογή αναζητά το msedgedriver στους "
         "φακέλους της διαδρομής PATH και στους συνήθεις φακέλους εγκατάστασης, ή στη διαδρομή που δίνει το "
         "services.json («drivers»)."},
    };
    for (const Case& c : cases) {
        const BrowserInstallation found = find_browser(c.browser, some.search());
        // A part that was not found is left as an empty path, so emptiness is what tells the two
        // halves apart.
        EXPECT_EQ(!found.browser_binary.empty(), c.browser_found) << c.browser;
        EXPECT_EQ(!found.driver.empty(), c.driver_found) << c.browser;
        EXPECT_FALSE(found.installed()) << c.browser;
        EXPECT_EQ(missing_browser_message(found), c.message) << c.browser;
        // The advice comes first and stands alone; the technical detail follows it.
        const BrowserProblem problem = missing_browser(found);
        // text() is the advice and the technical part joined by " Τεχνικά: ", so a change to that
        // joint also changes the full messages in the table above.
        EXPECT_EQ(problem.text(), problem.advice + " Τεχνικά: " + problem.technical) << c.browser;
        // The word PATH may appear in the technical part but not in the advice, which has to make
        // sense without it.
        EXPECT_EQ(problem.advice.find("PATH"), std::string::npos) << c.browser;
    }

    // A driver named in services.json replaces the search, and must exist.
    EXPECT_TRUE(find_browser("Firefox", some.search(), some.folder() / "firefox").installed());
    // The temporary StandIns lives until the end of the full expression, so its chromium is still
    // on disk while find_browser looks for it. The driver path given here names no file, so the
    // installation is incomplete even though the browser is there.
    EXPECT_FALSE(find_browser("Chrome", StandIns{"chromium"}.search(), some.folder() / "nowhere").installed());
}

TEST(BrowserDetection, commandLineAliasesAndListNames) {
    // Left is what the user types, right the name find_browser takes. "chromium" and "Chromium"
    // both give Chrome, and a name that is not known, such as Opera, comes back unchanged instead
    // of turning into a default.
    const std::pair<const char*, const char*> aliases[] = {
        {"chromium", "Chrome"},     {"Chromium", "Chrome"},       {"chromium-browser", "Chrome"}, {"Chrome", "Chrome"},
        {"edge", "Microsoft Edge"}, {"msedge", "Microsoft Edge"}, {"Firefox", "Firefox"},         {"Opera", "Opera"},
    };
    for (const auto& [typed, name] : aliases) {
        EXPECT_EQ(browser_name_from_alias(typed), name) << typed;
    }
    // "Chrome" is the name used for looking up, while the text shown to the user on Linux also
    // mentions Chromium. The Windows messages below say plain Chrome.
    EXPECT_EQ(browser_display_name("Chrome"), "Chrome/Chromium");
    EXPECT_EQ(browser_display_name("Firefox"), "Firefox");
}
#endif

// The words an office reads on Windows, where the helper runs: which browser to get and from whom,
// that the driver does not come with it and where it does come from, the PATH and the addresses
// only in the technical detail after.
TEST(BrowserDetection, windowsOfficesReadWhatToInstallAndWhereFrom) {
    // There is no flag for the driver, because none of the rows has one: what varies is whether
    // the browser itself is there.
    struct Case {
        const char* browser;
        bool browser_found;
        std::string advice;
        std::string technical;
    };
    const Case cases[] = {
        {"Firefox", false,
         "Ο Firefox δεν είναι εγκατεστημένος σε αυτόν τον υπολογιστή. Εγκαταστήστε τον Firefox από τη σελίδα της "
         "Mozilla και κατεβάστε το geckodriver από τη Mozilla, το πρόγραμμα με το οποίο η εφαρμογή χειρίζεται τον "
         "Firefox (δεν έρχεται μαζί με τον browser). Αλλιώς επιλέξτε άλλον browser από τη λίστα.",
         "Firefox: www.mozilla.org· geckodriver: github.com/mozilla/geckodriver/releases· η εφαρμογή αναζητά το "
         "geckodriver.exe στους φακέλους της διαδρομής PATH, ή στη διαδρομή που δίνει το services.json "
         "(«drivers»)."},
        {"Chrome", true,
         "Ο Chrome είναι εγκατεστημένος, αλλά λείπει το chromedriver, το πρόγραμμα με το οποίο η εφαρμογή χειρίζεται "
         "τον Chrome. Κατεβάστε το chromedriver της ίδιας έκδοσης από τη Google (δεν έρχεται μαζί με τον browser). "
         "Αλλιώς επιλέξτε άλλον browser από τη λίστα.",
         "chromedriver: googlechromelabs.github.io/chrome-for-testing· η εφαρμογή αναζητά το chromedriver.exe στους "
         "φακέλους της διαδρομής PATH, ή στη διαδρομή που δίνει το services.json («drivers»)."},
        {"Microsoft Edge", true,
         "Ο Microsoft Edge είναι εγκατεστημένος, αλλά λείπει το msedgedriver, το πρόγραμμα με το οποίο η εφαρμογή "
         "χειρίζεται τον Edge. Κατεβάστε το msedgedriver της ίδιας έκδοσης από τη Microsoft (δεν έρχεται μαζί με τον "
         "browser). Αλλιώς επιλέξτε άλλον browser από τη λίστα.",
         "msedgedriver: developer.microsoft.com/microsoft-edge/tools/webdriver· η εφαρμογή αναζητά το "
         "msedgedriver.exe στους φακέλους της διαδρομής PATH, ή στη διαδρομή που δίνει το services.json "
         "(«drivers»)."},
    };
    for (const Case& c : cases) {
        // Starts with both paths empty, so whatever is not filled in below counts as missing.
        BrowserInstallation installation;
        installation.browser = c.browser;
        if (c.browser_found) {
            // The same made-up path serves both Chrome and Edge: the message depends on the path
            // being filled in, not on a file being there.
            installation.browser_binary = "C:/Program Files/browser.exe";
        }
        // The system is passed explicitly; the expected words then do not depend on where the test
        // runs.
        const BrowserProblem problem = missing_browser(installation, BrowserChoice::List, TargetSystem::Windows);
        EXPECT_EQ(problem.advice, c.advice) << c.browser;
        EXPECT_EQ(problem.technical, c.technical) << c.browser;
    }
}

// korvel-cli has no list: its messages name the values --browser takes.
TEST(BrowserDetection, theCommandLineNamesTheBrowserValues) {
    BrowserInstallation firefox;
    firefox.browser = "Firefox";
    // This exact text is expected twice: by itself here, and as the end of the advice below.
    const std::string values = "Firefox, Chrome (ή chromium), \"Microsoft Edge\" (ή edge)";
    EXPECT_EQ(command_line_browsers(), values);
    for (const TargetSystem system : {TargetSystem::Windows, TargetSystem::Linux}) {
        const std::string advice = missing_browser(firefox, BrowserChoice::CommandLine, system).advice;
        // The leading space and the final full stop are part of the match, so the list of values
        // must be a separate last sentence with nothing after it.
        EXPECT_TRUE(advice.ends_with(" Αλλιώς δώστε άλλον browser στο --browser, που δέχεται: " + values + "."))
            << advice;
        // "λίστα" is the word the other variant uses when it points to the list of browsers, and
        // the command line has none.
        EXPECT_EQ(advice.find("λίστα"), std::string::npos) << advice;
    }
    // Ties the help text to the parser: a value must appear in the text and must also lead to a
    // supported browser, so the text cannot offer one of these words once it stops being accepted.
    for (const char* typed : {"Firefox", "Chrome", "chromium", "Microsoft Edge", "edge"}) {
        EXPECT_NE(values.find(typed), std::string::npos) << typed;
        // Short forms such as chromium and edge have to be translated first, because
        // SUPPORTED_BROWSERS is searched for the full name, for example "Microsoft Edge" for edge.
        const std::string name = browser_name_from_alias(typed);
        EXPECT_NE(std::find(SUPPORTED_BROWSERS.begin(), SUPPORTED_BROWSERS.end(), name), SUPPORTED_BROWSERS.end())
            << typed;
    }
}

// A driver that does not open its browser: what to do first, the driver's own words after, on one
// line and of bounded length.
TEST(BrowserDetection, aDriverThatDoesNotOpenItsBrowserIsToldInAnOfficesWords) {
    BrowserInstallation chrome;
    chrome.browser = "Chrome";
    chrome.browser_binary = "C:/Program Files/Google/Chrome/Application/chrome.exe";
    chrome.driver = "C:/Tools/chromedriver.exe";
    // The line break checks that the driver's words are put on one line. The 600 x's check the
    // cut: they alone reach the limit tested at the end, so an uncut copy would fail.
    const std::string said = "session not created: This version of ChromeDriver only supports Chrome version 114\n"
                             "Current browser version is 126.0.6478.127 with binary path " +
                             std::string(600, 'x');
    const BrowserProblem problem = browser_did_not_start(chrome, said, TargetSystem::Windows);
    EXPECT_EQ(problem.advice,
              "Ο Chrome δεν άνοιξε: το chromedriver, το πρόγραμμα με το οποίο η εφαρμογή χειρίζεται τον Chrome, δεν "
              "μπόρεσε να τον ξεκινήσει. Συνήθως ο browser έχει ενημερωθεί και το chromedriver έχει μείνει σε "
              "παλαιότερη έκδοση: κατεβάστε ξανά το chromedriver της ίδιας έκδοσης από τη Google και δοκιμάστε πάλι.");
    // Only the beginning is compared, because the exact place of the cut is not fixed by this
    // test. The line break after "114" has become a space.
    EXPECT_TRUE(problem.technical.starts_with(
        "chromedriver: googlechromelabs.github.io/chrome-for-testing· το C:/Tools/chromedriver.exe απάντησε: session "
        "not created: This version of ChromeDriver only supports Chrome version 114 Current browser version is "
        "126.0.6478.127"))
        << problem.technical;
    EXPECT_EQ(problem.technical.find('\n'), std::string::npos);
    // size() counts UTF-8 bytes, and a Greek letter takes two, so the limit is reached with fewer
    // than 600 characters.
    EXPECT_LT(problem.technical.size(), 600u);
}
