#pragma once

// Finding a browser and its WebDriver before a run starts, so that a browser that is not installed
// is named as such instead of failing the run as if the browser had opened and stopped. The search
// looks at PATH and then at the places where each browser's installer puts it.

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

// The Greek message naming what is missing and what to install; empty when nothing is missing.
std::string missing_browser_message(const BrowserInstallation& installation);

// How the browser list names a browser: on Linux "Chrome" drives Chromium as well.
std::string browser_display_name(std::string_view browser);

// A browser name as typed on a command line, with the aliases mapped ("chromium" is Chrome on
// Linux, "edge" is Microsoft Edge); other names pass unchanged.
std::string browser_name_from_alias(std::string_view name);

} // namespace korvel::helper
