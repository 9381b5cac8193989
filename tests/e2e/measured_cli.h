#pragma once

// Runs the built korvel-cli in a child of its own and measures it: wall time and peak resident
// memory (from the child's own resource usage), with an optional limit on the size of any file
// it writes (a write past it fails with EFBIG, as on a full disk). A child still running after
// the time allowed is killed, so a command that would run unbounded fails its test instead of
// hanging the suite.

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace korvel::test {

struct MeasuredRun {
    int exit_code = -1; // -1 when killed or ended by a signal
    bool timed_out = false;
    double seconds = 0;
    long peak_kb = 0;
    std::string out;
    std::string err;
};

inline std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline MeasuredRun run_cli_measured(const std::vector<std::string>& args, const std::string& scratch_folder,
                                    int allowed_seconds = 20, rlim_t file_size_limit = RLIM_INFINITY) {
    const std::string out_path = scratch_folder + "/measured.stdout";
    const std::string err_path = scratch_folder + "/measured.stderr";
    std::vector<std::string> argv_text = {KORVEL_CLI};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : argv_text) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);

    const auto started = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, 1);
        ::dup2(err, 2);
        if (file_size_limit != RLIM_INFINITY) {
            std::signal(SIGXFSZ, SIG_IGN); // the write fails instead of ending the program
            const rlimit limit{file_size_limit, file_size_limit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    MeasuredRun run;
    int status = 0;
    rusage usage{};
    while (true) {
        const pid_t done = ::wait4(child, &status, WNOHANG, &usage);
        if (done == child) {
            break;
        }
        if (std::chrono::steady_clock::now() - started > std::chrono::seconds(allowed_seconds)) {
            ::kill(child, SIGKILL);
            ::wait4(child, &status, 0, &usage);
            run.timed_out = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    run.peak_kb = usage.ru_maxrss;
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = slurp(out_path);
    run.err = slurp(err_path);
    return run;
}

} // namespace korvel::test
