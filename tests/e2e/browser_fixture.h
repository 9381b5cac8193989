#pragma once

// A headless Chromium session for one test, with a profile folder of its own, and a check that no
// process of that browser or its driver is left afterwards.

#include "helper/webdriver/session.h"

#include <QTemporaryDir>

#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace korvel::test {

inline constexpr const char* CHROMEDRIVER = "/usr/bin/chromedriver";
inline constexpr const char* CHROMIUM = "/usr/bin/chromium";

inline bool chromium_available() {
    return std::filesystem::exists(CHROMEDRIVER) && std::filesystem::exists(CHROMIUM);
}

inline webdriver::SessionOptions headless_chromium(const std::string& profile) {
    webdriver::SessionOptions options;
    options.browser = webdriver::BrowserKind::Chrome;
    options.driver = CHROMEDRIVER;
    options.browser_binary = CHROMIUM;
    options.arguments = {"--headless=new",
                         "--disable-gpu",
                         "--no-first-run",
                         "--disable-background-networking",
                         "--disable-component-update",
                         "--disable-sync",
                         "--disable-dev-shm-usage",
                         "--window-size=1280,900",
                         "--user-data-dir=" + profile};
    return options;
}

// Command lines of running processes that mention `marker` (the unique profile folder), or whose
// parent is `parent`.
inline std::vector<std::string> processes_mentioning(const std::string& marker, long long parent = -1) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::ifstream cmdline(entry.path() / "cmdline", std::ios::binary);
        std::string text{std::istreambuf_iterator<char>(cmdline), std::istreambuf_iterator<char>()};
        std::ifstream stat(entry.path() / "stat");
        std::string stat_text{std::istreambuf_iterator<char>(stat), std::istreambuf_iterator<char>()};
        long long ppid = -2;
        char state = '?';
        if (const auto close = stat_text.rfind(')'); close != std::string::npos) {
            std::sscanf(stat_text.c_str() + close + 1, " %c %lld", &state, &ppid);
        }
        if (state == 'Z' && ppid != parent) {
            continue;
        }
        if ((!text.empty() && text.find(marker) != std::string::npos) || (parent > 0 && ppid == parent)) {
            found.push_back(name + " " + text.substr(0, 120));
        }
    }
    return found;
}

} // namespace korvel::test
