#pragma once

#include <filesystem>
#include <string>

namespace korvel::helper {

// Checks a PDF chosen for certification and answers its absolute path with every link resolved.
// The text may be pasted with surrounding spaces or double quotes and may start with "~".
// Throws AutomationError with the first failed check.
std::filesystem::path validate_pdf(const std::string& path_text);

} // namespace korvel::helper
