#pragma once

// The card reader's text stage as it was written over Qt, for comparison in the tests.

#include "dee/dee_reader.h"

#include <string>

namespace korvel::qt_reference {

DeeData parse_dee_text(const std::string& text, const std::string& source_pdf = {});
std::string infer_training_type(const std::string& requested_category, const std::string& held_categories);

} // namespace korvel::qt_reference
