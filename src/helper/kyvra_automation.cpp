#include "helper/kyvra_automation.h"

#include "helper/helper_errors.h"
#include "helper/helper_settings.h"
#include "helper/page_text.h"
#include "helper/webdriver/errors.h"
#include "helper/webdriver/session.h"

#include <algorithm>
#include <random>
#include <system_error>
#include <thread>

namespace korvel::helper {

namespace {

using namespace std::chrono_literals;
using webdriver::By;
using webdriver::Element;
using webdriver::WebDriverError;
using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

constexpr Seconds DEFAULT_TIMEOUT{DEFAULT_TIMEOUT_SECONDS};
constexpr Seconds MANUAL_LOGIN_TIMEOUT{MANUAL_LOGIN_TIMEOUT_SECONDS};
constexpr Seconds TRANSITION_TIMEOUT{20};
constexpr Seconds NOTICE_BEFORE_PROVIDER_TIMEOUT{15};
constexpr Seconds NOTICE_AFTER_INTERCEPT_TIMEOUT{2};
constexpr Seconds NOTICE_CLOSING_TIMEOUT{10};
constexpr Seconds FILE_FIELD_TIMEOUT{5};
constexpr auto PAGE_LOAD_TIMEOUT = 30s;

constexpr auto POLL = 500ms;
constexpr auto TRANSITION_POLL = 250ms;
constexpr auto NOTICE_POLL = 200ms;
constexpr auto PAGE_STATE_POLL = 250ms;

constexpr int MAX_CONTINUE_CLICKS = 6;

constexpr const char* CONTINUE = "Συνέχεια";
constexpr const char* COOKIE_ACK = "Ενημερώθηκα";
constexpr const char* PROVIDER = "ΓΓΠΣΨΔ (Κωδικοί Taxisnet)";
constexpr const char* PROVIDER_XPATH =
    "//button[contains(normalize-space(.), 'ΓΓΠΣΨΔ') and contains(normalize-space(.), 'Taxisnet')]";
constexpr const char* START_RADIO = "input[type='radio'][name='choice'][value='document']";
constexpr const char* START_CHOICE = "Ψηφιακή Βεβαίωση Εγγράφου";
constexpr const char* PICKER_XPATH =
    "//*[self::a or self::button or self::label][contains(normalize-space(.), 'Επιλέξτε αρχείο')]";

// The cookie notice's button as the page renders it: the first button, link or button-like input
// labelled "Ενημερώθηκα" (white space collapsed) that is actually visible. Hidden copies of the
// notice are common in page templates, so WebDriver's "displayed" is not enough here.
constexpr const char* FIND_COOKIE_BUTTON = R"JS(
var nodes = document.querySelectorAll('button, a, input[type="submit"], input[type="button"]');
for (var i = 0; i < nodes.length; i++) {
  var e = nodes[i];
  var label = e.tagName === 'INPUT' ? (e.value || '') : (e.innerText || e.textContent || '');
  if (label.replace(/\s+/g, ' ').trim() !== arguments[0]) continue;
  var style = window.getComputedStyle(e);
  if (style.display === 'none' || style.visibility === 'hidden' || parseFloat(style.opacity) === 0) continue;
  var box = e.getBoundingClientRect();
  if (box.width > 0 && box.height > 0) return e;
}
return null;
)JS";

// One look at the page while walking to the upload form: the file inputs and the displayed,
// enabled "Συνέχεια" actions counted in the same instant. With page-load strategy "none" two
// separate look-ups could straddle a page change and press the upload form's own "Συνέχεια"
// before its file inputs were parsed; a page still being parsed is reported as such.
constexpr const char* PAGE_STATE = R"JS(
var files = document.querySelectorAll("input[type='file']").length;
var found = document.evaluate(arguments[0], document, null, XPathResult.ORDERED_NODE_SNAPSHOT_TYPE, null);
var actions = 0;
for (var i = 0; i < found.snapshotLength; i++) {
  var e = found.snapshotItem(i);
  var style = window.getComputedStyle(e);
  if (e.getClientRects().length === 0 || style.visibility === 'hidden' || parseFloat(style.opacity) === 0) continue;
  if (e.disabled || (e.matches && e.matches(':disabled'))) continue;
  actions++;
}
return [files, actions, document.readyState !== 'loading'];
)JS";

