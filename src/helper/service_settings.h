#pragma once

// Where the government services live. Their host names are settings, kept in services.json in the
// helper's folder beside credentials.dat:
//
//   {"certification_service": "https://HOST[:PORT]",
//    "taxisnet_sign_in": ["https://HOST[:PORT]", …],
//    "driving_school_portal": "https://HOST[:PORT]"}
//
// The fixed paths are appended to these origins. `taxisnet_sign_in` lists the only origins on which
// the helper ever types the TAXISnet credentials. Plain http is accepted only on the loopback
// interface, where the test services run.

#include "core/records.h"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::helper {

struct ServiceSettings {
    std::string certification_service; // origin, no trailing slash
    std::vector<std::string> taxisnet_sign_in;
    std::string driving_school_portal;
    // Optional: a WebDriver executable per browser name, where it is not on PATH.
    std::map<std::string, std::string> drivers;

    std::string start_url() const;
    std::string driving_school_login_url() const;
    std::string driving_school_candidates_url() const;

    // Whether `url` has exactly the scheme, host and port of one of `taxisnet_sign_in`.
    bool is_taxisnet_sign_in_origin(const std::string& url) const;
};

// How a validation reason names a member: "«certification_service»" in messages about the file;
// the settings dialog names its fields instead.
using ServiceKeyNamer = std::function<std::string(std::string_view key)>;
std::string quoted_service_key(std::string_view key);

// Checks a services document as services.json must be: the settings, or nothing with `reason` (in
// Greek) set.
std::optional<ServiceSettings> parse_service_settings(const Json& document, std::string& reason,
                                                      const ServiceKeyNamer& name_of = quoted_service_key);

// Reads services.json from the helper's folder. AutomationError naming the file when it is
// missing or invalid, so that no run starts without knowing where the services are.
ServiceSettings load_service_settings();
ServiceSettings load_service_settings(const std::filesystem::path& path);

// The file's JSON object as it stands, for editing; an empty object when it is missing or unusable.
Json read_service_settings_document(const std::filesystem::path& path);

// Checks the three addresses with the rules above and writes them to `path` atomically, keeping the
// file's other members. AutomationError with the reason (named through `name_of`) when they are
// refused, and then nothing is written; std::system_error when the file cannot be written.
ServiceSettings save_service_settings(const std::filesystem::path& path, const std::string& certification_service,
                                      const std::vector<std::string>& taxisnet_sign_in,
                                      const std::string& driving_school_portal,
                                      const ServiceKeyNamer& name_of = quoted_service_key);

// The origin "scheme://host[:port]" of an address (default ports left out, host in lower case),
// or empty text when it is not an absolute http(s) address.
std::string url_origin(const std::string& url);

} // namespace korvel::helper
