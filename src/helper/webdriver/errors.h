#pragma once

// WebDriver failures, one type per W3C error that the automation tells apart; every other W3C
// error is a plain WebDriverError carrying its code.

#include <stdexcept>
#include <string>

namespace korvel::webdriver {

class WebDriverError : public std::runtime_error {
public:
    WebDriverError(std::string code, const std::string& message)
        : std::runtime_error(code.empty() ? message : code + ": " + message), code_(std::move(code)) {}
    // The W3C error code ("no such element", …); empty for failures of the transport or driver.
    const std::string& code() const { return code_; }

private:
    std::string code_;
};

// The element has left the page.
class StaleElementError : public WebDriverError {
public:
    using WebDriverError::WebDriverError;
};

// Another element would receive the click (a notice covering the target).
class ClickInterceptedError : public WebDriverError {
public:
    using WebDriverError::WebDriverError;
};

// The element cannot be clicked or typed into (hidden, zero-sized, disabled).
class NotInteractableError : public WebDriverError {
public:
    using WebDriverError::WebDriverError;
};

// A page load, script or wait ran out of time.
class TimeoutError : public WebDriverError {
public:
    using WebDriverError::WebDriverError;
};

class NoSuchElementError : public WebDriverError {
public:
    using WebDriverError::WebDriverError;
};

// Throws the type that matches a W3C error code.
[[noreturn]] void throw_webdriver_error(const std::string& code, const std::string& message);

} // namespace korvel::webdriver
