#include "helper/browser_detection.h"

#include "helper/webdriver/driver_process.h"

#include <QString>
#include <QtGlobal>

#include <cctype>
#include <cstdlib>
#include <vector>

namespace korvel::helper {

namespace {

namespace fs = std::filesystem;

struct BrowserPlaces {
    std::vector<std::string> names;       // executable names looked up on PATH
    std::vector<fs::path> browser_places; // the installers' usual places
    std::string driver_name;              // without ".exe"
    std::vector<fs::path> driver_places;
};

#ifdef _WIN32
fs::path env_folder(const char* name) {
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fs::path() : fs::path(value.toStdWString());
}
#endif

BrowserPlaces places_of(std::string_view browser) {
    BrowserPlaces places;
#ifdef _WIN32
    const fs::path program_files = env_folder("ProgramFiles");
    const fs::path program_files_x86 = env_folder("ProgramFiles(x86)");
    const fs::path local = env_folder("LOCALAPPDATA");
    const auto under = [&](const fs::path& base, const char* rest) {
        if (!base.empty()) {
            places.browser_places.push_back(base / rest);
        }
    };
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

bool is_program(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

fs::path first_found(const std::vector<std::string>& names, const std::vector<fs::path>& usual,
                     const BrowserSearch& search) {
    for (const std::string& name : names) {
        if (fs::path found = webdriver::find_on_path(name, search.path_list); !found.empty()) {
            return found;
        }
    }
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
constexpr bool ON_LINUX = true;
#endif

// What to install, as the accusative the messages need.
std::string browser_to_install(std::string_view browser) {
    if (browser == "Chrome") {
        return ON_LINUX ? "τον Chromium (πακέτο chromium) ή τον Google Chrome" : "τον Google Chrome";
    }
    if (browser == "Firefox") {
        return ON_LINUX ? "τον Firefox (πακέτο firefox-esr ή firefox)" : "τον Firefox";
    }
    return "τον Microsoft Edge";
}

std::string driver_to_install(std::string_view browser, const std::string& driver) {
    if (browser == "Chrome" && ON_LINUX) {
        return "το chromedriver (πακέτο chromium-driver)";
    }
    return "το " + driver + " σε φάκελο της διαδρομής PATH";
}

} // namespace

BrowserSearch BrowserSearch::from_environment() {
    BrowserSearch search;
    search.path_list = qEnvironmentVariable("PATH").toStdString();
    return search;
}

bool BrowserInstallation::is_chromium() const {
    return browser == "Chrome" && browser_binary.filename().string().rfind("chromium", 0) == 0;
}

BrowserInstallation find_browser(std::string_view browser, const BrowserSearch& search,
                                 const fs::path& driver_override) {
    BrowserInstallation installation;
    installation.browser = std::string(browser);
    const BrowserPlaces places = places_of(browser);
    if (places.names.empty()) {
        return installation;
    }
    installation.browser_binary = first_found(places.names, places.browser_places, search);
    if (!driver_override.empty()) {
        if (is_program(driver_override)) {
            installation.driver = driver_override;
        }
    } else {
        installation.driver = first_found(
            {webdriver::driver_executable_name(browser == "Firefox"          ? webdriver::BrowserKind::Firefox
                                               : browser == "Microsoft Edge" ? webdriver::BrowserKind::Edge
                                                                             : webdriver::BrowserKind::Chrome)},
            places.driver_places, search);
    }
    return installation;
}

std::string missing_browser_message(const BrowserInstallation& installation) {
    if (installation.installed()) {
        return {};
    }
    const std::string name = browser_display_name(installation.browser);
    const BrowserPlaces places = places_of(installation.browser);
    const std::string driver = places.driver_name;
    const std::string other = " ή επιλέξτε άλλον browser από τη λίστα.";
    if (installation.browser_binary.empty() && installation.driver.empty()) {
        return "Ο " + name +
               " δεν είναι εγκατεστημένος σε αυτόν τον υπολογιστή και λείπει και το πρόγραμμα "
               "οδήγησής του (" +
               driver + "). Εγκαταστήστε " + browser_to_install(installation.browser) + " και " +
               driver_to_install(installation.browser, driver) + other;
    }
    if (installation.browser_binary.empty()) {
        return "Ο " + name + " δεν είναι εγκατεστημένος σε αυτόν τον υπολογιστή. Εγκαταστήστε " +
               browser_to_install(installation.browser) + other;
    }
    return "Λείπει το πρόγραμμα οδήγησης του " + name + " (" + driver + "). Εγκαταστήστε " +
           driver_to_install(installation.browser, driver) + other;
}

std::string browser_display_name(std::string_view browser) {
    if (browser == "Chrome" && ON_LINUX) {
        return "Chrome/Chromium";
    }
    return std::string(browser);
}

std::string browser_name_from_alias(std::string_view name) {
    std::string lower;
    for (const char c : name) {
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (lower == "chromium" || lower == "chromium-browser" || lower == "chrome/chromium") {
        return "Chrome";
    }
    if (lower == "edge" || lower == "msedge" || lower == "microsoftedge") {
        return "Microsoft Edge";
    }
    return std::string(name);
}

} // namespace korvel::helper
