// Runs the fake government services for manual tries of the helper:
//   korvel-fake-services [services.json to write]
// prints the three origins and serves until interrupted. Switches: POST JSON to
// <certification>/__control/config; what was received: GET <certification>/__control/received.

#include "fake_services/fake_services.h"

#include <csignal>
#include <iostream>

namespace {
korvel::fake::FakeServices* running = nullptr;
}

int main(int argc, char** argv) {
    korvel::fake::FakeServices services;
    running = &services;
    std::signal(SIGINT, [](int) { running->stop(); });
    std::signal(SIGTERM, [](int) { running->stop(); });
    if (argc > 1) {
        services.write_services_json(argv[1]);
    }
    std::cout << services.services_json().dump(2) << std::endl;
    services.wait();
    return 0;
}
