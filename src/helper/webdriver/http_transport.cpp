#include "helper/webdriver/http_transport.h"

#include "core/native_module.h"
#include "helper/webdriver/errors.h"
#include "helper/webdriver/modules/http_module.h"

#include <atomic>

namespace korvel::webdriver {

namespace {

// A single command may legitimately take long: a page load (its own time-out applies inside the
// driver) or an asynchronous script of up to 90 s. This bound only catches a driver that hangs.
constexpr std::chrono::milliseconds COMMAND_TIMEOUT{std::chrono::minutes(5)};

struct HttpModule {
    KorvelHttpOpen* open = nullptr;
    KorvelHttpClose* close = nullptr;
    KorvelHttpPerform* perform = nullptr;
};

// Loaded once, by whichever thread starts the first session; a module that cannot be loaded is
// asked for again by the next transport (the user may have repaired the installation meanwhile).
const HttpModule& http_module() {
#ifdef _WIN32
    static const HttpModule module{korvel_http_open, korvel_http_close, korvel_http_perform};
    return module;
#else

    try {
        static const HttpModule module{
            native_module_function<KorvelHttpOpen>(KORVEL_HTTP_MODULE_FILE, KORVEL_HTTP_OPEN),
            native_module_function<KorvelHttpClose>(KORVEL_HTTP_MODULE_FILE, KORVEL_HTTP_CLOSE),
            native_module_function<KorvelHttpPerform>(KORVEL_HTTP_MODULE_FILE, KORVEL_HTTP_PERFORM)};
        return module;
    } catch (const NativeModuleError& error) {
        throw WebDriverError({}, error.what());
    }
#endif
}

void append_text(void* context, const char* text, size_t size) {
    static_cast<std::string*>(context)->append(text, size);
}

std::atomic<std::uint64_t> command_count{0};

} // namespace

std::uint64_t commands_sent() {
    return command_count.load(std::memory_order_relaxed);
}

HttpTransport::HttpTransport(std::string base_url) : base_url_(std::move(base_url)) {
    connection_ = http_module().open();
    if (connection_ == nullptr) {
        throw WebDriverError({}, "the HTTP connection could not be opened");
    }
}

HttpTransport::~HttpTransport() {
    http_module().close(connection_);
}

HttpTransport::Reply HttpTransport::perform(const std::string& method, const std::string& path, const std::string* body,
                                            std::chrono::milliseconds timeout) {
    Reply reply;
    const std::string url = base_url_ + path;
    std::string failure;
    if (http_module().perform(connection_, method.c_str(), url.c_str(), body != nullptr ? body->c_str() : nullptr,
                              body != nullptr ? body->size() : 0, static_cast<long>(timeout.count()), &reply.status,
                              append_text, &reply.body, append_text, &failure) != 0) {
        throw WebDriverError({}, method + " " + path + ": " + failure);
    }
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