constexpr const char* SELECTED_FILE = R"JS(
var f = arguments[0];
var files = f.files || [];
return {count: files.length, name: files.length ? files[0].name : '', size: files.length ? files[0].size : -1,
        value: f.value || ''};
)JS";

// Custom upload widgets hide the real input; making it a 1-pixel visible, enabled field lets
// WebDriver type the path into it.
constexpr const char* EXPOSE_FILE_FIELD = R"JS(
var f = arguments[0];
f.hidden = false; f.removeAttribute('hidden');
f.disabled = false; f.removeAttribute('disabled');
f.style.display = 'block'; f.style.visibility = 'visible'; f.style.opacity = '1';
f.style.width = '1px'; f.style.height = '1px';
f.value = '';
)JS";

constexpr const char* SCROLL_TO_CENTRE = "arguments[0].scrollIntoView({block: 'center', inline: 'center'});";
constexpr const char* SCRIPT_CLICK = "arguments[0].click();";

// Polls `condition` at once and then after every `interval` until it yields a value (or true) or
// `timeout` has passed; sleeps in between, so that a wait of many minutes costs next to nothing.
// Answers the empty value (or false) on time-out.
template <typename Condition>
auto poll(Seconds timeout, Clock::duration interval, Condition&& condition) {
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(timeout);
    while (true) {
        auto result = condition();
        if (result) {
            return result;
        }
        const auto now = Clock::now();
        if (now >= deadline) {
            return decltype(result){};
        }
        std::this_thread::sleep_for(std::min<Clock::duration>(interval, deadline - now));
    }
}

By by(int kind) {
    switch (kind) {
    case 1:
        return By::XPath;
    case 2:
        return By::Id;
    default:
        return By::Css;
    }
}

// Overwrites a secret's characters before letting the text go.
void wipe(std::string& secret) {
    volatile char* bytes = secret.data();
    for (std::size_t i = 0; i < secret.size(); ++i) {
        bytes[i] = '\0';
    }
    secret.clear();
    secret.shrink_to_fit();
}

std::string random_suffix() {
    static constexpr char DIGITS[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::random_device device;
    std::mt19937_64 generator(device());
    std::uniform_int_distribution<int> pick(0, 35);
    std::string text;
    for (int i = 0; i < 12; ++i) {
        text += DIGITS[pick(generator)];
    }
    return text;
}

std::string string_path(const std::filesystem::path& path) {
    return path_utf8(std::filesystem::absolute(path));
}

#if !defined(_WIN32) && !defined(__APPLE__)
// chromedriver looks for Google Chrome under Google's own names and paths. Linux distributions
// that package Chromium instead (Debian: /usr/bin/chromium beside /usr/bin/chromedriver) call it
// "Chrome" too, so when no Google Chrome is installed the run points the driver at Chromium.
std::filesystem::path chromium_fallback() {
    for (const char* name : {"google-chrome", "google-chrome-stable", "chrome"}) {
        if (!webdriver::find_on_path(name).empty()) {
            return {};
        }
    }
    for (const char* candidate : {"/usr/bin/chromium", "/usr/bin/chromium-browser", "/snap/bin/chromium"}) {
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error)) {
            return candidate;
        }
    }
    return {};
}
#endif

} // namespace

std::unique_ptr<AutomationRun> make_kyvra_automation(AutomationInputs inputs) {
    return std::make_unique<KyvraAutomation>(std::move(inputs));
}

KyvraAutomation::KyvraAutomation(AutomationInputs inputs) : inputs_(std::move(inputs)) {}

KyvraAutomation::~KyvraAutomation() {
    forget_credentials();
    cleanup_session_download_directory();
}

std::shared_ptr<webdriver::Session> KyvraAutomation::driver() const {
    std::lock_guard lock(driver_mutex_);
    return driver_;
}

webdriver::Session& KyvraAutomation::session() const {
    std::lock_guard lock(driver_mutex_);
    if (!driver_) {
        throw AutomationError("Ο browser δεν έχει ανοίξει ακόμη.");
    }
    return *driver_;
}

void KyvraAutomation::report(const std::string& text) const {
    if (inputs_.status) {
        inputs_.status(text);
    }
}

