// Starting the run's private browser window with its own download folder, and what every run
// leaves undone at its end: no secret kept and no session folder left behind.

#include "helper/browser_detection.h"
#include "helper/helper_errors.h"
#include "helper/helper_settings.h"
#include "helper/kyvra_automation.h"
#include "helper/kyvra_automation_waits.h"
#include "helper/webdriver/errors.h"
#include "helper/webdriver/owned_folders.h"
#include "helper/webdriver/session.h"

#include <random>
#include <system_error>

namespace korvel::helper {

namespace {

using namespace std::chrono_literals;
using webdriver::WebDriverError;

constexpr auto PAGE_LOAD_TIMEOUT = 30s;
const std::string SESSION_FOLDER_PREFIX = ".kyvra-session-";

// Overwrites a secret's characters before letting the text go.
void wipe(std::string& secret) {
    volatile char* bytes = secret.data();
    for (std::size_t i = 0; i < secret.size(); ++i) {
        bytes[i] = '\0';
    }
    secret.clear();
    secret.shrink_to_fit();
}

std::string random_suffix() {
    static constexpr char DIGITS[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::random_device device;
    std::mt19937_64 generator(device());
    std::uniform_int_distribution<int> pick(0, 35);
    std::string text;
    for (int i = 0; i < 12; ++i) {
        text += DIGITS[pick(generator)];
    }
    return text;
}

} // namespace

void KyvraAutomation::start_browser() {
    const std::filesystem::path downloads = download_directory(inputs_.edition);
    std::error_code error;
    std::filesystem::create_directories(downloads, error);
    // A run that was killed (or whose program crashed) could not remove its folder; no run of a
    // running program is touched.
    webdriver::remove_abandoned_folders(downloads, SESSION_FOLDER_PREFIX);
    std::filesystem::path folder;
    for (int attempt = 0; !error && attempt < 100 && folder.empty(); ++attempt) {
        const std::filesystem::path candidate = downloads / (SESSION_FOLDER_PREFIX + random_suffix());
        if (std::filesystem::create_directory(candidate, error)) {
            folder = std::filesystem::absolute(candidate);
            webdriver::mark_folder_owner(folder);
        }
    }
    if (folder.empty()) {
        throw AutomationError("Δεν ήταν δυνατή η δημιουργία του φακέλου λήψεων «" + path_utf8(downloads) + "».");
    }
    session_download_directory_ = folder;
    const std::string folder_text = path_utf8(folder);

    const std::string& name = inputs_.browser_name;
    webdriver::SessionOptions options;
    std::string status;
    if (name == "Chrome" || name == "Microsoft Edge") {
        const bool edge = name == "Microsoft Edge";
        options.browser = edge ? webdriver::BrowserKind::Edge : webdriver::BrowserKind::Chrome;
        // The run waits for every element itself; the driver must not block on slow pages.
        options.page_load_strategy = "none";
        options.arguments = {edge ? "--inprivate" : "--incognito"};
        options.preferences = {
            {"credentials_enable_service", false},       {"profile.password_manager_enabled", false},
            {"download.default_directory", folder_text}, {"download.prompt_for_download", false},
            {"download.directory_upgrade", true},        {"plugins.always_open_pdf_externally", true}};
        if (inputs_.headless) {
            options.arguments.push_back("--headless=new");
        }
        status = edge ? "Άνοιγμα παραθύρου InPrivate του Microsoft Edge…" : "Άνοιγμα ιδιωτικού παραθύρου Chrome…";
    } else if (name == "Firefox") {
        options.browser = webdriver::BrowserKind::Firefox;
        options.preferences = {{"browser.privatebrowsing.autostart", true},
                               {"signon.rememberSignons", false},
                               {"browser.download.folderList", 2},
                               {"browser.download.dir", folder_text},
                               {"browser.download.useDownloadDir", true},
                               {"browser.helperApps.neverAsk.saveToDisk", "application/pdf,application/octet-stream"},
                               {"pdfjs.disabled", true}};
        if (inputs_.headless) {
            options.arguments.push_back("-headless");
        }
        status = "Άνοιγμα ιδιωτικού παραθύρου Firefox…";
    } else {
        throw AutomationError("Δεν επιλέχθηκε υποστηριζόμενος browser.");
    }
    // Before anything opens: a browser or driver that is not installed is named as such, rather
    // than failing as if a browser had opened and stopped.
    std::filesystem::path driver_override;
    if (const auto driver = inputs_.services.drivers.find(name);
        driver != inputs_.services.drivers.end() && !driver->second.empty()) {
        driver_override = utf8_path(driver->second);
    }
    const BrowserInstallation installation = find_browser(name, BrowserSearch::from_environment(), driver_override);
    if (!installation.installed()) {
        throw BrowserNotInstalled(installation);
    }
    options.driver = installation.driver;
    // chromedriver looks for Google Chrome under Google's own names and paths only; where a Linux
    // distribution packages Chromium instead, the driver is pointed at it.
    if (installation.is_chromium()) {
        options.browser_binary = installation.browser_binary;
    }

    report(status);
    std::shared_ptr<webdriver::Session> session;
    try {
        session = webdriver::Session::start(options);
    } catch (const WebDriverError& error) {
        // Nothing opened: said as such, with what the office does about it, and not as a browser
        // that stopped in the middle of a page.
        const BrowserProblem problem = browser_did_not_start(installation, error.what());
        throw AutomationError(problem.text(), problem.advice);
    }
    {
        std::lock_guard lock(driver_mutex_);
        driver_ = std::move(session);
    }
    this->session().set_page_load_timeout(PAGE_LOAD_TIMEOUT);
    if (options.browser != webdriver::BrowserKind::Firefox) {
        configure_chrome_downloads();
    }
}

void KyvraAutomation::configure_chrome_downloads() {
    const std::string folder = path_utf8(active_download_directory());
    bool accepted = false;
    // Each command on its own: an incognito window accepts the browser-wide one without applying
    // it, while the page-level one works there.
    try {
        session().execute_cdp("Browser.setDownloadBehavior",
                              {{"behavior", "allow"}, {"downloadPath", folder}, {"eventsEnabled", true}});
        accepted = true;
    } catch (const WebDriverError&) {
    }
    try {
        session().execute_cdp("Page.setDownloadBehavior", {{"behavior", "allow"}, {"downloadPath", folder}});
        accepted = true;
    } catch (const WebDriverError&) {
    }
    if (!accepted) {
        report("Ο " + inputs_.browser_name +
               " δεν δέχτηκε την αρχική ρύθμιση λήψεων. Θα χρησιμοποιηθεί η απευθείας ασφαλής λήψη του PDF.");
    }
}

std::filesystem::path KyvraAutomation::active_download_directory() const {
    return session_download_directory_ ? *session_download_directory_ : download_directory(inputs_.edition);
}

void KyvraAutomation::cleanup_session_download_directory() {
    if (!session_download_directory_) {
        return;
    }
    std::error_code ignored;
    std::filesystem::remove_all(*session_download_directory_, ignored);
    session_download_directory_.reset();
}

void KyvraAutomation::forget_credentials() {
    wipe(inputs_.username);
    wipe(inputs_.password);
}

} // namespace korvel::helper
