#pragma once

// Finding a browser and its WebDriver before a run starts, so that a browser that is not installed
// is named as such instead of failing the run as if the browser had opened and stopped. The search
// looks at PATH and then at the places where each browser's installer puts it.

#include "helper/helper_errors.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace korvel::helper {

struct BrowserSearch {
    std::string path_list;       // PATH's folders
    bool usual_locations = true; // also the installers' usual places (/usr/bin, Program Files, …)

    // PATH as the process has it, with the usual places.
    static BrowserSearch from_environment();
};

struct BrowserInstallation {
    std::string browser;                  // one of SUPPORTED_BROWSERS
    std::filesystem::path browser_binary; // empty: not found
    std::filesystem::path driver;         // empty: not found
    bool installed() const { return !browser_binary.empty() && !driver.empty(); }
    // Chromium standing in for Chrome (Linux distributions package Chromium under its own name,
    // where chromedriver does not look for it).
    bool is_chromium() const;
};

// Where `browser` and its driver are. `driver_override` (services.json "drivers") replaces the
// driver search when it names an existing file.
BrowserInstallation find_browser(std::string_view browser, const BrowserSearch& search,
                                 const std::filesystem::path& driver_override = {});

// Where the user names another browser when the chosen one cannot run: the helper window's list,
// or korvel-cli's --browser.
enum class BrowserChoice { List, CommandLine };

// The system whose installers and folders a message describes.
enum class TargetSystem { Windows, Linux };
TargetSystem this_system();

// What stands between the user and a browser that runs, in two parts: what to do, in an office's
// words (which browser to install, where its driver comes from), and the technical detail for
// whoever helps them (addresses, PATH, services.json). Both are Greek.
struct BrowserProblem {
    std::string advice;
    std::string technical;
    bool empty() const { return advice.empty(); }
    // The advice, then "Τεχνικά: " and the detail.
    std::string text() const;
};

// What is missing and what to install; empty when nothing is missing.
BrowserProblem missing_browser(const BrowserInstallation& installation, BrowserChoice choice = BrowserChoice::List,
                               TargetSystem system = this_system());
// missing_browser(...).text().
std::string missing_browser_message(const BrowserInstallation& installation,
                                    BrowserChoice choice = BrowserChoice::List);

// The browser and its driver are there, but the driver did not open the browser (most often a
// browser that updated itself past its driver's version); `driver_said` is the driver's own text.
BrowserProblem browser_did_not_start(const BrowserInstallation& installation, const std::string& driver_said,
                                     TargetSystem system = this_system());

// The run found the chosen browser or its driver missing before opening anything. The message is
// the helper window's; korvel-cli words the choice of another browser its own way.
class BrowserNotInstalled : public AutomationError {
public:
    explicit BrowserNotInstalled(BrowserInstallation installation);
    const BrowserInstallation& installation() const { return installation_; }

private:
    BrowserInstallation installation_;
};

// The --browser values korvel-cli takes, as its messages name them.
std::string command_line_browsers();

// How the browser list names a browser: on Linux "Chrome" drives Chromium as well.
std::string browser_display_name(std::string_view browser);

// A browser name as typed on a command line, with the aliases mapped ("chromium" is Chrome on
// Linux, "edge" is Microsoft Edge); other names pass unchanged.
std::string browser_name_from_alias(std::string_view name);

} // namespace korvel::helper