std::optional<std::string> KyvraAutomation::ask(std::shared_ptr<UiPrompt> prompt) const {
    if (!inputs_.prompt) {
        return std::nullopt;
    }
    return inputs_.prompt(prompt);
}

std::string KyvraAutomation::action_xpath(const std::string& text) {
    return "//*[self::button or self::a or (self::input and (@type='submit' or @type='button'))][normalize-space(.)='" +
           text + "' or normalize-space(@value)='" + text + "']";
}

// ---------------------------------------------------------------------------------------------
// The run.

AutomationResult KyvraAutomation::run() {
    // However the run ends, no secret and no half-finished download stays behind; the browser
    // stays open for the window.
    struct RunEnd {
        KyvraAutomation& automation;
        ~RunEnd() {
            automation.forget_credentials();
            automation.cleanup_session_download_directory();
        }
    } run_end{*this};

    if (inputs_.services.certification_service.empty()) {
        inputs_.services = load_service_settings();
    }
    start_browser();

    // The declaration type of a Pro upload: the handed-over one, else the user's choice.
    const auto declaration_type = [this](const std::string& message) -> std::optional<std::string> {
        if (inputs_.connected_document_type == "theory" || inputs_.connected_document_type == "practice") {
            return inputs_.connected_document_type;
        }
        const auto answer =
            ask(std::make_shared<UiPrompt>("choice", "Είδος δήλωσης", message,
                                           std::vector<PromptOption>{{"Δήλωση θεωρητικών μαθημάτων", "theory"},
                                                                     {"Δήλωση πρακτικών μαθημάτων", "practice"}}));
        if (answer == "theory" || answer == "practice") {
            return answer;
        }
        return std::nullopt;
    };

    if (pro() && inputs_.connected_action == "upload_only") {
        const std::filesystem::path pdf = std::filesystem::absolute(inputs_.pdf_path);
        const auto type = declaration_type("Επιλέξτε το είδος του ήδη ψηφιακά βεβαιωμένου PDF που θα μεταφορτωθεί:");
        if (!type) {
            return {driver(), pdf, false, "Η μεταφόρτωση ακυρώθηκε."};
        }
        report("Παράκαμψη ψηφιακής βεβαίωσης — έναρξη μόνο μεταφόρτωσης…");
        if (!upload_to_candidate(pdf, *type)) {
            return {driver(), pdf, false, "Η μεταφόρτωση ακυρώθηκε."};
        }
        return {driver(), pdf, true, "Το ήδη ψηφιακά βεβαιωμένο PDF μεταφορτώθηκε επιτυχώς στον μαθητή."};
    }

    open_service();
    open_taxisnet();
    authenticate();
    authorize();
    advance_to_upload();
    upload_pdf();
    choose_sms();
    const std::filesystem::path verified = save_verified_pdf();
    if (!pro()) {
        return {driver(), verified, false, "Το ψηφιακά βεβαιωμένο PDF αποθηκεύτηκε επιτυχώς."};
    }

    report("Η ψηφιακή βεβαίωση ολοκληρώθηκε. Επιλέξτε αν θέλετε μεταφόρτωση στον μαθητή…");
    bool wanted = inputs_.connected_action == "certify_upload";
    if (!wanted) {
        wanted =
            ask(std::make_shared<UiPrompt>(
                "yes_no", "Μεταφόρτωση στον μαθητή",
                "Το ψηφιακά βεβαιωμένο PDF αποθηκεύτηκε. Θέλετε να το μεταφορτώσετε τώρα στον μαθητή;")) == PROMPT_YES;
    }
    if (!wanted) {
        return {driver(), verified, false,
                "Το ψηφιακά βεβαιωμένο PDF αποθηκεύτηκε επιτυχώς. Δεν έγινε μεταφόρτωση στον μαθητή."};
    }
    const auto type = declaration_type("Επιλέξτε το είδος της δήλωσης που θα μεταφορτωθεί:");
    if (!type || !upload_to_candidate(verified, *type)) {
        return {driver(), verified, false,
                "Η μεταφόρτωση ακυρώθηκε. Το ψηφιακά βεβαιωμένο PDF παραμένει αποθηκευμένο."};
    }
    return {driver(), verified, true, "Το ψηφιακά βεβαιωμένο PDF αποθηκεύτηκε και μεταφορτώθηκε επιτυχώς στον μαθητή."};
}

