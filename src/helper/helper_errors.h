#pragma once

// The helper's two error types. Their messages are Greek, written for the user and shown unchanged.

#include <stdexcept>

namespace korvel::helper {

class AutomationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CredentialStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace korvel::helper
