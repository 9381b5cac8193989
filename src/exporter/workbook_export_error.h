#pragma once

#include <stdexcept>
#include <string>

namespace korvel {

// A workbook that could not be written. The message is meant for the user and shown unchanged
// after "Αποτυχία εξαγωγής: ": Greek for our own refusals, with the system's own text where the
// system refused.
class WorkbookExportError : public std::runtime_error {
public:
    explicit WorkbookExportError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace korvel