// ---------------------------------------------------------------------------------------------
// Browser set-up and the end of a run.

void KyvraAutomation::start_browser() {
    const std::filesystem::path downloads = download_directory(inputs_.edition);
    std::error_code error;
    std::filesystem::create_directories(downloads, error);
    std::filesystem::path folder;
    for (int attempt = 0; !error && attempt < 100 && folder.empty(); ++attempt) {
        const std::filesystem::path candidate = downloads / (".kyvra-session-" + random_suffix());
        if (std::filesystem::create_directory(candidate, error)) {
            folder = std::filesystem::absolute(candidate);
        }
    }
    if (folder.empty()) {
        throw AutomationError("Δεν ήταν δυνατή η δημιουργία του φακέλου λήψεων «" + path_utf8(downloads) + "».");
    }
    session_download_directory_ = folder;
    const std::string folder_text = path_utf8(folder);

    const std::string& name = inputs_.browser_name;
    webdriver::SessionOptions options;
    std::string status;
    if (name == "Chrome" || name == "Microsoft Edge") {
        const bool edge = name == "Microsoft Edge";
        options.browser = edge ? webdriver::BrowserKind::Edge : webdriver::BrowserKind::Chrome;
        // The run waits for every element itself; the driver must not block on slow pages.
        options.page_load_strategy = "none";
        options.arguments = {edge ? "--inprivate" : "--incognito"};
        options.preferences = {
            {"credentials_enable_service", false},       {"profile.password_manager_enabled", false},
            {"download.default_directory", folder_text}, {"download.prompt_for_download", false},
            {"download.directory_upgrade", true},        {"plugins.always_open_pdf_externally", true}};
        if (inputs_.headless) {
            options.arguments.push_back("--headless=new");
        }
#if !defined(_WIN32) && !defined(__APPLE__)
        if (!edge) {
            options.browser_binary = chromium_fallback();
        }
#endif
        status = edge ? "Άνοιγμα παραθύρου InPrivate του Microsoft Edge…" : "Άνοιγμα ιδιωτικού παραθύρου Chrome…";
    } else if (name == "Firefox") {
        options.browser = webdriver::BrowserKind::Firefox;
        options.preferences = {{"browser.privatebrowsing.autostart", true},
                               {"signon.rememberSignons", false},
                               {"browser.download.folderList", 2},
                               {"browser.download.dir", folder_text},
                               {"browser.download.useDownloadDir", true},
                               {"browser.helperApps.neverAsk.saveToDisk", "application/pdf,application/octet-stream"},
                               {"pdfjs.disabled", true}};
        if (inputs_.headless) {
            options.arguments.push_back("-headless");
        }
        status = "Άνοιγμα ιδιωτικού παραθύρου Firefox…";
    } else {
        throw AutomationError("Δεν επιλέχθηκε υποστηριζόμενος browser.");
    }
    if (const auto driver = inputs_.services.drivers.find(name);
        driver != inputs_.services.drivers.end() && !driver->second.empty()) {
        options.driver = utf8_path(driver->second);
    }

    report(status);
    auto session = webdriver::Session::start(options);
    {
        std::lock_guard lock(driver_mutex_);
        driver_ = std::move(session);
    }
    this->session().set_page_load_timeout(PAGE_LOAD_TIMEOUT);
    if (options.browser != webdriver::BrowserKind::Firefox) {
        configure_chrome_downloads();
    }
}

void KyvraAutomation::configure_chrome_downloads() {
    const std::string folder = path_utf8(active_download_directory());
    bool accepted = false;
    // Each command on its own: an incognito window accepts the browser-wide one without applying
    // it, while the page-level one works there.
    try {
        session().execute_cdp("Browser.setDownloadBehavior",
                              {{"behavior", "allow"}, {"downloadPath", folder}, {"eventsEnabled", true}});
        accepted = true;
    } catch (const WebDriverError&) {
    }
    try {
        session().execute_cdp("Page.setDownloadBehavior", {{"behavior", "allow"}, {"downloadPath", folder}});
        accepted = true;
    } catch (const WebDriverError&) {
    }
    if (!accepted) {
        report("Ο " + inputs_.browser_name +
               " δεν δέχτηκε την αρχική ρύθμιση λήψεων. Θα χρησιμοποιηθεί η απευθείας ασφαλής λήψη του PDF.");
    }
}

