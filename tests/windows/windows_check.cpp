// The Windows code paths that can run here, under Wine: the data-protection round trip of the
// credential blob, the helper's folders under an account with a Greek name, and the loopback port
// the driver process is started on. Prints one line per failed check and ends with status 1 then.

#include "helper/credential_store.h"
#include "helper/helper_errors.h"
#include "helper/helper_settings.h"
#include "helper/webdriver/driver_process.h"
#include "helper/webdriver/errors.h"
#include "helper/webdriver/http_transport.h"
#include "helper/webdriver/loopback_port.h"
#include "platform/data_protection.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
// clang-format off
#include <winsock2.h>
#include <windows.h>
// clang-format on

namespace fs = std::filesystem;
using namespace korvel;

// The driver process's HTTP side needs libcurl, which is not built for mingw here; nothing below
// talks to a driver.
namespace korvel::webdriver {
HttpTransport::HttpTransport(std::string base_url) : base_url_(std::move(base_url)) {}
HttpTransport::~HttpTransport() = default;
Json HttpTransport::get_raw(const std::string&, std::chrono::milliseconds) {
    throw WebDriverError({}, "no HTTP in the Windows check");
}
} // namespace korvel::webdriver

namespace {

int failures = 0;

void report(bool ok, const char* what, const char* file, int line) {
    if (!ok) {
        ++failures;
        std::fprintf(stderr, "%s:%d: FAILED: %s\n", file, line, what);
    }
}

#define CHECK(condition) report(static_cast<bool>(condition), #condition, __FILE__, __LINE__)

std::string utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return {reinterpret_cast<const char*>(text.data()), text.size()};
}

void set_env(const wchar_t* name, const fs::path& value) {
    _wputenv_s(name, value.c_str());
}

void unset_env(const wchar_t* name) {
    _wputenv_s(name, L"");
}

std::vector<unsigned char> read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool contains(const std::vector<unsigned char>& bytes, const std::string& text) {
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

// Runs first, before anything in this process has started Winsock: the port must come from the
// driver process code alone.
void loopback_port_starts_winsock() {
    int port = 0;
    try {
        port = webdriver::free_loopback_port();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "free_loopback_port: %s\n", error.what());
    }
    CHECK(port > 0 && port < 65536);

    // The port is free: a listener can take it.
    SOCKET listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    CHECK(listener != INVALID_SOCKET);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<u_short>(port));
    CHECK(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0);
    CHECK(::listen(listener, 1) == 0);
    ::closesocket(listener);
}

void data_protection_round_trip() {
    const std::string secret = "{\"version\":1,\"username\":\"σχολή\",\"password\":\"Κωδικός-Ω9\"}";
    const std::span<const unsigned char> plain(reinterpret_cast<const unsigned char*>(secret.data()), secret.size());
    std::vector<unsigned char> blob;
    try {
        blob = platform::protect(plain, "KyvraPdfHelper Taxisnet credentials");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "protect: %s\n", error.what());
    }
    CHECK(!blob.empty());
    CHECK(!contains(blob, "Κωδικός-Ω9"));
    try {
        const platform::SecretBytes back = platform::unprotect(blob);
        CHECK(std::string(reinterpret_cast<const char*>(back.data()), back.size()) == secret);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "unprotect: %s\n", error.what());
        CHECK(false);
    }

    // A blob altered on disk is refused, not decoded into something else.
    if (blob.size() > 40) {
        std::vector<unsigned char> altered = blob;
        altered[altered.size() - 20] ^= 0x5A;
        bool refused = false;
        try {
            platform::unprotect(altered);
        } catch (const platform::DataProtectionError&) {
            refused = true;
        }
        CHECK(refused);
    }
}

void credentials_under_greek_account(const fs::path& root) {
    const fs::path profile = root / L"Users" / L"Γιάννης Παπαδόπουλος";
    const fs::path appdata = profile / L"AppData" / L"Roaming";
    set_env(L"APPDATA", appdata);
    set_env(L"USERPROFILE", profile);
    // A HOME left by Unix tools (Git for Windows, MSYS) must not move the user's folders.
    set_env(L"HOME", root / L"msys-home");

    CHECK(helper::helper_folder() == appdata / L"KyvraPdfHelper");
    CHECK(helper::credentials_path() == appdata / L"KyvraPdfHelper" / L"credentials.dat");
    CHECK(helper::home_folder() == profile);
    CHECK(helper::download_directory(helper::basic_edition()) == profile / L"Downloads" / L"KyvraPdfHelper");
    std::fprintf(stderr, "helper folder: %s\n", utf8(helper::helper_folder()).c_str());

    const fs::path file = appdata / L"KyvraPdfHelper" / L"credentials.dat";
    try {
        helper::save_credentials("σχολή.οδηγών", "Κωδικός-Ω9");
        CHECK(fs::is_regular_file(file));
        CHECK(!fs::exists(appdata / L"KyvraPdfHelper" / L"credentials.tmp"));
        const auto stored = read_all(file);
        CHECK(!stored.empty());
        CHECK(!contains(stored, "Κωδικός-Ω9"));
        CHECK(!contains(stored, "password"));

        const auto loaded = helper::load_credentials();
        CHECK(loaded.has_value());
        if (loaded) {
            CHECK(loaded->username == "σχολή.οδηγών");
            CHECK(loaded->password == "Κωδικός-Ω9");
        }
        helper::delete_credentials();
        CHECK(!fs::exists(file));
        CHECK(!helper::load_credentials().has_value());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "credentials under %s: %s\n", utf8(appdata).c_str(), error.what());
        CHECK(false);
    }

    // Without APPDATA the helper's folder is in the user's profile, still not in HOME.
    unset_env(L"APPDATA");
    CHECK(helper::helper_folder() == profile / L"KyvraPdfHelper");
}

// A driver installed under the user's profile is found on PATH.
void driver_on_greek_path(const fs::path& root) {
    const fs::path folder = root / L"Users" / L"Γιάννης" / L"AppData" / L"Local" / L"Οδηγοί";
    fs::create_directories(folder);
    const std::string name = webdriver::driver_executable_name(webdriver::BrowserKind::Chrome);
    CHECK(name == "chromedriver.exe");
    std::ofstream(folder / name) << "MZ";
    set_env(L"PATH", fs::path(L"C:\\does-not-exist;" + folder.wstring() + L";C:\\windows"));
    CHECK(webdriver::find_on_path(name) == folder / name);
    CHECK(webdriver::find_on_path("geckodriver.exe").empty());
}

template <typename Check>
void guarded(const char* name, Check check) {
    try {
        check();
    } catch (const std::exception& error) {
        ++failures;
        std::fprintf(stderr, "%s: uncaught %s\n", name, error.what());
    }
}

} // namespace

int main() {
    guarded("loopback port", loopback_port_starts_winsock);

    wchar_t temp[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    const fs::path root =
        fs::path(std::wstring(temp, length)) / ("korvel-windows-check-" + std::to_string(GetCurrentProcessId()));
    fs::create_directories(root);

    guarded("data protection", data_protection_round_trip);
    guarded("credentials", [&] { credentials_under_greek_account(root); });
    guarded("driver on PATH", [&] { driver_on_greek_path(root); });

    std::error_code ignored;
    fs::remove_all(root, ignored);
    if (failures != 0) {
        std::fprintf(stderr, "%d check(s) failed\n", failures);
        return 1;
    }
    std::puts("windows_check: all checks passed");
    return 0;
}
