// One whole Basic certification run in headless Chromium against the fake services in this
// process, with no delays of their own: wall time of the run, WebDriver requests per page step
// (the commands sent between one status line and the next), and the CPU time of the run's thread
// while it waits for the one-time code.
//
//   bench_certify [SECONDS THE PERSON TAKES FOR THE SMS CODE = 0]
//
// Needs /usr/bin/chromium and /usr/bin/chromedriver. Uses a temporary home folder of its own.

#include "fake_services/fake_services.h"
#include "helper/helper_errors.h"
#include "helper/helper_settings.h"
#include "helper/kyvra_automation.h"
#include "helper/webdriver/http_transport.h"
#include "helper/webdriver/session.h"

#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double thread_cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

struct Mark {
    double at_seconds;
    std::uint64_t commands;
    double thread_cpu;
    std::string line;
};

} // namespace

int main(int argc, char** argv) {
    using namespace korvel;
    const int sms_seconds = argc > 1 ? std::atoi(argv[1]) : 0;

    QTemporaryDir home;
    ::setenv("HOME", home.path().toUtf8().constData(), 1);
    ::setenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8().constData(), 1);
    ::unsetenv("APPDATA");

    fake::FakeConfig config;
    config.user_confirms_sms_after_ms = sms_seconds * 1000;
    fake::FakeServices services(config);
    services.write_services_json(helper::services_path());
    const std::filesystem::path pdf = std::filesystem::path(home.path().toStdString()) / "declaration.pdf";
    std::ofstream(pdf, std::ios::binary) << fake::make_pdf("Benchmark declaration");

    std::vector<Mark> marks;
    const auto start = Clock::now();
    helper::AutomationInputs inputs;
    inputs.pdf_path = pdf;
    inputs.username = "bench-user";
    inputs.password = "bench-password";
    inputs.browser_name = "Chrome";
    inputs.headless = true;
    // Called on the run's own thread, so the thread CPU clock here is the run's.
    inputs.status = [&](const std::string& line) {
        marks.push_back({std::chrono::duration<double>(Clock::now() - start).count(), webdriver::commands_sent(),
                         thread_cpu_seconds(), line});
    };
    helper::KyvraAutomation run(std::move(inputs));
    int status = 0;
    try {
        const helper::AutomationResult result = run.run();
        marks.push_back({std::chrono::duration<double>(Clock::now() - start).count(), webdriver::commands_sent(),
                         thread_cpu_seconds(), "(" + result.message + ")"});
    } catch (const std::exception& error) {
        std::fprintf(stderr, "run failed: %s\n", error.what());
        status = 1;
    }
    if (auto session = run.driver()) {
        session->quit();
    }

    std::printf("%8s %8s %9s  %s\n", "at s", "requests", "cpu ms", "step (from its status line)");
    for (std::size_t i = 0; i + 1 < marks.size(); ++i) {
        std::printf("%8.2f %8llu %9.1f  %s\n", marks[i].at_seconds,
                    static_cast<unsigned long long>(marks[i + 1].commands - marks[i].commands),
                    (marks[i + 1].thread_cpu - marks[i].thread_cpu) * 1000.0, marks[i].line.c_str());
    }
    if (!marks.empty()) {
        std::printf("whole run: %.2f s wall, %llu WebDriver requests, %.0f ms CPU on the run's thread\n",
                    marks.back().at_seconds, static_cast<unsigned long long>(marks.back().commands),
                    marks.back().thread_cpu * 1000.0);
    }
    // The wait for the one-time code: from the status that announces it to the next one.
    for (std::size_t i = 0; i + 1 < marks.size(); ++i) {
        if (marks[i].line.rfind("Αναμονή ολοκλήρωσης του SMS", 0) == 0) {
            const double wall = marks[i + 1].at_seconds - marks[i].at_seconds;
            const double cpu = marks[i + 1].thread_cpu - marks[i].thread_cpu;
            std::printf("SMS wait: %.2f s wall, %.1f ms CPU on the run's thread (%.3f%% of the wait; target < 1%%), "
                        "%llu requests\n",
                        wall, cpu * 1000.0, wall > 0 ? 100.0 * cpu / wall : 0.0,
                        static_cast<unsigned long long>(marks[i + 1].commands - marks[i].commands));
        }
    }
    return status;
}
