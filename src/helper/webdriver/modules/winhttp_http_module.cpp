// The HTTP connection on Windows: WinHTTP, part of the system, so the WebDriver client brings no
// HTTP library of its own there. Compiled into the programs.

#ifdef _WIN32

#include "helper/webdriver/modules/http_module.h"

#include <memory>
#include <new>
#include <string>

// clang-format off
#include <windows.h>
#include <winhttp.h>
// clang-format on

namespace {

// Holds the session handle that lasts from open to close; the connect and request handles are made
// anew for each request.
struct Connection {
    HINTERNET session = nullptr;
};

struct HandleCloser {
    void operator()(HINTERNET handle) const { WinHttpCloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// Converts UTF-8 to the UTF-16 that WinHTTP takes. The length -1 makes the count include the
// terminator, so "GET" measures 4 and is cut back to 3 at the end. Text that cannot be measured
// gives an empty string.
std::wstring widen(const char* text) {
    const int size = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    if (size <= 0) {
        return {};
    }
    std::wstring wide(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), size);
    wide.resize(static_cast<size_t>(size - 1));
    return wide;
}

// Reads the thread's last error, so it must be called straight after the failing call, before
// another system call can overwrite it. In perform it also runs before the returning scope closes
// its handles.
void report(KorvelTextSink* failure, void* context, const char* step) {
    const std::string reason = std::string(step) + " failed (WinHTTP error " + std::to_string(GetLastError()) + ")";
    failure(context, reason.data(), reason.size());
}

int perform(Connection& connection, const char* method, const char* url, const char* body, size_t body_size,
            long timeout_ms, long* status, KorvelTextSink* reply, void* reply_context, KorvelTextSink* failure,
            void* failure_context) {
    const std::wstring wide_url = widen(url);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof(parts);
    // A length of -1 asks for a pointer into wide_url and the part's length instead of a copy. The
    // parts are therefore not terminated one by one, and wide_url must outlive their use.
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(wide_url.c_str(), 0, 0, &parts)) {
        report(failure, failure_context, "reading the address");
        return 1;
    }
    const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
    // The request call takes path and query as one string, so "/a" and "?b=1" are joined to
    // "/a?b=1".
    path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);

    // Connecting and sending get ten seconds as with the other systems; the reply may take as long
    // as the command allows.
    const int wait = static_cast<int>(timeout_ms);
    // Set on the session before the connect and request handles are created, because they take
    // their time-outs from it.
    WinHttpSetTimeouts(connection.session, 10000, 10000, 10000, wait);
    // This only prepares a handle for the host and port and contacts nobody yet. A driver that
    // refuses the connection shows up later, as a failure of "sending the request".
    Handle target(WinHttpConnect(connection.session, host.c_str(), parts.nPort, 0));
    if (!target) {
        report(failure, failure_context, "connecting");
        return 1;
    }
    const DWORD secure = parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0;
    // Declared after target, so it is closed first on every way out.
    Handle request(WinHttpOpenRequest(target.get(), widen(method).c_str(), path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                      WINHTTP_DEFAULT_ACCEPT_TYPES, secure));
    if (!request) {
        report(failure, failure_context, "opening the request");
        return 1;
    }
    const wchar_t* headers = L"Content-Type: application/json; charset=utf-8\r\nAccept: application/json\r\n";
    const DWORD size = static_cast<DWORD>(body != nullptr ? body_size : 0);
    // The header length -1 means the text is terminated. The body goes out with the headers, and
    // its size is given twice, as the part sent now and as the total. WinHTTP may read the buffer
    // until the response has been received, so it must stay valid that long.
    if (!WinHttpSendRequest(request.get(), headers, static_cast<DWORD>(-1L),
                            const_cast<char*>(body != nullptr ? body : ""), size, size, 0) ||
        !WinHttpReceiveResponse(request.get(), nullptr)) {
        report(failure, failure_context, "sending the request");
        return 1;
    }
    DWORD code = 0;
    DWORD code_size = sizeof(code);
    // The number flag yields the status as a DWORD instead of text.
    if (!WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &code, &code_size, WINHTTP_NO_HEADER_INDEX)) {
        report(failure, failure_context, "reading the status");
        return 1;
    }
    std::string received;
    while (true) {
        DWORD available = 0;
        if (!WinHttpQueryDataAvailable(request.get(), &available)) {
            report(failure, failure_context, "reading the reply");
            return 1;
        }
        // Zero bytes available marks the end of the reply.
        if (available == 0) {
            break;
        }
        const size_t start = received.size();
        // Grows the buffer for the announced bytes, then trims it to those really read: with 100
        // held, 50 announced and 30 read, it goes to 150 and back to 130.
        received.resize(start + available);
        DWORD read = 0;
        if (!WinHttpReadData(request.get(), received.data() + start, available, &read)) {
            report(failure, failure_context, "reading the reply");
            return 1;
        }
        received.resize(start + read);
    }
    *status = static_cast<long>(code);
    // Reached only once the whole body has arrived, so a failed request leaves the caller's status
    // and reply untouched. An HTTP error status also ends here with 0.
    reply(reply_context, received.data(), received.size());
    return 0;
}

} // namespace

KORVEL_MODULE_EXPORT void* korvel_http_open(void) {
    // No proxy at all: the driver listens on loopback, and a system proxy must never see these
    // requests.
    HINTERNET session =
        WinHttpOpen(L"korvel", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
    if (session == nullptr) {
        return nullptr;
    }
    auto* connection = new (std::nothrow) Connection{session};
    if (connection == nullptr) {
        // Without a Connection nothing else would own the session handle, so it is closed here and
        // the caller receives null.
        WinHttpCloseHandle(session);
    }
    return connection;
}

KORVEL_MODULE_EXPORT void korvel_http_close(void* connection) {
    auto* open = static_cast<Connection*>(connection);
    if (open != nullptr) {
        // The session handle is closed first, since deleting the struct does not close it.
        WinHttpCloseHandle(open->session);
        delete open;
    }
}

KORVEL_MODULE_EXPORT int korvel_http_perform(void* connection, const char* method, const char* url, const char* body,
                                             size_t body_size, long timeout_ms, long* status, KorvelTextSink* reply,
                                             void* reply_context, KorvelTextSink* failure, void* failure_context) {
    // Nothing may unwind into the program through a C interface (an allocation can fail).
    try {
        // If an exception leaves perform, unwinding closes its request and connect handles, while
        // the session stays open for the next request.
        return perform(*static_cast<Connection*>(connection), method, url, body, body_size, timeout_ms, status, reply,
                       reply_context, failure, failure_context);
    } catch (...) {
        static constexpr char reason[] = "out of memory";
        failure(failure_context, reason, sizeof reason - 1);
        return 1;
    }
}

#endif
