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

#include <filesystem>
#include <map>
#include <string>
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

// Reads services.json from the helper's folder. AutomationError naming the file when it is
// missing or invalid, so that no run starts without knowing where the services are.
ServiceSettings load_service_settings();
ServiceSettings load_service_settings(const std::filesystem::path& path);

// The origin "scheme://host[:port]" of an address (default ports left out, host in lower case),
// or empty text when it is not an absolute http(s) address.
std::string url_origin(const std::string& url);

} // namespace korvel::helper
