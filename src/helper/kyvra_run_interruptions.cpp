// How a run ends when it cannot go on: a service whose page did not load, a stop by the user, a
// browser that went away under the run. Each gets a message that says what happened, rather than
// the missing element or time-out that would follow from it.

#include "helper/helper_errors.h"
#include "helper/kyvra_automation.h"
#include "helper/service_settings.h"
#include "helper/webdriver/errors.h"
#include "helper/webdriver/session.h"

namespace korvel::helper {

namespace {

constexpr auto PAGE_CHECK_INTERVAL = std::chrono::seconds(1);

// The browser's own error page (refused connection, unknown host, broken connection) or the
// status of the page's document: a server error means the service is there but not serving.
constexpr const char* PAGE_LOAD_STATE = R"JS(
var href = String(location.href || '');
var uri = String(document.documentURI || '');
var entry = (performance.getEntriesByType && performance.getEntriesByType('navigation')[0]) || {};
return {
  browser_error: href.indexOf('chrome-error:') === 0 || href.indexOf('edge-error:') === 0 ||
                 uri.indexOf('about:neterror') === 0,
  status: typeof entry.responseStatus === 'number' ? entry.responseStatus : 0
};
)JS";

constexpr int FIRST_SERVER_ERROR = 500;

// While the run waits for the person at the browser no page loads, so a service that went down
// shows nowhere; the page's own origin is asked every few seconds instead. Two unanswered
// questions in a row, so that one lost request on a shaky line does not end a run that is minutes
// into the user's sign-in or SMS code.
constexpr auto SERVICE_PROBE_INTERVAL = std::chrono::seconds(3);
constexpr int UNANSWERED_PROBES_TO_GIVE_UP = 2;
constexpr int SERVICE_PROBE_TIMEOUT_MS = 10000;

// The page asks its origin for its headers, as the browser reaches it (its proxy, its
// certificates), without the session's cookies, so the service's state is not touched. The
// question runs in the page while the run goes on polling: the script only collects the answer of
// the question asked at the previous check and asks the next. Answers: "down" (no reply at all, no
// reply in time, or a gateway's "the service behind me is not there", 502-504), "answers" (any
// other reply), "unknown" (no web page, or a page whose content rules forbid the request), null
// (no question answered since the last check).
constexpr const char* SERVICE_PROBE = R"JS(
var KEY = '__korvelServiceProbe';
var previous = window[KEY];
if (previous && !previous.answer) { return null; }
var answer = previous ? previous.answer : null;
var origin = String(location.origin || '');
if (origin.indexOf('http:') !== 0 && origin.indexOf('https:') !== 0) { return 'unknown'; }
var probe = {answer: null};
Object.defineProperty(window, KEY, {value: probe, writable: true, configurable: true, enumerable: false});
var forbidden = false;
var violation = function () { forbidden = true; };
document.addEventListener('securitypolicyviolation', violation);
var controller = typeof AbortController === 'function' ? new AbortController() : null;
var timer = setTimeout(function () { if (controller) { controller.abort(); } }, arguments[0]);
var finish = function (result) {
  clearTimeout(timer);
  // A blocked request reports its violation after the failure.
  setTimeout(function () {
    document.removeEventListener('securitypolicyviolation', violation);
    probe.answer = forbidden ? 'unknown' : result;
  }, 0);
};
fetch(origin + '/', {method: 'HEAD', cache: 'no-store', credentials: 'omit', redirect: 'manual',
                     signal: controller ? controller.signal : undefined})
  .then(function (response) { finish(response.status >= 502 && response.status <= 504 ? 'down' : 'answers'); },
        function () { finish('down'); });
return answer;
)JS";

bool lost_session_error(const webdriver::WebDriverError& error) {
    const std::string& code = error.code();
    if (code.empty() || code == "invalid session id" || code == "no such window") {
        return true;
    }
    const std::string text = error.what();
    return text.find("not reachable") != std::string::npos || text.find("disconnected") != std::string::npos;
}

} // namespace

void KyvraAutomation::check_page_loaded() {
    const auto now = Clock::now();
    if (now - last_page_check_ < PAGE_CHECK_INTERVAL) {
        return;
    }
    last_page_check_ = now;
    const std::shared_ptr<webdriver::Session> browser = driver();
    if (!browser) {
        return;
    }
    Json state;
    try {
        state = browser->execute_script(PAGE_LOAD_STATE);
    } catch (const webdriver::WebDriverError&) {
        // A page between two documents, or a browser that is gone: the wait's own commands say which.
        return;
    }
    if (!state.is_object()) {
        return;
    }
    const bool browser_error = state.value("browser_error", false);
    const Json status = state.value("status", Json(0));
    if (!browser_error && !(status.is_number() && status.get<double>() >= FIRST_SERVER_ERROR)) {
        return;
    }
    std::string address;
    try {
        // The address the browser tried to load, also while it shows its own error page.
        address = browser->current_url();
    } catch (const webdriver::WebDriverError&) {
    }
    throw ServiceUnreachable(unreachable_message(address));
}

