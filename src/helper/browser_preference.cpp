/*
 * Keeps one browser name per product in a JSON file. Loading and saving both go through
 * read_preferences, which reduces every failed read to null, and through normalize_browser_name,
 * so names are mapped on the way in and on the way out. Saving reads the document again, merges
 * one entry and replaces the whole file.
 */
#include "helper/browser_preference.h"

#include "core/json_file.h"
#include "helper/atomic_file.h"
#include "helper/helper_settings.h"

#include <algorithm>

namespace korvel::helper {

namespace {

std::string_view trim(std::string_view text) {
    constexpr std::string_view spaces = " \t\n\r\f\v";
    const auto first = text.find_first_not_of(spaces);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(spaces) - first + 1);
}

// The file's JSON, or nothing when it is missing, unreadable, too large or does not parse.
Json read_preferences() {
    const FileBytes file = read_bounded_file(browser_preferences_path());
    if (file.problem != JsonFileRead::NONE) {
        return nullptr;
    }
    JsonFileRead parsed = parse_json_text(file.bytes);
    return parsed.problem == JsonFileRead::NONE ? std::move(parsed.value) : Json(nullptr);
}

} // namespace

std::string normalize_browser_name(std::string_view value) {
    std::string_view name = trim(value);
    // The match is exact after trimming: " Edge " becomes "Microsoft Edge", while "edge" is not
    // mapped here.
    if (name == "Edge" || name == "MicrosoftEdge" || name == "msedge") {
        name = "Microsoft Edge";
    }
    if (std::find(SUPPORTED_BROWSERS.begin(), SUPPORTED_BROWSERS.end(), name) != SUPPORTED_BROWSERS.end()) {
        return std::string(name);
    }
    return std::string(DEFAULT_BROWSER);
}

std::string normalize_browser_name(const Json& value) {
    return value.is_string() ? normalize_browser_name(std::string_view(value.get_ref<const std::string&>()))
                             : std::string(DEFAULT_BROWSER);
}

std::optional<std::string> load_stored_browser(std::string_view product_id) {
    const Json document = read_preferences();
    if (!document.is_object()) {
        return std::nullopt;
    }
    const auto browsers = document.find("browsers");
    if (browsers == document.end() || !browsers->is_object()) {
        return std::nullopt;
    }
    const auto entry = browsers->find(std::string(product_id));
    if (entry == browsers->end()) {
        return std::nullopt;
    }
    // An entry of the wrong type still counts as stored: a number gives DEFAULT_BROWSER, not
    // nothing.
    return normalize_browser_name(*entry);
}

std::string load_default_browser(std::string_view product_id) {
    return load_stored_browser(product_id).value_or(std::string(DEFAULT_BROWSER));
}

void save_default_browser(std::string_view product_id, std::string_view browser_name) {
    const std::string name = normalize_browser_name(browser_name);
    Json document = {{"version", 1}, {"browsers", Json::object()}};
    if (Json existing = read_preferences(); existing.is_object()) {
        // Existing members replace the defaults, which keeps keys this code does not know. After a
        // failed read the defaults stand alone.
        for (auto& [key, value] : existing.items()) {
            document[key] = std::move(value);
        }
    }
    // The merge may have brought in a "browsers" of another type; indexing an array by product
    // name would throw.
    if (!document["browsers"].is_object()) {
        document["browsers"] = Json::object();
    }
    document["browsers"][std::string(product_id)] = name;
    // Set again because the merge may have copied another version over it.
    document["version"] = 1;
    // Invalid UTF-8 is written as the replacement character; the strict handler would throw.
    const std::string text = document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
    write_file_atomically(browser_preferences_path(),
                          std::span(reinterpret_cast<const unsigned char*>(text.data()), text.size()));
}

} // namespace korvel::helper