std::filesystem::path KyvraAutomation::active_download_directory() const {
    return session_download_directory_ ? *session_download_directory_ : download_directory(inputs_.edition);
}

void KyvraAutomation::cleanup_session_download_directory() {
    if (!session_download_directory_) {
        return;
    }
    std::error_code ignored;
    std::filesystem::remove_all(*session_download_directory_, ignored);
    session_download_directory_.reset();
}

void KyvraAutomation::forget_credentials() {
    wipe(inputs_.username);
    wipe(inputs_.password);
}

// ---------------------------------------------------------------------------------------------
// Generic page operations.

Element KyvraAutomation::wait_unique(Locator kind, const std::string& selector, Seconds timeout,
                                     const std::string& description, bool visible_only) {
    std::size_t last_count = 0;
    const auto found = poll(timeout * wait_scale_, POLL, [&]() -> std::optional<Element> {
        std::vector<Element> elements = session().find_elements(by(static_cast<int>(kind)), selector);
        if (visible_only) {
            elements = visible(elements);
        }
        last_count = elements.size();
        if (elements.size() == 1) {
            return elements.front();
        }
        return std::nullopt;
    });
    if (found) {
        return *found;
    }
    if (last_count > 1) {
        throw AutomationError("Το στοιχείο «" + description + "» βρέθηκαν " + std::to_string(last_count) +
                              " αντί για ένα.");
    }
    throw AutomationError("Το στοιχείο «" + description + "» δεν βρέθηκε.");
}

void KyvraAutomation::click(const Element& element) {
    const Json target = Json::array({element.reference()});
    session().execute_script(SCROLL_TO_CENTRE, target);
    try {
        element.click();
        return;
    } catch (const webdriver::ClickInterceptedError&) {
        if (dismiss_cookie_notice(NOTICE_AFTER_INTERCEPT_TIMEOUT)) {
            try {
                session().execute_script(SCROLL_TO_CENTRE, target);
                element.click();
                return;
            } catch (const webdriver::ClickInterceptedError&) {
            } catch (const webdriver::NotInteractableError&) {
            }
        }
    } catch (const webdriver::NotInteractableError&) {
    }
    session().execute_script(SCRIPT_CLICK, target);
}

void KyvraAutomation::click_action(const std::string& text, Seconds timeout, bool wait_for_transition) {
    if (text != COOKIE_ACK) {
        dismiss_cookie_notice();
    }
    for (int attempt = 0; attempt < 3; ++attempt) {
        try {
            const Element action = wait_unique(Locator::XPath, action_xpath(text), timeout, text);
            const std::string address = session().current_url();
            click(action);
            if (wait_for_transition) {
                wait_for_page_transition(action, address, text);
            }
            return;
        } catch (const webdriver::StaleElementError&) {
            // The page replaced the button between finding and clicking it: look again.
        }
    }
    throw AutomationError("Το κουμπί «" + text + "» ανανεωνόταν συνεχώς από τη σελίδα.");
}

void KyvraAutomation::wait_for_page_transition(const Element& previous, const std::string& previous_url,
                                               const std::string& description) {
    const bool moved = poll(TRANSITION_TIMEOUT * wait_scale_, TRANSITION_POLL, [&] {
        if (session().current_url() != previous_url) {
            return true;
        }
        try {
            return !previous.is_displayed();
        } catch (const webdriver::StaleElementError&) {
            return true;
        } catch (const webdriver::NoSuchElementError&) {
            return true;
        }
    });
    if (!moved) {
        report("Η σελίδα καθυστέρησε μετά το «" + description + "». Συνεχίζεται ο έλεγχος της επόμενης σελίδας…");
    }
}

