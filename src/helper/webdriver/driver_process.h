#pragma once

// A WebDriver server (chromedriver, msedgedriver, geckodriver) started for one session on a free
// loopback port. The driver and every process it starts are ended when this object goes away, so a
// run never leaves a driver or browser behind.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

namespace korvel::webdriver {

enum class BrowserKind { Firefox, Chrome, Edge };

// "chromedriver", "msedgedriver" or "geckodriver" (with ".exe" on Windows).
std::string driver_executable_name(BrowserKind kind);

// The driver found on PATH, or an empty path.
std::filesystem::path find_on_path(const std::string& name);
// The same in the folders of `path_list` (PATH's form: folders joined by ':' or, on Windows, ';').
std::filesystem::path find_on_path(const std::string& name, std::string_view path_list);

class DriverProcess {
public:
    // Starts the driver and waits until its /status reports ready. Throws WebDriverError.
    static std::unique_ptr<DriverProcess> start(const std::filesystem::path& executable, BrowserKind kind,
                                                std::chrono::milliseconds timeout);
    ~DriverProcess();
    DriverProcess(const DriverProcess&) = delete;
    DriverProcess& operator=(const DriverProcess&) = delete;

    // "http://127.0.0.1:PORT".
    const std::string& base_url() const { return base_url_; }
    long long pid() const { return pid_; }
    bool running() const;
    // Ends the driver and the processes of its group; waits for them. Safe to call twice.
    void stop();

private:
    DriverProcess() = default;
    static std::unique_ptr<DriverProcess> start_once(const std::filesystem::path& executable, BrowserKind kind,
                                                     std::chrono::milliseconds timeout);

    std::string base_url_;
    long long pid_ = -1;
#ifdef _WIN32
    void* process_ = nullptr;
    void* job_ = nullptr;
#else
    int output_fd_ = -1;
    std::atomic<bool> draining_{false};
    std::thread drain_;
    // The driver's own temporary folder (its TMPDIR): the browser profile and socket folders that
    // the driver and browser make go in it, and it goes with them when the driver is stopped.
    std::filesystem::path temp_folder_;
#endif
};

} // namespace korvel::webdriver
