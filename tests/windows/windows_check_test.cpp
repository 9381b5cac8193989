// The Windows code paths, run under Wine by scripts/test-windows (once as on an English Windows,
// code page 1252, and once as on a Greek one, 1253): DPAPI, the user's folders under a Greek-named
// account, a WebDriver on a Greek-named PATH folder, the loopback port probe and the WinHTTP
// connection the WebDriver client speaks over.
#include "helper/credential_store.h"
#include "helper/helper_settings.h"
#include "helper/webdriver/driver_process.h"
#include "helper/webdriver/errors.h"
#include "helper/webdriver/http_transport.h"
#include "helper/webdriver/loopback_port.h"
#include "platform/data_protection.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

// clang-format off
#include <winsock2.h>
#include <windows.h>
// clang-format on

namespace fs = std::filesystem;
using namespace korvel;

namespace {

// Binary mode keeps the bytes as stored: text mode on Windows would turn CR LF into LF and stop at
// a 0x1A byte. A file that cannot be opened gives an empty vector, not an exception.
std::vector<unsigned char> read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool contains(const std::vector<unsigned char>& bytes, const std::string& text) {
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

// A folder of the test's own under the Windows temporary folder, with the variables the user's
// folders come from restored afterwards.
class WindowsFolders : public ::testing::Test {
protected:
    // The process ID in the folder name keeps two runs at the same time out of each other's files.
    // The variables are saved here, before a test body changes them, and TearDown puts them back.
    void SetUp() override {
        wchar_t temp[MAX_PATH + 1] = {};
        // The returned length leaves out the terminating null, so it is exactly the number of
        // characters to copy from the buffer.
        const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
        root_ =
            fs::path(std::wstring(temp, length)) / ("korvel-windows-check-" + std::to_string(GetCurrentProcessId()));
        fs::create_directories(root_);
        for (const wchar_t* name : {L"APPDATA", L"USERPROFILE", L"HOME", L"PATH"}) {
            const wchar_t* value = _wgetenv(name);
            // The value is copied into a wstring because the pointer from _wgetenv may not survive
            // a later _wputenv_s. A variable that was not set is kept as an empty string, which
            // TearDown turns back into "not set".
            saved_.emplace_back(name, value != nullptr ? value : L"");
        }
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            _wputenv_s(name.c_str(), value.c_str());
        }
        // With an error_code, remove_all reports a failure there instead of throwing out of
        // TearDown.
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    // On Windows an empty value removes the variable, so this function both sets and unsets.
    static void set_env(const wchar_t* name, const fs::path& value) { _wputenv_s(name, value.c_str()); }

    fs::path root_;
    std::vector<std::pair<std::wstring, std::wstring>> saved_;
};

// Runs first, before anything in this process has started Winsock: the port must come from the
// driver process code alone.
TEST(WindowsLoopback, PortProbeStartsWinsockAndGivesAFreePort) {
    const int port = webdriver::free_loopback_port();
    ASSERT_GT(port, 0);
    ASSERT_LT(port, 65536);

    // socket() fails until Winsock has been started in the process, and this test does not start
    // it. A valid socket therefore shows that the port probe did so and left it running.
    SOCKET listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    ASSERT_NE(listener, INVALID_SOCKET);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<u_short>(port));
    // Binding succeeds only if the probe has let go of the port it returned.
    EXPECT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    EXPECT_EQ(::listen(listener, 1), 0);
    ::closesocket(listener);
}

TEST(WindowsDataProtection, RoundTripsAndRefusesAnAlteredBlob) {
    const std::string secret = "{\"version\":1,\"username\":\"σχολή\",\"password\":\"Κωδικός-Ω9\"}";
    // The span only points into secret, which has to stay alive and unchanged until protect
    // returns.
    const std::span<const unsigned char> plain(reinterpret_cast<const unsigned char*>(secret.data()), secret.size());
    const std::vector<unsigned char> blob = platform::protect(plain, "KyvraPdfHelper Taxisnet credentials");
    ASSERT_FALSE(blob.empty());
    EXPECT_FALSE(contains(blob, "Κωδικός-Ω9"));
    const platform::SecretBytes back = platform::unprotect(blob);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(back.data()), back.size()), secret);

    // The index size() - 20 is unsigned and would wrap round to a huge number on a blob shorter
    // than 20 bytes, so the test stops here unless the blob is well above that.
    ASSERT_GT(blob.size(), 40U);
    std::vector<unsigned char> altered = blob;
    // XOR with a non-zero value is certain to change the byte, whatever it was.
    altered[altered.size() - 20] ^= 0x5A;
    EXPECT_THROW(platform::unprotect(altered), platform::DataProtectionError);
}