KyvraAutomation::UserWait::UserWait(KyvraAutomation& run) : run_(run) {
    if (run_.user_waits_++ == 0) {
        run_.last_service_probe_ = Clock::now();
        run_.unanswered_probes_ = 0;
    }
}

KyvraAutomation::UserWait::~UserWait() {
    --run_.user_waits_;
}

void KyvraAutomation::check_service_answers() {
    if (user_waits_ == 0) {
        return;
    }
    const auto now = Clock::now();
    if (now - last_service_probe_ < SERVICE_PROBE_INTERVAL) {
        return;
    }
    last_service_probe_ = now;
    const std::shared_ptr<webdriver::Session> browser = driver();
    if (!browser) {
        return;
    }
    std::string answer;
    try {
        const Json reply = browser->execute_script(SERVICE_PROBE, Json::array({SERVICE_PROBE_TIMEOUT_MS}));
        if (!reply.is_string()) {
            return; // the question asked at the last check is still open
        }
        answer = reply.get<std::string>();
    } catch (const webdriver::WebDriverError&) {
        // A page between two documents, or a browser that is gone: the wait's own commands say which.
        return;
    }
    if (answer != "down") {
        unanswered_probes_ = 0;
        return;
    }
    if (++unanswered_probes_ < UNANSWERED_PROBES_TO_GIVE_UP) {
        return;
    }
    std::string address;
    try {
        address = browser->current_url();
    } catch (const webdriver::WebDriverError&) {
    }
    throw ServiceUnreachable(unreachable_message(address));
}

std::string KyvraAutomation::unreachable_message(const std::string& address) const {
    const ServiceSettings& services = inputs_.services;
    const std::string origin = url_origin(address);
    std::string service = "Η υπηρεσία";
    if (!origin.empty() && origin == url_origin(services.certification_service)) {
        service = "Η υπηρεσία ψηφιακής βεβαίωσης";
    } else if (!origin.empty() && services.is_taxisnet_sign_in_origin(address)) {
        service = "Η υπηρεσία σύνδεσης Taxisnet";
    } else if (!origin.empty() && origin == url_origin(services.driving_school_portal)) {
        service = "Η υπηρεσία σχολών οδηγών";
    }
    const std::string shown = origin.empty() ? address : origin;
    return service + (shown.empty() ? std::string() : " (" + shown + ")") +
           " δεν απαντά. Ελέγξτε τη σύνδεση στο διαδίκτυο ή τις «Ρυθμίσεις υπηρεσιών…».";
}

std::string KyvraAutomation::stopped_message() const {
    std::string message = "Η εργασία διακόπηκε από τον χρήστη.";
    if (attachment_submitted_) {
        message += " Το «Προσθήκη αρχείου» είχε ήδη πατηθεί, αλλά η υπηρεσία σχολών οδηγών δεν επιβεβαίωσε την "
                   "καταχώριση: ελέγξτε τα συνημμένα του μαθητή στην υπηρεσία πριν στείλετε ξανά το PDF.";
    } else if (upload_started_) {
        message += " Δεν στάλθηκε κανένα αρχείο στον μαθητή.";
    }
    if (!saved_verified_pdf_.empty()) {
        message += " Το ψηφιακά βεβαιωμένο PDF έχει αποθηκευτεί: " + path_utf8(saved_verified_pdf_.filename());
    }
    return message;
}

bool KyvraAutomation::browser_gone() const {
    const std::shared_ptr<webdriver::Session> browser = driver();
    if (!browser) {
        return false;
    }
    if (!browser->active()) {
        return true;
    }
    try {
        // The current window: "no such window" once the user closed it, "invalid session id" once
        // the browser itself ended.
        browser->command("GET", "/window");
        return false;
    } catch (const webdriver::WebDriverError& error) {
        return lost_session_error(error);
    }
}

void KyvraAutomation::end_lost_session() {
    std::shared_ptr<webdriver::Session> browser;
    {
        std::lock_guard lock(driver_mutex_);
        browser = std::move(driver_);
        driver_.reset();
    }
    if (browser) {
        try {
            browser->quit();
        } catch (...) {
            // The driver and its folder go whatever the browser answers.
        }
    }
}

} // namespace korvel::helper
