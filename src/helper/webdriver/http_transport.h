#pragma once

// JSON over HTTP to a local WebDriver server, one connection kept open per session. The HTTP
// library itself is loaded with the first transport.

#include "core/records.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace korvel::webdriver {

// WebDriver commands sent so far by this process over every transport; benchmarks read it to count
// the requests a page step costs.
std::uint64_t commands_sent();

class HttpTransport {
public:
    explicit HttpTransport(std::string base_url);
    ~HttpTransport();
    HttpTransport(const HttpTransport&) = delete;
    HttpTransport& operator=(const HttpTransport&) = delete;

    // Sends a command and answers the "value" member of the reply. A W3C error reply throws its
    // error type; a transport failure throws WebDriverError with an empty code.
    Json command(const std::string& method, const std::string& path, const Json& body = nullptr);

    // The whole reply of a GET, without error mapping (the driver's /status).
    Json get_raw(const std::string& path, std::chrono::milliseconds timeout);

    const std::string& base_url() const { return base_url_; }

private:
    struct Reply {
        long status = 0;
        std::string body;
    };
    Reply perform(const std::string& method, const std::string& path, const std::string* body,
                  std::chrono::milliseconds timeout);

    std::string base_url_;
    void* connection_ = nullptr;
};

} // namespace korvel::webdriver