TEST_F(WindowsFolders, CredentialsLiveUnderAGreekNamedAccount) {
    // The Greek names are wide literals, so these paths do not depend on the code page the test
    // runs under.
    const fs::path profile = root_ / L"Users" / L"Γιάννης Παπαδόπουλος";
    const fs::path appdata = profile / L"AppData" / L"Roaming";
    set_env(L"APPDATA", appdata);
    set_env(L"USERPROFILE", profile);
    // A HOME left by Unix tools (Git for Windows, MSYS) must not move the user's folders.
    set_env(L"HOME", root_ / L"msys-home");

    EXPECT_EQ(helper::helper_folder(), appdata / L"KyvraPdfHelper");
    EXPECT_EQ(helper::credentials_path(), appdata / L"KyvraPdfHelper" / L"credentials.dat");
    EXPECT_EQ(helper::home_folder(), profile);
    EXPECT_EQ(helper::download_directory(helper::basic_edition()), profile / L"Downloads" / L"KyvraPdfHelper");

    const fs::path file = appdata / L"KyvraPdfHelper" / L"credentials.dat";
    // Only root_ exists at this point. The profile, AppData and helper folders are not made by the
    // test, so saving has to create them.
    helper::save_credentials("σχολή.οδηγών", "Κωδικός-Ω9");
    ASSERT_TRUE(fs::is_regular_file(file));
    EXPECT_FALSE(fs::exists(appdata / L"KyvraPdfHelper" / L"credentials.tmp"));
    const auto stored = read_all(file);
    EXPECT_FALSE(stored.empty());
    EXPECT_FALSE(contains(stored, "Κωδικός-Ω9"));
    // The word must not show up in the file either, so a record stored as readable text with a
    // named field would fail here.
    EXPECT_FALSE(contains(stored, "password"));

    const auto loaded = helper::load_credentials();
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->username, "σχολή.οδηγών");
    EXPECT_EQ(loaded->password, "Κωδικός-Ω9");
    helper::delete_credentials();
    EXPECT_FALSE(fs::exists(file));
    // After a delete, loading must give an empty optional; an exception would fail the test.
    EXPECT_FALSE(helper::load_credentials().has_value());

    // Without APPDATA the helper's folder is in the user's profile, still not in HOME.
    set_env(L"APPDATA", L"");
    EXPECT_EQ(helper::helper_folder(), profile / L"KyvraPdfHelper");
}

TEST_F(WindowsFolders, DriverIsFoundOnAGreekNamedPathFolder) {
    const fs::path folder = root_ / L"Users" / L"Γιάννης" / L"AppData" / L"Local" / L"Οδηγοί";
    fs::create_directories(folder);
    const std::string name = webdriver::driver_executable_name(webdriver::BrowserKind::Chrome);
    EXPECT_EQ(name, "chromedriver.exe");
    // Two bytes are enough because the test only looks the file up and never runs it.
    std::ofstream(folder / name) << "MZ";
    // The missing first folder checks that the search goes on past an entry that does not exist.
    // Replacing the whole PATH also keeps drivers installed elsewhere on the machine out of the
    // result.
    set_env(L"PATH", fs::path(L"C:\\does-not-exist;" + folder.wstring() + L";C:\\windows"));
    EXPECT_EQ(webdriver::find_on_path(name), folder / name);
    EXPECT_TRUE(webdriver::find_on_path("geckodriver.exe").empty());
}

// A loopback HTTP server that answers each request with the next canned reply and keeps what it
// received: the WebDriver peer as far as the connection is concerned.
class LoopbackServer {
public:
    struct Request {
        std::string head;
        std::string body;
    };

