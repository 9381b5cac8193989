/*
 * Drives one browser through a WebDriver driver process, speaking W3C WebDriver commands over
 * HTTP. Starting a session runs the driver, opens a transport to its address and posts the
 * capabilities; the session id in the reply then prefixes the path of each later command. Page
 * methods wrap a command and turn its JSON answer into strings, elements or raw JSON. Quitting
 * undoes the start in reverse: delete the browser session, drop the transport, stop the driver.
 */
#include "helper/webdriver/session.h"

#include "helper/webdriver/errors.h"

#include <algorithm>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace korvel::webdriver {

namespace {

// The key fixed by the W3C WebDriver standard: an element reference is a JSON object holding the
// element's id under this name.
constexpr const char* ELEMENT_KEY = "element-6066-11e4-a52e-4f735466cecf";

// Quotes text as a CSS string: a"b becomes "a\"b". A newline becomes the hex escape \a, whose
// trailing space ends it; without the space, a following letter such as b would be read as another
// hex digit.
std::string css_string(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (c == '\n') {
            quoted += "\\a ";
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

// Goes by the effective user id, so a process raised to root by setuid or sudo counts as well.
bool running_as_root() {
#ifdef _WIN32
    return false;
#else
    return ::geteuid() == 0;
#endif
}

// Builds the body of the new-session request. Everything goes under alwaysMatch, so a driver that
// cannot meet one of the capabilities refuses the session instead of falling back to another
// match.
Json capabilities_for(const SessionOptions& options) {
    Json always = Json::object();
    std::vector<std::string> arguments = options.arguments;
    switch (options.browser) {
    case BrowserKind::Chrome:
    case BrowserKind::Edge: {
        // Chromium refuses to start its sandbox as root.
        if (running_as_root() && std::find(arguments.begin(), arguments.end(), "--no-sandbox") == arguments.end()) {
            arguments.push_back("--no-sandbox");
        }
        Json browser_options = {{"args", arguments}};
        if (!options.preferences.empty()) {
            browser_options["prefs"] = options.preferences;
        }
        if (!options.browser_binary.empty()) {
            browser_options["binary"] = options.browser_binary.string();
        }
        const bool edge = options.browser == BrowserKind::Edge;
        always["browserName"] = edge ? "MicrosoftEdge" : "chrome";
        always[edge ? "ms:edgeOptions" : "goog:chromeOptions"] = std::move(browser_options);
        break;
    }
    case BrowserKind::Firefox: {
        Json browser_options = {{"args", arguments}};
        if (!options.preferences.empty()) {
            browser_options["prefs"] = options.preferences;
        }
        if (!options.browser_binary.empty()) {
            browser_options["binary"] = options.browser_binary.string();
        }
        always["browserName"] = "firefox";
        always["moz:firefoxOptions"] = std::move(browser_options);
        break;
    }
    }
    if (!options.page_load_strategy.empty()) {
        always["pageLoadStrategy"] = options.page_load_strategy;
    }
    // Applied last, so an extra capability wins over one set above. It replaces the whole value
    // and merges nothing: an extra "goog:chromeOptions" drops the arguments, preferences and
    // binary gathered here.
    for (const auto& [key, value] : options.extra_capabilities.items()) {
        always[key] = value;
    }
    return {{"capabilities", {{"alwaysMatch", always}}}};
}

} // namespace

Json locator(By by, const std::string& selector) {
    switch (by) {
    case By::XPath:
        return {{"using", "xpath"}, {"value", selector}};
    case By::Id:
        // An attribute match takes the id as a quoted string, so ids that are no CSS identifiers
        // work: 1.a gives [id="1.a"], whereas #1.a would be an invalid selector.
        return {{"using", "css selector"}, {"value", "[id=" + css_string(selector) + "]"}};
    case By::Css:
        break;
    }
    return {{"using", "css selector"}, {"value", selector}};
}

std::shared_ptr<Session> Session::start(const SessionOptions& options) {
    std::filesystem::path driver = options.driver;
    if (driver.empty()) {
        driver = find_on_path(driver_executable_name(options.browser));
        if (driver.empty()) {
            throw WebDriverError({}, driver_executable_name(options.browser) + " was not found on PATH");
        }
    }
    // Held by the shared pointer before the driver starts, so that a throw from any later step
    // runs the destructor, whose quit() stops a driver already running. The constructor is
    // private, which rules out std::make_shared.
    std::shared_ptr<Session> session(new Session());
    session->kind_ = options.browser;
    session->driver_ = DriverProcess::start(driver, options.browser, options.start_timeout);
    session->transport_ = std::make_unique<HttpTransport>(session->driver_->base_url());
    const Json reply = session->transport_->command("POST", "/session", capabilities_for(options));
    session->id_ = reply.value("sessionId", std::string());
    if (session->id_.empty()) {
        throw WebDriverError({}, "the WebDriver answered no session id");
    }
    // The name is optional in the reply; without it browser_name_ stays empty and the session
    // still counts as started.
    if (reply.contains("capabilities") && reply["capabilities"].is_object()) {
        session->browser_name_ = reply["capabilities"].value("browserName", std::string());
    }
    return session;
}

// A destructor that lets an exception out ends the program, so whatever quit() throws stops here.
Session::~Session() {
    try {
        quit();
    } catch (...) {
    }
}

void Session::quit() {
    std::lock_guard lock(quit_mutex_);
    // The id is empty when the start failed before the driver answered, or after an earlier
    // quit(); there is then no browser session to delete.
    if (transport_ && !id_.empty()) {
        try {
            transport_->command("DELETE", "/session/" + id_);
        } catch (const WebDriverError&) {
            // The browser may already be gone; the driver's process group is ended below anyway.
        }
    }
    // Clearing the id and the transport makes a second call do nothing and makes command() answer
    // "invalid session id" from here on.
    id_.clear();
    transport_.reset();
    if (driver_) {
        driver_->stop();
        driver_.reset();
    }
}

// Tells only whether the driver process still runs; a browser closed by hand while its driver
// lives on is not noticed.
bool Session::active() const {
    std::lock_guard lock(quit_mutex_);
    return transport_ != nullptr && driver_ && driver_->running();
}

long long Session::driver_pid() const {
    std::lock_guard lock(quit_mutex_);
    return driver_ ? driver_->pid() : -1;
}

std::string Session::driver_url() const {
    std::lock_guard lock(quit_mutex_);
    return driver_ ? driver_->base_url() : std::string();
}

// `path` is appended directly after the session id, so it must begin with a slash: "/url" becomes
// /session/ID/url.
Json Session::command(const std::string& method, const std::string& path, const Json& body) {
    if (!transport_) {
        throw WebDriverError("invalid session id", "the browser session has ended");
    }
    return transport_->command(method, "/session/" + id_ + path, body);
}

// Sends only the page-load entry; the driver keeps its other timeouts as they were.
void Session::set_page_load_timeout(std::chrono::milliseconds timeout) {
    command("POST", "/timeouts", {{"pageLoad", timeout.count()}});
}

void Session::set_script_timeout(std::chrono::milliseconds timeout) {
    command("POST", "/timeouts", {{"script", timeout.count()}});
}

std::chrono::milliseconds Session::script_timeout() {
    const Json timeouts = command("GET", "/timeouts");
    // 30000 ms, the standard's default script timeout, stands in when the answer has no "script"
    // entry.
    return std::chrono::milliseconds(timeouts.value("script", 30000LL));
}

void Session::navigate(const std::string& url) {
    command("POST", "/url", {{"url", url}});
}

std::string Session::current_url() {
    return command("GET", "/url").get<std::string>();
}

std::string Session::title() {
    return command("GET", "/title").get<std::string>();
}

std::string Session::page_source() {
    return command("GET", "/source").get<std::string>();
}

std::vector<Element> Session::find_elements(By by, const std::string& selector) {
    return elements_from(command("POST", "/elements", locator(by, selector)));
}

Element Session::find_element(By by, const std::string& selector) {
    return element_from(command("POST", "/element", locator(by, selector)));
}

Json Session::execute_script(const std::string& script, const Json& arguments) {
    return command("POST", "/execute/sync", {{"script", script}, {"args", arguments}});
}

Json Session::execute_async_script(const std::string& script, const Json& arguments) {
    return command("POST", "/execute/async", {{"script", script}, {"args", arguments}});
}

Json Session::execute_cdp(const std::string& cdp_command, const Json& parameters) {
    // Refused before anything is sent. The other two kinds differ only in the vendor prefix of the
    // path.
    if (kind_ == BrowserKind::Firefox) {
        throw WebDriverError("unknown command", "DevTools commands need Chrome or Microsoft Edge");
    }
    const std::string vendor = kind_ == BrowserKind::Edge ? "/ms/cdp/execute" : "/goog/cdp/execute";
    return command("POST", vendor, {{"cmd", cdp_command}, {"params", parameters}});
}

// The checks run in this order because the key may only be looked up in an object that contains
// it. A script result of null or a plain string therefore throws.
Element Session::element_from(const Json& reference) {
    if (!reference.is_object() || !reference.contains(ELEMENT_KEY) || !reference[ELEMENT_KEY].is_string()) {
        throw WebDriverError({}, "not an element reference");
    }
    return Element(*this, reference[ELEMENT_KEY].get<std::string>());
}

// A result that is no array gives an empty list, but one entry that is no element reference makes
// the whole call throw.
std::vector<Element> Session::elements_from(const Json& references) {
    std::vector<Element> elements;
    if (references.is_array()) {
        for (const auto& reference : references) {
            elements.push_back(element_from(reference));
        }
    }
    return elements;
}

} // namespace korvel::webdriver
