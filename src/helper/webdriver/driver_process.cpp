#include "helper/webdriver/driver_process.h"

#include "helper/webdriver/errors.h"
#include "helper/webdriver/http_transport.h"
#include "helper/webdriver/loopback_port.h"
#include "helper/webdriver/owned_folders.h"

#include <cstdlib>
#include <regex>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
// winsock2.h comes first, or windows.h brings the old winsock.h that clashes with it.
// clang-format off
#include <winsock2.h>
#include <windows.h>
// clang-format on
#else
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace korvel::webdriver {

namespace {

using Clock = std::chrono::steady_clock;

#ifndef _WIN32
bool uses_port_zero(BrowserKind kind) {
    // chromedriver and msedgedriver pick a free port themselves and print it.
    return kind != BrowserKind::Firefox;
}
#endif

#ifndef _WIN32
constexpr const char* TEMP_FOLDER_PREFIX = "korvel-webdriver-";

std::filesystem::path private_temp_folder() {
    std::error_code error;
    std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) {
        base = "/tmp";
    }
    // What a killed run left here (its driver and browser went with it) goes before a new one comes.
    remove_abandoned_folders(base, TEMP_FOLDER_PREFIX);
    std::string pattern = (base / (std::string(TEMP_FOLDER_PREFIX) + "XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw WebDriverError({}, "no temporary folder for the WebDriver: " + std::generic_category().message(errno));
    }
    mark_folder_owner(pattern);
    return pattern;
}

// The read end of a pipe whose write end this process holds, unused, for its whole life: the
// kernel closes it when the process ends, however it ends (a SIGKILL, a crash), and a reader then
// sees the end of the pipe. Both ends are close-on-exec, so no program started by this process
// keeps the write end open.
int lifeline() {
    static const int read_end = [] {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            return -1;
        }
        return fds[0];
    }();
    return read_end;
}

constexpr int LIFELINE_FD = 3;

// The forked child: it leads the process group of the driver and everything the driver starts,
// starts the driver and watches two things, the driver and the process that started it. When
// either ends, it ends the whole group, itself included, so that no driver or browser outlives the
// program that drove it. A parent-death signal would not do: it follows the thread that forked,
// and the run's worker thread ends while the browser it opened stays on screen for the user.
// Only async-signal-safe calls here: the parent has other threads.
[[noreturn]] void supervise_driver(char* const* argv, char* const* envp, bool watched) {
    const pid_t driver = ::fork();
    if (driver == 0) {
        ::close(LIFELINE_FD);
        ::execve(argv[0], argv, envp);
        ::_exit(127);
    }
    if (driver < 0) {
        ::_exit(127);
    }
    while (true) {
        int status = 0;
        if (::waitpid(driver, &status, WNOHANG) == driver) {
            ::kill(0, SIGKILL);
        }
        pollfd parent{watched ? LIFELINE_FD : -1, POLLIN, 0};
        if (::poll(&parent, 1, 200) > 0 && (parent.revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            ::kill(0, SIGKILL);
        }
    }
}

// The process's environment with TMPDIR pointing at `folder`.
std::vector<std::string> environment_with_tmpdir(const std::filesystem::path& folder) {
    std::vector<std::string> environment;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        if (std::string_view(*entry).rfind("TMPDIR=", 0) != 0) {
            environment.emplace_back(*entry);
        }
    }
    environment.push_back("TMPDIR=" + folder.string());
    return environment;
}

// A browser process that is still going down can write into the folder while it is removed; a
// few more tries catch what it left.
void remove_temp_folder(const std::filesystem::path& folder) {
    for (int attempt = 0; attempt < 10; ++attempt) {
        std::error_code error;
        std::filesystem::remove_all(folder, error);
        if (!std::filesystem::exists(folder, error)) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}
#endif

bool wait_ready(const std::string& base_url, Clock::time_point deadline, const DriverProcess& process) {
    HttpTransport transport(base_url);
    while (Clock::now() < deadline) {
        if (!process.running()) {
            return false;
        }
        try {
            const Json status = transport.get_raw("/status", std::chrono::milliseconds(2000));
            if (status.is_object() && status.contains("value") && status["value"].value("ready", false)) {
                return true;
            }
        } catch (const WebDriverError&) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

} // namespace

std::string driver_executable_name(BrowserKind kind) {
    std::string name = kind == BrowserKind::Firefox ? "geckodriver"
                       : kind == BrowserKind::Edge  ? "msedgedriver"
                                                    : "chromedriver";
#ifdef _WIN32
    name += ".exe";
#endif
    return name;
}

namespace {

template <typename Char>
std::filesystem::path find_in_folders(const std::string& name, std::basic_string_view<Char> rest, Char separator) {
    while (true) {
        const auto end = rest.find(separator);
        const std::basic_string_view<Char> folder = rest.substr(0, end);
        if (!folder.empty()) {
            const auto candidate = std::filesystem::path(std::basic_string<Char>(folder)) / name;
            std::error_code ec;
#ifdef _WIN32
            if (std::filesystem::is_regular_file(candidate, ec)) {
#else
            if (std::filesystem::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0) {
#endif
                return candidate;
            }
        }
        if (end == std::basic_string_view<Char>::npos) {
            return {};
        }
        rest.remove_prefix(end + 1);
    }
}

} // namespace

std::filesystem::path find_on_path(const std::string& name) {
#ifdef _WIN32
    // PATH in UTF-16, as Windows keeps it: a folder under a Greek-named profile does not survive
    // the ANSI code page of getenv().
    const wchar_t* path = ::_wgetenv(L"PATH");
    if (path == nullptr) {
        return {};
    }
    return find_in_folders<wchar_t>(name, path, L';');
#else
    const char* path = std::getenv("PATH");
    if (path == nullptr) {
        return {};
    }
    return find_on_path(name, path);
#endif
}

std::filesystem::path find_on_path(const std::string& name, std::string_view path_list) {
#ifdef _WIN32
    constexpr char separator = ';';
#else
    constexpr char separator = ':';
#endif
    return find_in_folders<char>(name, path_list, separator);
}

#ifdef _WIN32

std::unique_ptr<DriverProcess> DriverProcess::start_once(const std::filesystem::path& executable, BrowserKind kind,
                                                         std::chrono::milliseconds timeout) {
    // Windows: the driver runs in a job object that kills everything in it when the job closes.
    const int port = free_loopback_port();
    (void)kind;

    std::unique_ptr<DriverProcess> process(new DriverProcess());
    process->job_ = CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(process->job_, JobObjectExtendedLimitInformation, &limits, sizeof(limits));
    std::wstring command = L"\"" + executable.wstring() + L"\" --port=" + std::to_wstring(port);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW | CREATE_SUSPENDED, nullptr,
                        nullptr, &startup, &info)) {
        throw WebDriverError({}, "the WebDriver could not be started");
    }
    AssignProcessToJobObject(process->job_, info.hProcess);
    ResumeThread(info.hThread);
    CloseHandle(info.hThread);
    process->process_ = info.hProcess;
    process->pid_ = info.dwProcessId;
    process->base_url_ = "http://127.0.0.1:" + std::to_string(port);
    if (!wait_ready(process->base_url_, Clock::now() + timeout, *process)) {
        throw WebDriverError({}, "the WebDriver did not become ready");
    }
    return process;
}

bool DriverProcess::running() const {
    return process_ != nullptr && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT;
}

void DriverProcess::stop() {
    if (job_ != nullptr) {
        TerminateJobObject(job_, 1);
        CloseHandle(job_);
        job_ = nullptr;
    }
    if (process_ != nullptr) {
        WaitForSingleObject(process_, 5000);
        CloseHandle(process_);
        process_ = nullptr;
    }
}

#else

std::unique_ptr<DriverProcess> DriverProcess::start_once(const std::filesystem::path& executable, BrowserKind kind,
                                                         std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    std::vector<std::string> arguments{executable.string()};
    int port = 0;
    if (uses_port_zero(kind)) {
        arguments.push_back("--port=0");
    } else {
        port = free_loopback_port();
        arguments.push_back("--host=127.0.0.1");
        arguments.push_back("--port=" + std::to_string(port));
    }
    std::vector<char*> argv;
    for (auto& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    // Chromium and geckodriver make their profile and socket folders under TMPDIR and leave them
    // behind whenever the browser does not end on its own; a folder of the driver's own keeps them
    // together, to be removed when the driver stops.
    std::filesystem::path temp_folder = private_temp_folder();
    std::vector<std::string> environment = environment_with_tmpdir(temp_folder);
    std::vector<char*> envp;
    for (auto& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);

    const int parent_lifeline = lifeline();
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
        remove_temp_folder(temp_folder);
        throw WebDriverError({}, "pipe() failed");
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(pipe_fds[0]);
        ::close(pipe_fds[1]);
        remove_temp_folder(temp_folder);
        throw WebDriverError({}, "fork() failed");
    }
    if (pid == 0) {
        // A process group of its own, so that the driver and the browsers it starts are ended
        // together (see supervise_driver).
        ::setpgid(0, 0);
        const int null_fd = ::open("/dev/null", O_RDONLY);
        ::dup2(null_fd, STDIN_FILENO);
        ::dup2(pipe_fds[1], STDOUT_FILENO);
        ::dup2(pipe_fds[1], STDERR_FILENO);
        const bool watched = parent_lifeline >= 0 && ::dup2(parent_lifeline, LIFELINE_FD) == LIFELINE_FD;
        ::syscall(SYS_close_range, watched ? LIFELINE_FD + 1U : 3U, ~0U, 0U);
        supervise_driver(argv.data(), envp.data(), watched);
    }
    ::setpgid(pid, pid); // also from here, so the group exists before anything signals it
    ::close(pipe_fds[1]);

    std::unique_ptr<DriverProcess> process(new DriverProcess());
    process->pid_ = pid;
    process->output_fd_ = pipe_fds[0];
    process->temp_folder_ = std::move(temp_folder);

    if (port == 0) {
        // chromedriver prints "… was started successfully on port 12345."
        static const std::regex port_line(R"(on port (\d+))");
        std::string output;
        while (port == 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) {
                throw WebDriverError({}, "the WebDriver did not report its port: " + output);
            }
            pollfd poll_fd{process->output_fd_, POLLIN, 0};
            if (::poll(&poll_fd, 1, static_cast<int>(std::min<long long>(left.count(), 200))) <= 0) {
                continue;
            }
            char buffer[512];
            const ssize_t got = ::read(process->output_fd_, buffer, sizeof(buffer));
            if (got <= 0) {
                throw WebDriverError({}, "the WebDriver ended at start: " + output);
            }
            output.append(buffer, static_cast<std::size_t>(got));
            // The first line names the requested port 0; the chosen one comes later.
            for (auto it = std::sregex_iterator(output.begin(), output.end(), port_line); it != std::sregex_iterator();
                 ++it) {
                if (const int found = std::stoi((*it)[1].str()); found > 0) {
                    port = found;
                }
            }
        }
    }
    // Keep reading the driver's output so that it never blocks on a full pipe.
    process->draining_ = true;
    process->drain_ = std::thread([fd = process->output_fd_, flag = &process->draining_] {
        char buffer[4096];
        while (flag->load()) {
            pollfd poll_fd{fd, POLLIN, 0};
            if (::poll(&poll_fd, 1, 100) > 0 && ::read(fd, buffer, sizeof(buffer)) <= 0) {
                break;
            }
        }
    });
    process->base_url_ = "http://127.0.0.1:" + std::to_string(port);
    if (!wait_ready(process->base_url_, deadline, *process)) {
        throw WebDriverError({}, "the WebDriver did not become ready at " + process->base_url_);
    }
    return process;
}

bool DriverProcess::running() const {
    if (pid_ <= 0) {
        return false;
    }
    return ::waitpid(static_cast<pid_t>(pid_), nullptr, WNOHANG) == 0;
}

void DriverProcess::stop() {
    if (pid_ > 0) {
        const auto pid = static_cast<pid_t>(pid_);
        ::kill(-pid, SIGTERM);
        bool reaped = false;
        const auto deadline = Clock::now() + std::chrono::seconds(3);
        while (Clock::now() < deadline) {
            const pid_t done = ::waitpid(pid, nullptr, WNOHANG);
            if (done == pid || (done < 0 && errno == ECHILD)) {
                reaped = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // Whatever of the group is still there (a browser that ignored the request) goes now.
        ::kill(-pid, SIGKILL);
        if (!reaped) {
            ::waitpid(pid, nullptr, 0);
        }
        pid_ = -1;
    }
    draining_ = false;
    if (drain_.joinable()) {
        drain_.join();
    }
    if (output_fd_ >= 0) {
        ::close(output_fd_);
        output_fd_ = -1;
    }
    if (!temp_folder_.empty()) {
        remove_temp_folder(temp_folder_);
        temp_folder_.clear();
    }
}

#endif

DriverProcess::~DriverProcess() {
    stop();
}

std::unique_ptr<DriverProcess> DriverProcess::start(const std::filesystem::path& executable, BrowserKind kind,
                                                    std::chrono::milliseconds timeout) {
    // A port chosen as free can be taken by another program before the driver binds it (and
    // chromedriver, choosing its own, binds IPv6 and IPv4 one after the other), so a driver that
    // ends at start for want of its port gets another try with a fresh one.
    constexpr int ATTEMPTS = 3;
    for (int attempt = 1;; ++attempt) {
        try {
            return start_once(executable, kind, timeout);
        } catch (const WebDriverError& error) {
            const std::string text = error.what();
            const bool port_taken = text.find("Address already in use") != std::string::npos ||
                                    text.find("port not available") != std::string::npos;
            if (!port_taken || attempt == ATTEMPTS) {
                throw;
            }
        }
    }
}

} // namespace korvel::webdriver
