#pragma once

// The stored browser choice: browser_preferences.json, {"version": 1, "browsers": {PRODUCT_ID: name}},
// shared with other products whose members are kept when it is rewritten.

#include "core/records.h"

#include <optional>
#include <string>
#include <string_view>

namespace korvel::helper {

// One of SUPPORTED_BROWSERS; aliases of Edge are mapped, anything else gives DEFAULT_BROWSER.
std::string normalize_browser_name(std::string_view value);
std::string normalize_browser_name(const Json& value);

// The stored browser for `product_id`, or nothing when none is stored (or the file cannot be
// used). Never fails.
std::optional<std::string> load_stored_browser(std::string_view product_id);

// The stored browser for `product_id`, or DEFAULT_BROWSER. Never fails.
std::string load_default_browser(std::string_view product_id);

// Stores the normalised name under `product_id`. A failure to write passes up as std::system_error.
void save_default_browser(std::string_view product_id, std::string_view browser_name);

} // namespace korvel::helper