    // The socket is bound and listening before the thread starts, so a client can connect as soon
    // as the constructor returns, even if accept has not been reached yet.
    explicit LoopbackServer(std::vector<std::string> replies) : replies_(std::move(replies)) {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        listener_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        // The address was bound with port 0, which lets the system choose a free one; getsockname
        // reads back which port that was, for url().
        int size = sizeof(address);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
        ::listen(listener_, 4);
        thread_ = std::thread([this] { serve(); });
    }
    // Closing the listener comes before the join: if fewer requests arrived than there are
    // replies, the thread is still blocked in accept, and the close makes that call fail so that
    // serve returns.
    ~LoopbackServer() {
        ::closesocket(listener_);
        thread_.join();
        WSACleanup();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // Read only after the requests were answered.
    const std::vector<Request>& received() const { return received_; }

private:
    void serve() {
        // Each reply uses up one connection, so replies must be listed in the order of the
        // requests. After the last one the thread ends and nothing more is accepted.
        for (const std::string& reply : replies_) {
            SOCKET client = ::accept(listener_, nullptr, nullptr);
            if (client == INVALID_SOCKET) {
                return;
            }
            // The request is recorded before its reply is sent, so a client that has its answer
            // can count on the entry being there.
            received_.push_back(read_request(client));
            ::send(client, reply.data(), static_cast<int>(reply.size()), 0);
            ::shutdown(client, SD_SEND);
            ::closesocket(client);
        }
    }
    // Reads until the head and the announced body are complete, since recv may deliver them in
    // pieces of any size. If the connection ends or fails first, what has arrived is returned as
    // the head with an empty body.
    static Request read_request(SOCKET client) {
        std::string data;
        char buffer[4096];
        size_t head_end = std::string::npos;
        size_t wanted = 0;
        while (true) {
            // The head is parsed once, when the blank line first shows up; later rounds reuse
            // head_end and wanted.
            if (head_end == std::string::npos && (head_end = data.find("\r\n\r\n")) != std::string::npos) {
                const size_t length = data.find("Content-Length: ");
                // A match past head_end belongs to the body and is ignored. The header name with
                // its colon and space is 16 characters: for "Content-Length: 25" found at 60, the
                // line ends at 78, so 78 - 60 - 16 = 2 characters are taken from 76, giving 25.
                wanted = length != std::string::npos && length < head_end
                             ? std::stoul(data.substr(length + 16, data.find("\r\n", length) - length - 16))
                             : 0;
            }
            // The 4 is the blank line's "\r\n\r\n", which goes into neither head nor body.
            if (head_end != std::string::npos && data.size() >= head_end + 4 + wanted) {
                return {data.substr(0, head_end), data.substr(head_end + 4, wanted)};
            }
            const int got = ::recv(client, buffer, sizeof buffer, 0);
            if (got <= 0) {
                return {data, {}};
            }
            data.append(buffer, static_cast<size_t>(got));
        }
    }

    std::vector<std::string> replies_;
    std::vector<Request> received_;
    SOCKET listener_ = INVALID_SOCKET;
    int port_ = 0;
    std::thread thread_;
};

std::string http_reply(int status, const std::string& body) {
    // Content-Length counts bytes, not letters: {"value":"Καλημέρα"} has 20 characters but 28
    // bytes in UTF-8. "Connection: close" matches serve, which closes the socket after one reply.
    return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Type: application/json; charset=utf-8\r\n" +
           "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

TEST(WindowsHttp, WebDriverCommandsTravelOverWinHttp) {
    LoopbackServer server({http_reply(200, R"({"value":{"sessionId":"s1","capabilities":{}}})"),
                           http_reply(200, R"({"value":"Καλημέρα"})"),
                           http_reply(404, R"({"value":{"error":"no such element","message":"λείπει"}})"),
                           http_reply(200, R"({"value":null})")});
    webdriver::HttpTransport transport(server.url());

    const Json created = transport.command("POST", "/session", Json{{"capabilities", {{"browserName", "chrome"}}}});
    // The reply wraps its result in "value", and command is expected to return what is inside it.
    EXPECT_EQ(created["sessionId"], "s1");
    EXPECT_EQ(transport.command("GET", "/session/s1/title"), "Καλημέρα");
    try {
        // The 404 reply must surface as NoSuchElementError; another exception type is not caught
        // here and fails the test.
        transport.command("POST", "/session/s1/element", Json{{"using", "css selector"}, {"value", "#όνομα"}});
        ADD_FAILURE() << "a W3C error reply must throw";
    } catch (const webdriver::NoSuchElementError& error) {
        EXPECT_EQ(error.code(), "no such element");
    }
    EXPECT_TRUE(transport.command("DELETE", "/session/s1").is_null());

    const auto& received = server.received();
    ASSERT_EQ(received.size(), 4U);
    EXPECT_EQ(received[0].head.substr(0, received[0].head.find("\r\n")), "POST /session HTTP/1.1");
    // Parsed JSON is compared, so spacing and key order in the sent text do not matter.
    EXPECT_EQ(Json::parse(received[0].body), (Json{{"capabilities", {{"browserName", "chrome"}}}}));
    EXPECT_NE(received[0].head.find("Content-Type: application/json; charset=utf-8"), std::string::npos);
    EXPECT_EQ(received[1].head.substr(0, received[1].head.find("\r\n")), "GET /session/s1/title HTTP/1.1");
    EXPECT_TRUE(received[1].body.empty());
    // The Greek selector must arrive as UTF-8 and parse back to the same text.
    EXPECT_EQ(Json::parse(received[2].body)["value"], "#όνομα");
    EXPECT_EQ(received[3].head.substr(0, received[3].head.find("\r\n")), "DELETE /session/s1 HTTP/1.1");
}

TEST(WindowsHttp, ARefusedConnectionIsAWebDriverError) {
    // The probe only picks a port and nothing is started on it, so the connection attempt finds no
    // listener.
    const int port = webdriver::free_loopback_port();
    webdriver::HttpTransport transport("http://127.0.0.1:" + std::to_string(port));
    EXPECT_THROW(transport.command("GET", "/status"), webdriver::WebDriverError);
}

} // namespace
