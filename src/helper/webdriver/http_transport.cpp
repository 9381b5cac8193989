#include "helper/webdriver/http_transport.h"

#include "helper/webdriver/errors.h"

#include <atomic>
#include <curl/curl.h>
#include <mutex>

namespace korvel::webdriver {

namespace {

// A single command may legitimately take long: a page load (its own time-out applies inside the
// driver) or an asynchronous script of up to 90 s. This bound only catches a driver that hangs.
constexpr std::chrono::milliseconds COMMAND_TIMEOUT{std::chrono::minutes(5)};

void ensure_curl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

size_t collect(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

std::atomic<std::uint64_t> command_count{0};

} // namespace

std::uint64_t commands_sent() {
    return command_count.load(std::memory_order_relaxed);
}

HttpTransport::HttpTransport(std::string base_url) : base_url_(std::move(base_url)) {
    ensure_curl();
    curl_ = curl_easy_init();
    if (curl_ == nullptr) {
        throw WebDriverError({}, "curl_easy_init failed");
    }
}

HttpTransport::~HttpTransport() {
    curl_easy_cleanup(static_cast<CURL*>(curl_));
}

HttpTransport::Reply HttpTransport::perform(const std::string& method, const std::string& path, const std::string* body,
                                            std::chrono::milliseconds timeout) {
    CURL* curl = static_cast<CURL*>(curl_);
    curl_easy_reset(curl);
    Reply reply;
    const std::string url = base_url_ + path;
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "Content-Type: application/json; charset=utf-8");
    headers = curl_slist_append(headers, "Accept: application/json");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // The driver listens on loopback; a system proxy must never see these requests.
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, 10000L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
    if (body != nullptr) {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body->c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    }
    const CURLcode code = curl_easy_perform(curl);
    curl_slist_free_all(headers);
    if (code != CURLE_OK) {
        throw WebDriverError({}, method + " " + path + ": " + curl_easy_strerror(code));
    }
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    return reply;
}

Json HttpTransport::command(const std::string& method, const std::string& path, const Json& body) {
    command_count.fetch_add(1, std::memory_order_relaxed);
    std::string text;
    if (method == "POST") {
        text = body.is_null() ? std::string("{}") : body.dump(-1, ' ', false, Json::error_handler_t::replace);
    }
    const Reply reply = perform(method, path, method == "POST" ? &text : nullptr, COMMAND_TIMEOUT);
    Json parsed = Json::parse(reply.body, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        throw WebDriverError({}, method + " " + path + ": HTTP " + std::to_string(reply.status) +
                                     " with an unreadable reply");
    }
    Json value = parsed.contains("value") ? std::move(parsed["value"]) : Json(nullptr);
    // Only a failed reply carries a WebDriver error: a page script may well answer an object with
    // an "error" member of its own, and that is its result.
    if (reply.status >= 400) {
        if (value.is_object() && value.contains("error") && value["error"].is_string()) {
            const std::string message = value.value("message", std::string());
            throw_webdriver_error(value["error"].get<std::string>(), message);
        }
        throw WebDriverError({}, method + " " + path + ": HTTP " + std::to_string(reply.status));
    }
    return value;
}

Json HttpTransport::get_raw(const std::string& path, std::chrono::milliseconds timeout) {
    const Reply reply = perform("GET", path, nullptr, timeout);
    return Json::parse(reply.body, nullptr, false);
}

} // namespace korvel::webdriver
