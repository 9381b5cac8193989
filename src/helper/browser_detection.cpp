/*
 * Locates a browser and its WebDriver on disk and words, in Greek, what to do when one is missing
 * or the driver could not open the browser. find_browser takes candidate names and folders from
 * places_of, runs them through first_found and returns two paths, an empty one meaning not found.
 * missing_browser and browser_did_not_start turn that result into a BrowserProblem with wording
 * from sources_of. The search tables are fixed by the platform of the build, while the texts take
 * a TargetSystem at run time, so either system's wording can be produced on both.
 */
#include "helper/browser_detection.h"

#include "helper/helper_settings.h"
#include "helper/webdriver/driver_process.h"

#include <QString>
#include <QtGlobal>

#include <cctype>
#include <cstdlib>
#include <vector>

namespace korvel::helper {

namespace {

namespace fs = std::filesystem;

// The order of each list is its search priority. An empty `names` marks a browser the tables do
// not know, which find_browser tests before searching.
struct BrowserPlaces {
    std::vector<std::string> names;       // executable names looked up on PATH
    std::vector<fs::path> browser_places; // the installers' usual places
    std::string driver_name;              // without ".exe"
    std::vector<fs::path> driver_places;
};

#ifdef _WIN32
// An unset or empty variable gives an empty path, the sign for `under` in places_of to skip that
// folder.
fs::path env_folder(const char* name) {
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fs::path() : fs::path(value.toStdWString());
}
#endif

// Compares exact names, so an alias such as "edge" must go through browser_name_from_alias first.
// An unknown name comes back with its lists empty.
BrowserPlaces places_of(std::string_view browser) {
    BrowserPlaces places;
#ifdef _WIN32
    const fs::path program_files = env_folder("ProgramFiles");
    const fs::path program_files_x86 = env_folder("ProgramFiles(x86)");
    const fs::path local = env_folder("LOCALAPPDATA");
    // Joining `rest` to an empty base would give a relative path, looked up from the current
    // folder, so such an entry is dropped. With LOCALAPPDATA unset, Firefox gets two places
    // instead of three.
    const auto under = [&](const fs::path& base, const char* rest) {
        if (!base.empty()) {
            places.browser_places.push_back(base / rest);
        }
    };
    // The Windows branches fill no driver_places: there the driver is found on PATH or through the
    // override alone.
    if (browser == "Firefox") {
        places.names = {"firefox.exe"};
        under(program_files, "Mozilla Firefox\\firefox.exe");
        under(program_files_x86, "Mozilla Firefox\\firefox.exe");
        under(local, "Mozilla Firefox\\firefox.exe");
        places.driver_name = "geckodriver";
    } else if (browser == "Chrome") {
        places.names = {"chrome.exe"};
        under(program_files, "Google\\Chrome\\Application\\chrome.exe");
        under(program_files_x86, "Google\\Chrome\\Application\\chrome.exe");
        under(local, "Google\\Chrome\\Application\\chrome.exe");
        places.driver_name = "chromedriver";
    } else if (browser == "Microsoft Edge") {
        places.names = {"msedge.exe"};
        // The x86 folder comes first here, unlike for the other browsers, so its copy wins when
        // both exist.
        under(program_files_x86, "Microsoft\\Edge\\Application\\msedge.exe");
        under(program_files, "Microsoft\\Edge\\Application\\msedge.exe");
        places.driver_name = "msedgedriver";
    }
#else
    if (browser == "Firefox") {
        places.names = {"firefox", "firefox-esr"};
        places.browser_places = {"/usr/bin/firefox",         "/usr/bin/firefox-esr",
                                 "/usr/lib/firefox/firefox", "/usr/lib/firefox-esr/firefox-esr",
                                 "/opt/firefox/firefox",     "/snap/bin/firefox"};
        places.driver_name = "geckodriver";
        places.driver_places = {"/usr/bin/geckodriver", "/usr/local/bin/geckodriver", "/snap/bin/geckodriver"};
    } else if (browser == "Chrome") {
        // Google Chrome first: where both are installed, chromedriver drives Chrome by itself.
        places.names = {"google-chrome", "google-chrome-stable", "chrome", "chromium", "chromium-browser"};
        // The Chromium files here and in `names` begin with "chromium", the prefix that
        // is_chromium tests.
        places.browser_places = {"/usr/bin/google-chrome", "/usr/bin/google-chrome-stable", "/opt/google/chrome/chrome",
                                 "/usr/bin/chromium",      "/usr/bin/chromium-browser",     "/snap/bin/chromium"};
        places.driver_name = "chromedriver";
        places.driver_places = {"/usr/bin/chromedriver", "/usr/lib/chromium/chromedriver",
                                "/usr/lib/chromium-browser/chromedriver", "/snap/bin/chromium.chromedriver"};
    } else if (browser == "Microsoft Edge") {
        places.names = {"microsoft-edge", "microsoft-edge-stable", "msedge"};
        places.browser_places = {"/usr/bin/microsoft-edge", "/usr/bin/microsoft-edge-stable",
                                 "/opt/microsoft/msedge/msedge"};
        places.driver_name = "msedgedriver";
        places.driver_places = {"/usr/bin/msedgedriver", "/usr/local/bin/msedgedriver"};
    }
#endif
    return places;
}

// With the error_code overload, a missing folder or a denied access counts as not found instead of
// throwing out of the search.
bool is_program(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

// Tries every name on PATH before any usual place, so a lower-ranked name on PATH beats a
// higher-ranked one elsewhere: with chromium on PATH and Google Chrome only in /opt/google/chrome,
// the result is chromium. An empty path means that nothing was found.
fs::path first_found(const std::vector<std::string>& names, const std::vector<fs::path>& usual,
                     const BrowserSearch& search) {
    for (const std::string& name : names) {
        if (fs::path found = webdriver::find_on_path(name, search.path_list); !found.empty()) {
            return found;
        }
    }
    // With usual_locations off, the result depends on path_list alone.
    if (search.usual_locations) {
        for (const fs::path& place : usual) {
            if (is_program(place)) {
                return place;
            }
        }
    }
    return {};
}

#ifdef _WIN32
constexpr bool ON_LINUX = false;
#else
// Any build that is not for Windows counts as Linux, in step with the #else branch of places_of.
constexpr bool ON_LINUX = true;
#endif

// Where an office gets a browser and its driver, in words for the office and in addresses for
// whoever helps it.
struct Sources {
    std::string name;           // as the user knows the browser on that system
    std::string short_name;     // "τον …" in the middle of a sentence
    std::string install;        // the accusative after "Εγκαταστήστε"
    std::string driver_verb;    // "κατεβάστε" or "εγκαταστήστε", lower case
    std::string driver_from;    // where the driver comes from, after the driver's name
    std::string driver_note;    // whether it comes with the browser; empty: nothing to add
    std::string browser_places; // the technical detail: where the browser is found
    std::string driver_places;  // the technical detail: where the driver is found
    std::string driver_file;    // the driver's file name
};

// The pieces are spliced into Greek sentences by missing_browser and browser_did_not_start, so
// each must keep its grammatical form: `short_name` and `install` bring their own article in the
// accusative, while `name` follows a fixed "Ο ".
Sources sources_of(std::string_view browser, TargetSystem system) {
    const bool windows = system == TargetSystem::Windows;
    Sources s;
    if (browser == "Firefox") {
        s.name = "Firefox";
        s.short_name = "τον Firefox";
        s.install = windows ? "τον Firefox από τη σελίδα της Mozilla"
                            : "τον Firefox από τη διανομή σας (πακέτο firefox-esr ή firefox)";
        s.driver_verb = "κατεβάστε";
        s.driver_from = "από τη Mozilla";
        s.driver_note = windows ? "δεν έρχεται μαζί με τον browser" : "δεν υπάρχει ως πακέτο της διανομής";
        s.browser_places = windows ? "www.mozilla.org" : "πακέτο firefox-esr ή firefox";
        s.driver_places = "github.com/mozilla/geckodriver/releases";
        s.driver_file = "geckodriver";
    } else if (browser == "Chrome") {
        s.name = windows ? "Chrome" : "Chrome/Chromium";
        s.short_name = "τον Chrome";
        if (windows) {
            s.install = "τον Google Chrome";
            s.driver_verb = "κατεβάστε";
            s.driver_from = "της ίδιας έκδοσης από τη Google";
            s.driver_note = "δεν έρχεται μαζί με τον browser";
            s.browser_places = "www.google.com/chrome";
            s.driver_places = "googlechromelabs.github.io/chrome-for-testing";
        } else {
            s.install = "τον Chromium (πακέτο chromium) ή τον Google Chrome";
            // driver_note stays empty in this branch, and note() then adds nothing after the
            // driver's source.
            s.driver_verb = "εγκαταστήστε";
            s.driver_from = "από τη διανομή σας (πακέτο chromium-driver)";
            s.browser_places = "πακέτο chromium ή www.google.com/chrome";
            s.driver_places = "πακέτο chromium-driver, για τον Google Chrome "
                              "googlechromelabs.github.io/chrome-for-testing";
        }
        s.driver_file = "chromedriver";
    } else {
        // Takes every name other than the two above, so a browser added to places_of needs its own
        // branch here or it is described as Edge.
        s.name = "Microsoft Edge";
        s.short_name = "τον Edge";
        s.install = windows ? "τον Microsoft Edge από τη Microsoft (συνοδεύει τα Windows)"
                            : "τον Microsoft Edge από τη Microsoft";
        s.driver_verb = "κατεβάστε";
        s.driver_from = "της ίδιας έκδοσης από τη Microsoft";
        s.driver_note = "δεν έρχεται μαζί με τον browser";
        s.browser_places = "www.microsoft.com/edge";
        s.driver_places = "developer.microsoft.com/microsoft-edge/tools/webdriver";
        s.driver_file = "msedgedriver";
    }
    // Messages that speak of the driver as a program cut the extension off again; driver_search
    // keeps it, since it names the file to look for.
    if (windows) {
        s.driver_file += ".exe";
    }
    return s;
}

// Without the test, an empty note would print as " ()".
std::string note(const Sources& s) {
    return s.driver_note.empty() ? std::string() : " (" + s.driver_note + ")";
}

// Compares the whole word because upper-casing byte by byte does not work on Greek letters in
// UTF-8. Anything but "κατεβάστε" gives "Εγκαταστήστε", so a third verb in sources_of needs a case
// here.
std::string capitalised_verb(const std::string& verb) {
    return verb == "κατεβάστε" ? "Κατεβάστε" : "Εγκαταστήστε";
}

// The two choices differ because a command line has no list to pick from: there the accepted
// values must be in the message itself.
std::string other_browser(BrowserChoice choice) {
    if (choice == BrowserChoice::CommandLine) {
        return "Αλλιώς δώστε άλλον browser στο --browser, που δέχεται: " + command_line_browsers() + ".";
    }
    return "Αλλιώς επιλέξτε άλλον browser από τη λίστα.";
}

// The driver's place, as the technical detail says it.
std::string driver_search(const Sources& s, TargetSystem system) {
    // Usual folders are mentioned for Linux only, matching places_of, which lists driver folders
    // only there.
    return "η εφαρμογή αναζητά το " + s.driver_file + " στους φακέλους της διαδρομής PATH" +
           (system == TargetSystem::Linux ? " και στους συνήθεις φακέλους εγκατάστασης" : "") +
           ", ή στη διαδρομή που δίνει το services.json («drivers»)";
}

// A driver's text in one line of reasonable length: it can carry a whole log.
std::string one_line(const std::string& text) {
    // Counted in QString's UTF-16 units and not in bytes, so the cut cannot split a Greek letter.
    // A text of 1000 characters becomes 300 and the ellipsis, 301 in all.
    constexpr qsizetype LIMIT = 300;
    // simplified() turns line breaks and runs of spaces into single spaces. It runs before the
    // length test so that padding does not use up the limit.
    QString line = QString::fromStdString(text).simplified();
    if (line.size() > LIMIT) {
        line = line.left(LIMIT) + QStringLiteral("…");
    }
    return line.toStdString();
}

} // namespace

TargetSystem this_system() {
    // The default for the message functions; passing the other value gives that system's wording
    // without a build for it.
    return ON_LINUX ? TargetSystem::Linux : TargetSystem::Windows;
}

std::string BrowserProblem::text() const {
    // Leaves out the "Τεχνικά: " label when there is no detail, so an empty problem gives an empty
    // string.
    if (technical.empty()) {
        return advice;
    }
    return advice + " Τεχνικά: " + technical;
}

// Once installed() is ruled out, at least one path is empty, which leaves three cases: both
// missing, only the browser, only the driver. The advice names just what has to be fetched.
BrowserProblem missing_browser(const BrowserInstallation& installation, BrowserChoice choice, TargetSystem system) {
    if (installation.installed()) {
        return {};
    }
    const Sources s = sources_of(installation.browser, system);
    // Cuts at the first dot: "geckodriver.exe" gives "geckodriver". Without a dot, find returns
    // npos and substr keeps the whole name.
    const std::string driver = s.driver_file.substr(0, s.driver_file.find('.'));
    const std::string what_it_is = "το πρόγραμμα με το οποίο η εφαρμογή χειρίζεται " + s.short_name;
    BrowserProblem problem;
    // Must come before the next branch, which looks at the browser alone and would not mention the
    // missing driver.
    if (installation.browser_binary.empty() && installation.driver.empty()) {
        problem.advice = "Ο " + s.name + " δεν είναι εγκατεστημένος σε αυτόν τον υπολογιστή. Εγκαταστήστε " +
                         s.install + " και " + s.driver_verb + " το " + driver + " " + s.driver_from + ", " +
                         what_it_is + note(s) + ". " + other_browser(choice);
        problem.technical = s.name + ": " + s.browser_places + "· " + driver + ": " + s.driver_places + "· " +
                            driver_search(s, system) + ".";
    } else if (installation.browser_binary.empty()) {
        problem.advice = "Ο " + s.name + " δεν είναι εγκατεστημένος σε αυτόν τον υπολογιστή. Εγκαταστήστε " +
                         s.install + ". " + other_browser(choice);
        problem.technical = s.name + ": " + s.browser_places +
                            "· η εφαρμογή τον αναζητά στους φακέλους της διαδρομής PATH και εκεί όπου τον βάζει το "
                            "πρόγραμμα εγκατάστασής του.";
    } else {
        // The verb opens a sentence here and needs its capital; when both are missing it follows
        // "και" and stays in lower case.
        problem.advice = "Ο " + s.name + " είναι εγκατεστημένος, αλλά λείπει το " + driver + ", " + what_it_is + ". " +
                         capitalised_verb(s.driver_verb) + " το " + driver + " " + s.driver_from + note(s) + ". " +
                         other_browser(choice);
        problem.technical = driver + ": " + s.driver_places + "· " + driver_search(s, system) + ".";
    }
    return problem;
}

std::string missing_browser_message(const BrowserInstallation& installation, BrowserChoice choice) {
    return missing_browser(installation, choice).text();
}

// Does not check that the paths were found: `browser` selects the texts, and the driver's path is
// quoted as it is, so an empty one would leave a gap in the detail.
BrowserProblem browser_did_not_start(const BrowserInstallation& installation, const std::string& driver_said,
                                     TargetSystem system) {
    const Sources s = sources_of(installation.browser, system);
    const std::string driver = s.driver_file.substr(0, s.driver_file.find('.'));
    BrowserProblem problem;
    problem.advice = "Ο " + s.name + " δεν άνοιξε: το " + driver +
                     ", το πρόγραμμα με το οποίο η εφαρμογή χειρίζεται " + s.short_name +
                     ", δεν μπόρεσε να τον ξεκινήσει. Συνήθως ο browser έχει ενημερωθεί και το " + driver +
                     " έχει μείνει σε παλαιότερη έκδοση: " + s.driver_verb + " ξανά το " + driver + " " + s.driver_from +
                     " και δοκιμάστε πάλι.";
    // The driver's own words go into the detail only, shortened by one_line, and the advice stays
    // readable for the user.
    problem.technical = driver + ": " + s.driver_places + "· το " + path_utf8(installation.driver) +
                        " απάντησε: " + one_line(driver_said);
    return problem;
}

// The base class is initialised before the member, so both missing_browser calls read
// `installation` before it is moved away. The first string is the full text, the second the advice
// alone, both worded for the list and the running system.
BrowserNotInstalled::BrowserNotInstalled(BrowserInstallation installation)
    : AutomationError(missing_browser(installation).text(), missing_browser(installation).advice),
      installation_(std::move(installation)) {}

std::string command_line_browsers() {
    // The forms in parentheses are aliases that browser_name_from_alias maps, so the two must
    // change together.
    return "Firefox, Chrome (ή chromium), \"Microsoft Edge\" (ή edge)";
}

// An unset PATH reads as an empty list; usual_locations keeps its default of true, so the
// installers' places are still searched.
BrowserSearch BrowserSearch::from_environment() {
    BrowserSearch search;
    search.path_list = qEnvironmentVariable("PATH").toStdString();
    return search;
}

// rfind with position 0 matches only at the start of the file name: /usr/bin/chromium-browser
// gives true, /usr/bin/google-chrome false. An empty path gives false.
bool BrowserInstallation::is_chromium() const {
    return browser == "Chrome" && browser_binary.filename().string().rfind("chromium", 0) == 0;
}

BrowserInstallation find_browser(std::string_view browser, const BrowserSearch& search,
                                 const fs::path& driver_override) {
    BrowserInstallation installation;
    installation.browser = std::string(browser);
    const BrowserPlaces places = places_of(browser);
    // An unknown browser is not an error here: both paths stay empty and installed() is false.
    if (places.names.empty()) {
        return installation;
    }
    installation.browser_binary = first_found(places.names, places.browser_places, search);
    // A given override settles the matter. If it is not a regular file, the driver stays empty and
    // no search follows, so missing_browser reports it as missing and no other driver is used in
    // its place.
    if (!driver_override.empty()) {
        if (is_program(driver_override)) {
            installation.driver = driver_override;
        }
    } else {
        // The test on `names` has left three browsers, so the last alternative can only be Chrome.
        installation.driver = first_found(
            {webdriver::driver_executable_name(browser == "Firefox"          ? webdriver::BrowserKind::Firefox
                                               : browser == "Microsoft Edge" ? webdriver::BrowserKind::Edge
                                                                             : webdriver::BrowserKind::Chrome)},
            places.driver_places, search);
    }
    return installation;
}

// For display only: places_of does not know "Chrome/Chromium", which browser_name_from_alias maps
// back to "Chrome".
std::string browser_display_name(std::string_view browser) {
    if (browser == "Chrome" && ON_LINUX) {
        return "Chrome/Chromium";
    }
    return std::string(browser);
}

std::string browser_name_from_alias(std::string_view name) {
    std::string lower;
    for (const char c : name) {
        // tolower is undefined for negative values, which a plain char can hold for non-ASCII
        // bytes, hence the cast.
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (lower == "chromium" || lower == "chromium-browser" || lower == "chrome/chromium") {
        return "Chrome";
    }
    if (lower == "edge" || lower == "msedge" || lower == "microsoftedge") {
        return "Microsoft Edge";
    }
    // Returns the name as typed, not the lowered copy: "FIREFOX" stays "FIREFOX".
    return std::string(name);
}

} // namespace korvel::helper
