/*
 * Answers each question with a direct system call, in one branch for Windows and one for Linux,
 * and keeps no state between calls. Wide Windows texts become UTF-8 through one shared helper. A
 * failed query gives an empty text, false or the epoch instead of an exception, so callers must
 * test for those values.
 */
#include "storage/this_computer.h"

#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <pwd.h>
#include <sys/sysinfo.h>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace korvel {
namespace {

#ifdef _WIN32
std::string utf8_of(const wchar_t* text, int length) {
    if (length <= 0) {
        return {};
    }
    // The first call only measures the bytes needed: five Greek letters take 10. With an explicit
    // length, no closing zero is counted or written.
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0) {
        ::WideCharToMultiByte(CP_UTF8, 0, text, length, result.data(), size, nullptr, nullptr);
    }
    return result;
}
#endif

} // namespace

std::string current_user_name() {
#ifdef _WIN32
    wchar_t name[257] = {};
    DWORD length = 257;
    if (::GetUserNameW(name, &length) && length > 1) {
        return utf8_of(name, static_cast<int>(length - 1)); // the length counts the closing zero
    }
    const wchar_t* variable = ::_wgetenv(L"USERNAME");
    return variable != nullptr ? utf8_of(variable, static_cast<int>(::wcslen(variable))) : std::string();
#else
    if (const passwd* account = ::getpwuid(::geteuid()); account != nullptr && account->pw_name != nullptr) {
        return account->pw_name;
    }
    const char* variable = std::getenv("USER");
    return variable != nullptr ? variable : "";
#endif
}

std::string computer_name() {
#ifdef _WIN32
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    // Unlike GetUserNameW, the length handed back here leaves out the closing zero, so nothing is
    // subtracted.
    DWORD length = MAX_COMPUTERNAME_LENGTH + 1;
    return ::GetComputerNameW(name, &length) ? utf8_of(name, static_cast<int>(length)) : std::string();
#else
    char name[256] = {};
    // The size passed leaves out the last byte, which stays zero and ends the text even if a long
    // name is cut.
    if (::gethostname(name, sizeof name - 1) != 0) {
        return {};
    }
    return name;
#endif
}

std::int64_t current_process_id() {
#ifdef _WIN32
    return static_cast<std::int64_t>(::GetCurrentProcessId());
#else
    return static_cast<std::int64_t>(::getpid());
#endif
}

bool process_running(std::int64_t pid) {
    // Must come before kill, which takes zero and negative ids as process groups.
    if (pid <= 0) {
        return false;
    }
#ifdef _WIN32
    HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr) {
        return ::GetLastError() == ERROR_ACCESS_DENIED;
    }
    DWORD code = 0;
    // A process that has ended can still be opened while another handle to it exists, so the exit
    // code decides.
    const bool running = ::GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    ::CloseHandle(process);
    return running;
#else
    // A larger id would be cut to 32 bits and name another process: 4294967297 would become 1.
    if (pid > static_cast<std::int64_t>(INT32_MAX)) {
        return false;
    }
    // Signal 0 delivers nothing and only checks that the process exists and may be signalled;
    // EPERM means it exists.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
#endif
}

std::chrono::system_clock::time_point boot_time() {
    using namespace std::chrono;
#ifdef _WIN32
    const auto up = milliseconds(::GetTickCount64());
#else
    struct sysinfo info {};
    if (::sysinfo(&info) != 0) {
        return {};
    }
    const auto up = seconds(info.uptime);
#endif
    return time_point_cast<system_clock::duration>(system_clock::now() - up);
}

} // namespace korvel
