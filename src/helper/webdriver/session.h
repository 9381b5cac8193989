#pragma once

// A synchronous W3C WebDriver session over our own driver process: the handful of commands the
// helper's page automation needs, and the Chromium DevTools pass-through of chromedriver and
// msedgedriver.

#include "core/records.h"
#include "helper/webdriver/driver_process.h"
#include "helper/webdriver/element.h"
#include "helper/webdriver/http_transport.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace korvel::webdriver {

struct SessionOptions {
    BrowserKind browser = BrowserKind::Chrome;
    std::vector<std::string> arguments;   // browser command-line arguments
    Json preferences = Json::object();    // Chromium "prefs" or Firefox "prefs"
    std::string page_load_strategy;       // "normal", "eager", "none"; empty: the driver's default
    std::filesystem::path browser_binary; // empty: the driver finds the browser
    std::filesystem::path driver;         // empty: found on PATH
    Json extra_capabilities = Json::object();
    std::chrono::milliseconds start_timeout{std::chrono::seconds(60)};
};

class Session {
public:
    // Starts the driver and a new browser session. Throws WebDriverError; nothing is left running
    // when it fails.
    static std::shared_ptr<Session> start(const SessionOptions& options);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Closes the browser and ends the driver. Safe to call more than once.
    void quit();
    bool active() const;

    const std::string& id() const { return id_; }
    // The browser name the session reports ("chrome", "msedge", "firefox").
    const std::string& browser_name() const { return browser_name_; }
    long long driver_pid() const;
    // The driver's address ("http://127.0.0.1:PORT"), empty once the session has ended: another
    // client of the same driver (a test acting as the user at the browser) talks to it there.
    std::string driver_url() const;

    void set_page_load_timeout(std::chrono::milliseconds timeout);
    void set_script_timeout(std::chrono::milliseconds timeout);
    std::chrono::milliseconds script_timeout();

    void navigate(const std::string& url);
    std::string current_url();
    std::string title();
    std::string page_source();

    std::vector<Element> find_elements(By by, const std::string& selector);
    Element find_element(By by, const std::string& selector);

    // Runs a script in the page; `arguments` is a JSON array (element references allowed).
    Json execute_script(const std::string& script, const Json& arguments = Json::array());
    // Runs a script whose last argument is the callback it calls with its result.
    Json execute_async_script(const std::string& script, const Json& arguments = Json::array());

    // A Chromium DevTools command through the driver; WebDriverError for other browsers.
    Json execute_cdp(const std::string& command, const Json& parameters = Json::object());

    // Element references inside a script's result.
    Element element_from(const Json& reference);
    std::vector<Element> elements_from(const Json& references);

    // A command on this session's path ("/element/…"). Used by Element.
    Json command(const std::string& method, const std::string& path, const Json& body = nullptr);

private:
    Session() = default;

    std::unique_ptr<DriverProcess> driver_;
    std::unique_ptr<HttpTransport> transport_;
    std::string id_;
    std::string browser_name_;
    BrowserKind kind_ = BrowserKind::Chrome;
    mutable std::mutex quit_mutex_;
};

// The W3C locator strategy and value for a locator; ids become an exact CSS attribute match.
Json locator(By by, const std::string& selector);

} // namespace korvel::webdriver
