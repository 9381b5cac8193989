#pragma once

#include <stdexcept>
#include <string>

namespace korvel {

// A declaration that could not be written. The message is meant for the user and shown
// unchanged: Greek for our own refusals, the system's own text for file errors.
class PdfExportError : public std::runtime_error {
public:
    explicit PdfExportError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace korvel
