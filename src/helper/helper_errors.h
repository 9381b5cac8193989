#pragma once

// The helper's error types. Their messages are Greek, written for the user and shown unchanged.

#include <stdexcept>
#include <string>
#include <utility>

namespace korvel::helper {

class AutomationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    // `summary`: the message's point, for a place of a few lines (the helper window's status line),
    // when the message itself is long (a service's own text, technical detail); the message keeps
    // everything.
    AutomationError(const std::string& message, std::string summary)
        : std::runtime_error(message), summary_(std::move(summary)) {}

    // The message's point; the message itself when it has none of its own.
    std::string summary() const { return summary_.empty() ? std::string(what()) : summary_; }

private:
    std::string summary_;
};

// A page of a government service did not load (the browser's own error page, or the service's
// server error): the message names the service and its address.
class ServiceUnreachable : public AutomationError {
public:
    using AutomationError::AutomationError;
};

// The user stopped the run; the message says so and what of the portal upload was sent.
class RunStopped : public AutomationError {
public:
    using AutomationError::AutomationError;
};

// The browser went away under the run (closed by the user, or its driver ended).
class BrowserClosed : public AutomationError {
public:
    using AutomationError::AutomationError;
};

class CredentialStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace korvel::helper
