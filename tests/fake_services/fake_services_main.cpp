// Runs the fake government services for manual tries of the helper:
//   korvel-fake-services [services.json to write]
// prints the three origins and serves until SIGINT or SIGTERM. Switches: POST JSON to
// <certification>/__control/config; what was received: GET <certification>/__control/received;
// a fresh start (nothing received, nobody signed in): POST <certification>/__control/reset.

#include "fake_services/fake_services.h"

#include <csignal>
#include <iostream>
#include <pthread.h>

int main(int argc, char** argv) {
    // The signals are taken by this thread alone, in sigwait below, never by a handler: stopping the
    // servers joins their threads, which a handler interrupting one of them could never do. The mask
    // is set before the servers start, so their threads inherit it.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    korvel::fake::FakeServices services;
    if (argc > 1) {
        services.write_services_json(argv[1]);
    }
    std::cout << services.services_json().dump(2) << std::endl;
    int received = 0;
    sigwait(&signals, &received);
    services.stop();
    return 0;
}