bool KyvraAutomation::dismiss_cookie_notice(Seconds wait_timeout) {
    const auto find = [this]() -> std::optional<Element> {
        try {
            const Json found = session().execute_script(FIND_COOKIE_BUTTON, Json::array({COOKIE_ACK}));
            if (found.is_null()) {
                return std::nullopt;
            }
            return session().element_from(found);
        } catch (const WebDriverError&) {
            return std::nullopt;
        }
    };
    const std::optional<Element> button = poll(wait_timeout * wait_scale_, NOTICE_POLL, find);
    if (!button) {
        return false;
    }
    report("Κλείσιμο ενημέρωσης cookies του Kyvra…");
    try {
        session().execute_script(SCRIPT_CLICK, Json::array({button->reference()}));
    } catch (const WebDriverError&) {
    }
    if (!poll(NOTICE_CLOSING_TIMEOUT * wait_scale_, NOTICE_POLL, [&] { return !find().has_value(); })) {
        throw AutomationError("Η ενημέρωση cookies του Kyvra δεν έκλεισε.");
    }
    return true;
}

void KyvraAutomation::select_radio_by_label(const std::string& label_text) {
    const Element label = wait_unique(Locator::XPath, "//label[contains(normalize-space(.), '" + label_text + "')]",
                                      DEFAULT_TIMEOUT, label_text);
    std::optional<Element> radio;
    const std::vector<Element> inside = label.find_elements(By::Css, "input[type='radio']");
    if (inside.size() == 1) {
        radio = inside.front();
    } else if (const auto target = label.attribute("for"); target && !target->empty()) {
        const std::vector<Element> by_id = session().find_elements(By::Id, *target);
        if (!by_id.empty()) {
            radio = by_id.front();
        }
    }
    if (!radio) {
        throw AutomationError("Δεν βρέθηκε το radio button «" + label_text + "».");
    }
    if (!radio->is_selected()) {
        click(label);
        if (!radio->is_selected()) {
            throw AutomationError("Δεν επιλέχθηκε το «" + label_text + "».");
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Certification steps.

void KyvraAutomation::open_service() {
    report("Άνοιγμα της υπηρεσίας Kyvra Docs…");
    session().navigate(inputs_.services.start_url());
    const Element radio = wait_unique(Locator::Css, START_RADIO, DEFAULT_TIMEOUT, START_CHOICE);
    if (!radio.is_selected()) {
        try {
            click(radio);
        } catch (const AutomationError&) {
            // A notice that would not close: its label takes the click as well.
            const std::vector<Element> labels = radio.find_elements(By::XPath, "ancestor::label[1]");
            if (labels.empty()) {
                throw;
            }
            click(labels.front());
        }
    }
    if (!radio.is_selected()) {
        throw AutomationError("Δεν επιλέχθηκε η «Ψηφιακή Βεβαίωση Εγγράφου».");
    }
    click_action(CONTINUE, DEFAULT_TIMEOUT, true);
}

void KyvraAutomation::open_taxisnet() {
    report("Μετάβαση στην επιλογή φορέα σύνδεσης…");
    dismiss_cookie_notice(NOTICE_BEFORE_PROVIDER_TIMEOUT);
    click_action(CONTINUE, DEFAULT_TIMEOUT, true);
    const Element provider = wait_unique(Locator::XPath, PROVIDER_XPATH, DEFAULT_TIMEOUT, PROVIDER);
    const std::string address = session().current_url();
    click(provider);
    wait_for_page_transition(provider, address, PROVIDER);
}

void KyvraAutomation::authenticate() {
    const Element user_field = wait_unique(Locator::Id, "j_username", DEFAULT_TIMEOUT, "Χρήστης Taxisnet");
    if (!inputs_.fill_credentials) {
        report("Συνδεθείτε χειροκίνητα στο Taxisnet. Η εφαρμογή περιμένει έως 5 λεπτά…");
        return;
    }
    // The credentials go only to a sign-in page at one of the configured TAXISnet origins, checked
    // right before each field is typed into: a look-alike form elsewhere gets nothing.
    const auto require_official_page = [this] {
        const std::string address = session().current_url();
        if (!inputs_.services.is_taxisnet_sign_in_origin(address)) {
            const std::string origin = url_origin(address);
            throw AutomationError("Η σελίδα σύνδεσης δεν βρίσκεται σε επίσημη διεύθυνση Taxisnet" +
                                  (origin.empty() ? std::string() : " (" + origin + ")") +
                                  ". Οι κωδικοί δεν συμπληρώθηκαν. Ελέγξτε τις ρυθμίσεις υπηρεσιών ή "
                                  "συνδεθείτε χειροκίνητα.");
        }
    };
    require_official_page();
    report("Συμπλήρωση κωδικών μόνο στην επίσημη σελίδα Taxisnet…");
    const Element password_field = wait_unique(Locator::Id, "j_password", DEFAULT_TIMEOUT, "Κωδικός Taxisnet");
    const auto type_secret = [&](const Element& field, const std::string& secret) {
        require_official_page();
        try {
            field.clear();
            field.send_keys(secret);
        } catch (const WebDriverError& error) {
            // Keep the failure's kind but never a driver text that might quote what was typed.
            webdriver::throw_webdriver_error(error.code(), "the sign-in form did not accept the typed text");
        }
    };
    type_secret(user_field, inputs_.username);
    type_secret(password_field, inputs_.password);
    click_action("Σύνδεση", DEFAULT_TIMEOUT, true);
}

void KyvraAutomation::authorize() {
    report("Αναμονή για την εξουσιοδότηση Taxisnet…");
    click_action("Αποστολή", inputs_.fill_credentials ? DEFAULT_TIMEOUT : MANUAL_LOGIN_TIMEOUT, true);
}

void KyvraAutomation::advance_to_upload() {
    report("Μετάβαση στη φόρμα μεταφόρτωσης…");
    int clicks = 0;
    while (true) {
        long long file_inputs = 0;
        long long continue_buttons = 0;
        const auto state = poll(DEFAULT_TIMEOUT * wait_scale_, PAGE_STATE_POLL, [&]() -> std::optional<std::string> {
            bool parsed = false;
            try {
                const Json counts = session().execute_script(PAGE_STATE, Json::array({action_xpath(CONTINUE)}));
                if (!counts.is_array() || counts.size() != 3) {
                    return std::nullopt;
                }
                file_inputs = counts[0].get<long long>();
                continue_buttons = counts[1].get<long long>();
                parsed = counts[2].get<bool>();
            } catch (const WebDriverError&) {
                return std::nullopt; // a page between two documents; look again
            } catch (const Json::exception&) {
                return std::nullopt;
            }
            if (file_inputs > 0) {
                return "upload";
            }
            if (continue_buttons == 1 && parsed) {
                return "continue";
            }
            return std::nullopt;
        });
        if (!state) {
            throw AutomationError(
                "Η επόμενη σελίδα του Kyvra δεν ολοκλήρωσε τη φόρτωσή της (πεδία PDF: " + std::to_string(file_inputs) +
                ", ενεργά «Συνέχεια»: " + std::to_string(continue_buttons) + ").");
        }
        if (*state == "upload") {
            return;
        }
        if (clicks >= MAX_CONTINUE_CLICKS) {
            throw AutomationError(
                "Δεν εμφανίστηκε η σελίδα επιλογής PDF μετά από έξι επιβεβαιωμένα βήματα «Συνέχεια».");
        }
        dismiss_cookie_notice();
        if (session().current_url().find("/personal_info/") != std::string::npos) {
            report("Επιβεβαίωση προσωπικών στοιχείων και επιλογή «Συνέχεια»…");
        } else {
            report("Μετάβαση στο επόμενο βήμα (" + std::to_string(clicks + 1) + ")…");
        }
        click_action(CONTINUE, DEFAULT_TIMEOUT, true);
        ++clicks;
    }
}

std::vector<Element> KyvraAutomation::wait_for_upload_inputs() {
    std::size_t counted = 0;
    auto fields = poll(DEFAULT_TIMEOUT * wait_scale_, POLL, [&]() -> std::optional<std::vector<Element>> {
        std::vector<Element> found;
        const auto add = [&found](const Element& element) {
            if (std::find(found.begin(), found.end(), element) == found.end()) {
                found.push_back(element);
            }
        };
        try {
            for (const Element& picker : visible(session().find_elements(By::XPath, PICKER_XPATH))) {
                if (const auto target = picker.attribute("for"); target && !target->empty()) {
                    for (const Element& element : session().find_elements(By::Id, *target)) {
                        add(element);
                    }
                } else {
                    for (const Element& element : picker.find_elements(
                             By::XPath, "ancestor::*[.//input[@type='file']][1]//input[@type='file']")) {
                        add(element);
                    }
                }
            }
            const std::vector<Element> all = session().find_elements(By::Css, "input[type='file']");
            counted = all.size();
            for (const Element& element : all) {
                add(element);
            }
        } catch (const webdriver::StaleElementError&) {
            return std::nullopt;
        }
        if (found.empty()) {
            return std::nullopt;
        }
        return found;
    });
    if (!fields) {
        throw AutomationError("Δεν βρέθηκε κανένα πραγματικό πεδίο αρχείου πίσω από το «Επιλέξτε αρχείο» (βρέθηκαν " +
                              std::to_string(counted) + ").");
    }
    return std::move(*fields);
}

KyvraAutomation::FileSelection KyvraAutomation::selected_file(const Element& field) {
    const Json state = session().execute_script(SELECTED_FILE, Json::array({field.reference()}));
    FileSelection selection;
    if (state.is_object()) {
        selection.count = state.value("count", 0);
        selection.name = state.value("name", std::string());
        selection.size = state.value("size", -1LL);
        selection.value = state.value("value", std::string());
    }
    return selection;
}

KyvraAutomation::FileSelection KyvraAutomation::set_upload_file(const Element& field,
                                                                const std::filesystem::path& pdf) {
    const std::string path = string_path(pdf);
    const std::string name = fold_text(path_utf8(pdf.filename()));
    const auto accepted = [&]() -> std::optional<FileSelection> {
        return poll(FILE_FIELD_TIMEOUT * wait_scale_, POLL, [&]() -> std::optional<FileSelection> {
            try {
                FileSelection selection = selected_file(field);
                if (selection.count == 1 && fold_text(selection.name) == name) {
                    return selection;
                }
            } catch (const webdriver::StaleElementError&) {
                throw;
            } catch (const WebDriverError&) {
            }
            return std::nullopt;
        });
    };
    try {
        field.send_keys(path);
        if (auto selection = accepted()) {
            return *selection;
        }
    } catch (const webdriver::StaleElementError&) {
        throw;
    } catch (const WebDriverError&) {
    }
    // The field refused the typing or dropped the selection: expose it and offer the file once more.
    try {
        session().execute_script(EXPOSE_FILE_FIELD, Json::array({field.reference()}));
        field.send_keys(path);
        if (auto selection = accepted()) {
            return *selection;
        }
    } catch (const webdriver::StaleElementError&) {
        throw;
    } catch (const WebDriverError&) {
    }
    throw AutomationError("Αυτό το πεδίο αρχείου δεν δέχτηκε το PDF.");
}

void KyvraAutomation::upload_pdf() {
    const std::string name = path_utf8(inputs_.pdf_path.filename());
    report("Επιλογή PDF: " + name);
    std::size_t most_candidates = 0;
    bool accepted = false;
    for (int round = 0; round < 2 && !accepted; ++round) {
        const std::vector<Element> fields = wait_for_upload_inputs();
        most_candidates = std::max(most_candidates, fields.size());
        for (const Element& field : fields) {
            try {
                set_upload_file(field, inputs_.pdf_path);
                accepted = true;
                break;
            } catch (const AutomationError&) {
            } catch (const webdriver::StaleElementError&) {
            }
        }
    }
    if (!accepted) {
        throw AutomationError("Το PDF δεν έγινε δεκτό από κανένα πεδίο «Επιλέξτε αρχείο» (δοκιμάστηκαν " +
                              std::to_string(most_candidates) + ").");
    }
    report("Το PDF επιλέχθηκε επιτυχώς: " + name);
    select_radio_by_label("Ελληνικά");
    click_action(CONTINUE, DEFAULT_TIMEOUT, true);
}

void KyvraAutomation::choose_sms() {
    report("Επιλογή επιβεβαίωσης με SMS…");
    select_radio_by_label("Με αποστολή SMS στο κινητό σας");
    // The user presses "Συνέχεια" and types the one-time code; it never passes through the run.
    report("Επιλέχθηκε SMS. Πατήστε «Συνέχεια», πληκτρολογήστε τον κωδικό που λάβατε και συνεχίστε. Η εφαρμογή "
           "περιμένει τη σελίδα «Αποθήκευση»…");
}

} // namespace korvel::helper
