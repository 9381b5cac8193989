// The HTTP module: libcurl, which brings its TLS, authentication and name libraries with it, for
// the WebDriver connection. Loaded when the first browser session starts.

#include "helper/webdriver/modules/http_module.h"

#include <curl/curl.h>
#include <mutex>
#include <string>

namespace {

// libcurl may deliver one reply in several pieces, so each is appended. Returning anything but the
// full byte count would make libcurl abort the transfer.
size_t collect(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

int perform(CURL* curl, const char* method, const char* url, const char* body, size_t body_size, long timeout_ms,
            long* status, KorvelTextSink* reply, void* reply_context, KorvelTextSink* failure, void* failure_context) {
    // Clears the options of the previous request but keeps the open connection for reuse. Without
    // it, a GET after a POST would still carry the old body settings.
    curl_easy_reset(curl);
    std::string received;
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "Content-Type: application/json; charset=utf-8");
    headers = curl_slist_append(headers, "Accept: application/json");
    curl_easy_setopt(curl, CURLOPT_URL, url);
    // The driver listens on loopback; a system proxy must never see these requests.
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // Replaces only the method word; whether a body is sent depends on the POST fields set below.
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method);
    // Keeps libcurl from using signals for its time-outs, which is unsuitable in a program with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, 10000L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeout_ms);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received);
    if (body != nullptr) {
        // libcurl does not copy these bytes, so the caller's body must stay valid until the
        // transfer ends. The explicit size spares it from looking for a terminator.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body_size));
    }
    const CURLcode code = curl_easy_perform(curl);
    // The list must live through the transfer, and freeing it here covers both outcomes.
    curl_slist_free_all(headers);
    if (code != CURLE_OK) {
        const std::string reason = curl_easy_strerror(code);
        failure(failure_context, reason.data(), reason.size());
        return 1;
    }
    // An HTTP error such as 404 still counts as a completed transfer, so it returns 0 and the
    // caller judges the status.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, status);
    reply(reply_context, received.data(), received.size());
    return 0;
}

} // namespace

KORVEL_MODULE_EXPORT void* korvel_http_open(void) {
    static std::once_flag once;
    // The global set-up runs once per process, before the first handle is made, even when several
    // threads open connections together.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    return curl_easy_init();
}

KORVEL_MODULE_EXPORT void korvel_http_close(void* connection) {
    curl_easy_cleanup(static_cast<CURL*>(connection));
}

KORVEL_MODULE_EXPORT int korvel_http_perform(void* connection, const char* method, const char* url, const char* body,
                                             size_t body_size, long timeout_ms, long* status, KorvelTextSink* reply,
                                             void* reply_context, KorvelTextSink* failure, void* failure_context) {
    // Nothing may unwind into the program through a C interface (an allocation can fail).
    try {
        return perform(static_cast<CURL*>(connection), method, url, body, body_size, timeout_ms, status, reply,
                       reply_context, failure, failure_context);
    } catch (...) {
        static constexpr char reason[] = "out of memory";
        // Subtracting one leaves out the terminator: 13 characters, not 14.
        failure(failure_context, reason, sizeof reason - 1);
        return 1;
    }
}
