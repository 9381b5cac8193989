#pragma once

// Shared state of the three fake servers.

#include "fake_services/fake_services.h"

#include <httplib.h>
#include <mutex>
#include <string>
#include <thread>

namespace korvel::fake {

struct FakeServices::Impl {
    mutable std::mutex mutex;
    FakeConfig config;
    FakeReceived received;
    bool cookie_acknowledged = false;
    bool taxis_signed_in = false;
    bool portal_signed_in = false;

    httplib::Server certification;
    httplib::Server taxisnet;
    httplib::Server portal;
    int certification_port = 0;
    int taxisnet_port = 0;
    int portal_port = 0;
    std::vector<std::thread> threads;
    // Threads that stop a server which goes silent (FakeConfig::goes_silent_after).
    std::vector<std::thread> silencers;

    std::string certification_origin() const { return "http://127.0.0.1:" + std::to_string(certification_port); }
    std::string taxisnet_origin() const { return "http://127.0.0.1:" + std::to_string(taxisnet_port); }
    std::string portal_origin() const { return "http://127.0.0.1:" + std::to_string(portal_port); }

    void install_certification();
    void install_taxisnet();
    void install_portal();
    void install_failures(httplib::Server& server);
    // What reset() does; the caller holds `mutex`.
    void forget_everything();
};

// An HTML page in UTF-8 with the services' shared look.
std::string html_page(const std::string& title, const std::string& body, const std::string& script = {});
// Text made safe for HTML.
std::string escape_html(const std::string& text);
void send_html(httplib::Response& response, const std::string& html);

} // namespace korvel::fake
