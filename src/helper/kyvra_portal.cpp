// Pro edition: signing in to the driving-school portal in the run's browser, finding the candidate
// with the user's confirmation and opening the candidate's record for the attachment.

#include "core/text_trim.h"
#include "helper/helper_errors.h"
#include "helper/helper_settings.h"
#include "helper/kyvra_automation.h"
#include "helper/page_text.h"
#include "helper/pdf_identity.h"
#include "helper/webdriver/errors.h"
#include "helper/webdriver/session.h"
#include "helper/webdriver/wait.h"

#include <QString>
#include <QUrl>

#include <map>
#include <thread>

namespace korvel::helper {

using webdriver::By;
using webdriver::Element;
using webdriver::wait_until;

namespace {

using Millis = std::chrono::milliseconds;

// Converts to whole milliseconds, dropping any finer fraction. With a wait_scale_ of 0.01, a wait
// written as 12 seconds becomes 0.12 and then 120 ms.
Millis in_seconds(double seconds) {
    return Millis(static_cast<long long>(seconds * 1000));
}

// Sleeps for the time given, without applying wait_scale_: callers that want a scaled wait go
// through their own `within` instead.
void pause(double seconds) {
    webdriver::stoppable_sleep(in_seconds(seconds));
}

std::string trimmed(std::string_view text) {
    return std::string(trim_view(text));
}

// Trims both ends and turns every inner run of whitespace, line breaks included, into one space,
// so the text of a table row fits on one line as a prompt option.
std::string collapse_space(const std::string& text) {
    return QString::fromStdString(text).simplified().toStdString();
}

bool contains(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
}

const char* const TAXISNET_BUTTON_XPATH =
    "//*[self::button or self::a][contains(normalize-space(.), 'Σύνδεση μέσω Taxisnet')]";
const char* const RESULT_LINKS =
    "a.font-weight-bold[href*='/driving-school/candidates/'], a.font-weight-bold[href*='/candidates/']";
const char* const FILTER_FIELD = "input[matinput][name='textSearch'], input[name='textSearch']";
const char* const SPINNERS = "mat-spinner, mat-progress-spinner, .mat-mdc-progress-spinner";

// Keeps ASCII digits only, so "12 345-678" gives "12345678". Bytes of Greek letters in UTF-8 lie
// outside that range and can't be taken for digits. Text without digits gives an empty string.
std::string digits_of(std::string_view text) {
    std::string digits;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            digits += c;
        }
    }
    return digits;
}

// Whether `text` holds `tax_digits` as a number of its own (not inside a longer run of digits).
bool shows_tax_number(const std::string& text, const std::string& tax_digits) {
    // Collects each run of digits and compares it when the run ends. For "123", the text "no. 123,
    // 2024" matches but "91234" does not. `tax_digits` must not be empty: an empty run would equal
    // it at the first non-digit, so choose_candidate tests for that before calling.
    std::string run;
    // Goes one step past the last character so that a number standing at the very end of the text
    // is compared too; the size test in the next condition keeps that step from being read as a
    // digit.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            run += text[i];
            continue;
        }
        if (run == tax_digits) {
            return true;
        }
        run.clear();
    }
    return false;
}

// Signed in: the portal's own pages, not its sign-in page nor the TAXISnet hand-back on the way in.
bool is_portal_address(const std::string& url) {
    // Stricter than the "portal" answer of wait_for_portal_state, which lets an "oauth2" address
    // through. login_to_driving_school therefore ends on this test. The words are looked for in
    // the whole address, query string included.
    return contains(url, "/driving-school") && !contains(url, "login") && !contains(url, "oauth2");
}

// application/x-www-form-urlencoded, as browsers write a form's query: ASCII letters, digits and
// "*-._" stay, a space becomes "+", every other byte of the UTF-8 text is percent-encoded.
std::string form_encode(const std::string& text) {
    static const char* const HEX = "0123456789ABCDEF";
    std::string encoded;
    for (const char c : text) {
        // Where plain char is signed, bytes above 0x7F are negative; without the cast the shift
        // below would give a negative index into HEX.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
            byte == '*' || byte == '-' || byte == '.' || byte == '_') {
            encoded += c;
        } else if (byte == ' ') {
            encoded += '+';
        } else {
            // Each byte is written on its own, high half first: "Σ" is the bytes CE A3 in UTF-8
            // and becomes "%CE%A3".
            encoded += '%';
            encoded += HEX[byte >> 4];
            encoded += HEX[byte & 0x0F];
        }
    }
    return encoded;
}

std::string form_decode(std::string_view text) {
    // Plus signs must become spaces before percent-decoding. "a+b%2Bc" gives "a b+c"; in the other
    // order the encoded plus would turn into a space as well.
    std::string plus_as_space(text);
    for (char& c : plus_as_space) {
        if (c == '+') {
            c = ' ';
        }
    }
    return QByteArray::fromPercentEncoding(QByteArray::fromStdString(plus_as_space)).toStdString();
}

// The last value of `key` in the address's query string, form-decoded; nothing when it is absent.
std::optional<std::string> query_value(const std::string& url, std::string_view key) {
    const QUrl parsed(QString::fromStdString(url));
    // The query is split while still encoded, so that a "%26" inside a value isn't taken for the
    // "&" between pairs. Keys and values are decoded one by one afterwards.
    const std::string query = parsed.query(QUrl::FullyEncoded).toStdString();
    std::optional<std::string> value;
    std::size_t start = 0;
    // Each round handles one pair. For "a=1&name=X" the rounds start at 0 and 4, and the next
    // start, 11, is past the length of 10 and ends the loop.
    while (start <= query.size()) {
        const std::size_t end = std::min(query.find('&', start), query.size());
        const std::string_view pair = std::string_view(query).substr(start, end - start);
        const std::size_t equals = pair.find('=');
        if (form_decode(pair.substr(0, equals)) == key) {
            // A key without "=" counts as present with an empty value, unlike an absent key. There
            // is no early exit, so a later pair with the same key overwrites an earlier one.
            value = equals == std::string_view::npos ? std::string() : form_decode(pair.substr(equals + 1));
        }
        start = end + 1;
    }
    return value;
}

// The address of the candidates page filtered by `query` on the portal the browser is on. The
// port is kept with the scheme and host: a portal on a non-default port is unreachable without it.
std::string candidates_address(const std::string& current_url, const std::string& configured_portal,
                               const std::string& query) {
    std::string origin = url_origin(current_url);
    if (origin.empty()) {
        origin = configured_portal;
    }
    return origin + std::string(DRIVING_SCHOOL_CANDIDATES_PATH) + "?name=" + form_encode(query);
}

// The address a result link leads to, as the browser resolved it.
std::string link_address(const Element& link) {
    // The property holds the absolute address, the attribute only what the markup says, which may
    // be relative. choose_candidate matches links by comparing these strings, so both sides of a
    // comparison have to come from this function.
    const Json href = link.property("href");
    if (href.is_string()) {
        return href.get<std::string>();
    }
    return link.attribute("href").value_or(std::string());
}

bool ends_with(const std::string& text, std::string_view tail) {
    // The size test comes first because the subtraction is unsigned and would wrap round for a
    // text shorter than the tail.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Whether a wait ended by time-out: the WebDriver wait's own failure.
template <typename Condition>
bool wait_for(Millis timeout, Condition&& condition, Millis interval = webdriver::DEFAULT_POLL_INTERVAL) {
    // Only the time-out becomes false; any other exception leaves this function. Conditions that
    // touch elements the page may replace therefore catch StaleElementError themselves.
    try {
        wait_until(timeout, std::forward<Condition>(condition), interval);
        return true;
    } catch (const webdriver::TimeoutError&) {
        return false;
    }
}

} // namespace

// Runs the whole upload in a fixed order, where each step leaves the browser on the page the next
// one needs. False means the user cancelled or gave nothing to search for; failures are thrown.
// The file checks and the surname prompt come before any navigation to the portal, so stopping
// there leaves the portal unopened.
bool KyvraAutomation::upload_to_candidate(const std::filesystem::path& pdf, const std::string& document_type) {
    // Set before the first check, so it is already true when this method throws or the user
    // cancels.
    upload_started_ = true;
    std::error_code ec;
    // The error_code overload reports a missing or unreadable file through `ec` instead of
    // throwing a filesystem error, which lets the failure surface as an AutomationError with a
    // message for the user.
    const std::uintmax_t size = std::filesystem::file_size(pdf, ec);
    if (ec) {
        throw AutomationError("Το PDF δεν μπορεί να διαβαστεί.");
    }
    if (size > DRIVING_SCHOOL_MAX_PDF_BYTES) {
        throw AutomationError(
            "Το ψηφιακά βεβαιωμένο PDF είναι μεγαλύτερο από το όριο των 3 MB της υπηρεσίας σχολών οδηγών.");
    }

    report("Ανάγνωση στοιχείων μαθητή από το PDF…");
    const CandidateIdentity identity =
        extract_candidate_identity(pdf, [this](const std::string& text) { report(text); });
    const auto search = confirm_candidate_search(identity, inputs_.connected_surname, inputs_.connected_tax_id);
    if (!search) {
        return false;
    }

    login_to_driving_school();
    open_candidates();
    if (!choose_candidate(search->first, search->second)) {
        return false;
    }

    open_upload_dialog();
    const std::string label = select_attachment_type(document_type);
    upload_verified_pdf(pdf, label);
    report("Η μεταφόρτωση στον μαθητή ολοκληρώθηκε.");
    return true;
}

// Returns the search text together with the tax number, or nothing when the user cancels or no
// search text results. The tax number is passed on even when the search is by surname, since
// choose_candidate uses it for a second search and to check the rows found. It may be empty.
std::optional<std::pair<std::string, std::string>>
KyvraAutomation::confirm_candidate_search(const CandidateIdentity& identity, const std::string& suggested_surname,
                                          const std::string& suggested_tax_id) {
    const std::string note = identity.source == "pdf_text"      ? "από το κείμενο του PDF"
                             : identity.source == "windows_ocr" ? "με τοπικό ελληνικό OCR"
                                                                : "χωρίς αυτόματη αναγνώριση";
    // A suggested value wins over the one read from the PDF. It is trimmed first, so a suggestion
    // of blanks only counts as missing and the PDF's value is used.
    std::string tax_id = trimmed(suggested_tax_id);
    if (tax_id.empty()) {
        tax_id = identity.tax_id;
    }
    std::string surname = trimmed(suggested_surname);
    if (surname.empty()) {
        surname = identity.surname;
    }

    const auto answer = ask(std::make_shared<UiPrompt>(
        "text", "Επιβεβαίωση επωνύμου",
        "Επιβεβαιώστε ή διορθώστε το επώνυμο (" + note +
            "). Αν η δήλωση είναι χειρόγραφη και δεν αναγνωρίστηκε, πληκτρολογήστε το επώνυμο χειροκίνητα:",
        std::vector<PromptOption>{}, surname));
    if (!answer) {
        return std::nullopt;
    }
    std::string query = trimmed(*answer);
    // Reached with an empty query when the user confirmed the prompt with a blank field; a
    // cancelled prompt has already returned above.
    if (query.empty() && !tax_id.empty()) {
        const auto by_tax_id =
            ask(std::make_shared<UiPrompt>("yes_no", "Αναζήτηση με Α.Φ.Μ.",
                                           "Δεν αναγνωρίστηκε επώνυμο, αλλά αναγνωρίστηκε το Α.Φ.Μ. " + tax_id +
                                               ". Θέλετε να γίνει αναζήτηση με αυτό;"));
        // A cancelled prompt holds no value and so never equals the yes answer. It acts like "no":
        // the query stays empty and the method returns nothing.
        if (by_tax_id == std::string(PROMPT_YES)) {
            query = tax_id;
        }
    }
    if (query.empty()) {
        return std::nullopt;
    }
    return std::make_pair(query, tax_id);
}

// Waits for whichever page comes after the sign-in button and names it: "credentials",
// "authorization" or "portal". An empty string stands for a time-out, and callers must test for
// it; other browser errors are thrown on.
std::string KyvraAutomation::wait_for_portal_state(Seconds timeout) {
    // Tests shorten every wait alike; runs keep the real time-outs.
    const auto within = [this](double seconds) { return in_seconds(seconds * wait_scale_); };
    webdriver::Session& browser = session();
    const std::string authorization = action_xpath("Αποστολή");
    try {
        return wait_until(within(timeout.count()), [&]() -> std::optional<std::string> {
            // The field and the button are tested before the address, so a page showing either is
            // reported as such even if its address would already pass for the portal. An empty
            // optional keeps the wait polling.
            if (!visible(browser.find_elements(By::Id, "j_username")).empty()) {
                return "credentials";
            }
            if (!visible(browser.find_elements(By::XPath, authorization)).empty()) {
                return "authorization";
            }
            const std::string url = browser.current_url();
            if (contains(url, "/driving-school") && !contains(url, "login")) {
                return "portal";
            }
            return std::nullopt;
        });
    } catch (const webdriver::TimeoutError&) {
        return {};
    }
}

// Takes the browser from the portal's sign-in page to its own pages, either by typing the
// credentials or by waiting for the user to do so. Returns early when the portal needs no sign-in,
// and throws AutomationError when an expected page doesn't appear in time.
void KyvraAutomation::login_to_driving_school() {
    // Tests shorten every wait alike; runs keep the real time-outs.
    const auto within = [this](double seconds) { return in_seconds(seconds * wait_scale_); };
    webdriver::Session& browser = session();
    report("Άνοιγμα της υπηρεσίας σχολών οδηγών…");
    browser.navigate(inputs_.services.driving_school_login_url());

    // The sign-in button, or nothing when the portal already lets the browser in.
    std::optional<Element> button;
    try {
        // The optional is nested on purpose. An empty outer one means "keep polling"; a filled
        // outer one with an empty inner one ends the wait with "no button needed", which the check
        // after the wait turns into an early return.
        button = wait_until(within(DEFAULT_TIMEOUT_SECONDS), [&]() -> std::optional<std::optional<Element>> {
            const auto buttons = visible(browser.find_elements(By::XPath, TAXISNET_BUTTON_XPATH));
            if (!buttons.empty()) {
                return std::optional<Element>(buttons.front());
            }
            const std::string url = browser.current_url();
            if (contains(url, "/driving-school") && !contains(url, "login")) {
                return std::optional<Element>();
            }
            return std::nullopt;
        });
    } catch (const webdriver::TimeoutError&) {
        throw AutomationError("Δεν βρέθηκε το κουμπί «Σύνδεση μέσω Taxisnet».");
    }
    if (!button) {
        return;
    }

    click(*button);
    std::string state = wait_for_portal_state(Seconds(DEFAULT_TIMEOUT_SECONDS));
    if (state.empty()) {
        throw AutomationError("Δεν εμφανίστηκε η σύνδεση Taxisnet για τη σχολή οδηγών.");
    }

    if (state == "credentials") {
        int sign_in_timeout = DEFAULT_TIMEOUT_SECONDS;
        if (inputs_.fill_credentials) {
            report("Συμπλήρωση κωδικών στην επίσημη σελίδα Taxisnet…");
            // Both fields are located before anything is typed, so a page lacking the password
            // field fails before the user name is entered.
            const Element user =
                wait_unique(Locator::Id, "j_username", Seconds(DEFAULT_TIMEOUT_SECONDS), "Χρήστης Taxisnet");
            const Element password =
                wait_unique(Locator::Id, "j_password", Seconds(DEFAULT_TIMEOUT_SECONDS), "Κωδικός Taxisnet");
            // The portal chooses where its sign-in button leads; the school's credentials go only to
            // the TAXISnet origins the settings name, checked right before each field is typed into.
            auto require_taxisnet_origin = [&] {
                const std::string url = browser.current_url();
                if (!inputs_.services.is_taxisnet_sign_in_origin(url)) {
                    const std::string origin = url_origin(url);
                    throw AutomationError("Η φόρμα σύνδεσης της σχολής οδηγών δεν βρίσκεται σε ρυθμισμένη διεύθυνση "
                                          "Taxisnet (" +
                                          (origin.empty() ? std::string("άγνωστη διεύθυνση") : origin) +
                                          "). Οι κωδικοί δεν συμπληρώθηκαν· συνδεθείτε χειροκίνητα ή ελέγξτε τις "
                                          "ρυθμίσεις υπηρεσιών.");
                }
            };
            require_taxisnet_origin();
            user.clear();
            user.send_keys(inputs_.username);
            require_taxisnet_origin();
            password.clear();
            password.send_keys(inputs_.password);
            click_action("Σύνδεση", Seconds(DEFAULT_TIMEOUT_SECONDS), false);
        } else {
            report("Συνδεθείτε χειροκίνητα στο Taxisnet για τη σχολή οδηγών. Η εφαρμογή περιμένει έως 5 λεπτά…");
            sign_in_timeout = MANUAL_LOGIN_TIMEOUT_SECONDS;
        }
        std::optional<UserWait> by_hand;
        // The UserWait exists only while the user signs in by hand. It is an optional so that it
        // can end right after the wait through reset(); if the wait fails, the exception destroys
        // it instead.
        if (!inputs_.fill_credentials) {
            by_hand.emplace(*this);
        }
        // The user name field going out of sight ends this wait. That only shows that the page
        // moved on, so the state is read again below to learn where it led.
        if (!wait_for(within(sign_in_timeout),
                      [&] { return visible(browser.find_elements(By::Id, "j_username")).empty(); })) {
            throw AutomationError("Δεν ολοκληρώθηκε η σύνδεση Taxisnet για τη σχολή οδηγών.");
        }
        by_hand.reset();
        // If the sign-in form has come back by now, the state is "credentials" again. It isn't
        // filled a second time: the authorization step is skipped and the final wait decides.
        state = wait_for_portal_state(Seconds(DEFAULT_TIMEOUT_SECONDS));
        if (state.empty()) {
            throw AutomationError("Δεν εμφανίστηκε η σύνδεση Taxisnet για τη σχολή οδηγών.");
        }
    }

    // The consent page is optional. When the state is already "portal", this step is skipped and
    // only the final address check remains.
    if (state == "authorization") {
        report("Αποστολή εξουσιοδότησης Taxisnet…");
        click_action("Αποστολή", Seconds(DEFAULT_TIMEOUT_SECONDS), false);
    }

    if (!wait_for(within(DEFAULT_TIMEOUT_SECONDS), [&] { return is_portal_address(browser.current_url()); })) {
        throw AutomationError("Δεν ολοκληρώθηκε η είσοδος στην υπηρεσία σχολών οδηγών.");
    }
}

// Opens the candidates list by clicking its entry on the portal and, if that doesn't lead to a
// usable list, by loading the configured address. On return the filter field is visible and
// enabled, as apply_candidate_filter needs.
void KyvraAutomation::open_candidates() {
    // Tests shorten every wait alike; runs keep the real time-outs.
    const auto within = [this](double seconds) { return in_seconds(seconds * wait_scale_); };
    webdriver::Session& browser = session();
    report("Άνοιγμα «Διαχείριση Υποψήφιων Οδηγών»…");

    // In order of preference: every poll tries the selectors from the top and takes the first
    // visible element, so the text match is used only when neither CSS selector shows anything.
    const std::vector<std::pair<By, std::string>> entries = {
        {By::Css, "button[data-cy='driving-licenses-btn']"},
        {By::Css, "a[href$='/candidates'], a[href$='candidates']"},
        {By::XPath, "//*[self::a or self::button][contains(normalize-space(.), 'Υποψήφιων Οδηγών')]"},
    };
    bool clicked = false;
    // Each attempt waits up to 12 seconds for an entry, so about 36 seconds can pass before the
    // direct address is tried. Failing all three isn't an error yet.
    for (int attempt = 0; attempt < 3 && !clicked; ++attempt) {
        try {
            const Element entry = wait_until(within(12), [&]() -> std::optional<Element> {
                for (const auto& [by, selector] : entries) {
                    const auto shown = visible(browser.find_elements(by, selector));
                    if (!shown.empty()) {
                        return shown.front();
                    }
                }
                return std::nullopt;
            });
            click(entry);
            clicked = true;
        } catch (const webdriver::WebDriverError&) {
            // A time-out, a stale entry or another browser error: the next attempt looks again.
        }
    }

    // Both the address and an enabled field are required, because in a page that builds itself by
    // script the address can change before the field can be used.
    auto ready = [&] {
        if (!contains(browser.current_url(), DRIVING_SCHOOL_CANDIDATES_PATH)) {
            return false;
        }
        for (const Element& field : visible(browser.find_elements(By::Css, FILTER_FIELD))) {
            if (field.is_enabled()) {
                return true;
            }
        }
        return false;
    };
    auto ready_within = [&](double seconds) {
        return wait_for(within(seconds), [&] {
            try {
                // The page may replace the field between finding it and asking whether it is
                // enabled. That counts as "not ready yet"; uncaught, it would leave wait_for as an
                // exception.
                return ready();
            } catch (const webdriver::StaleElementError&) {
                return false;
            }
        });
    };
    // Without a successful click there is nothing to wait for, so the 12 seconds are skipped and
    // the address is loaded at once.
    if (clicked && ready_within(12)) {
        return;
    }
    report("Η αρχική επιλογή δεν ανταποκρίθηκε· νέα προσπάθεια…");
    browser.navigate(inputs_.services.driving_school_candidates_url());
    if (!ready_within(DEFAULT_TIMEOUT_SECONDS)) {
        throw AutomationError("Δεν άνοιξε η «Διαχείριση Υποψήφιων Οδηγών».");
    }
}

// Filters the list and returns the links it then shows, possibly none. The filter counts as
// applied only when the address carries the query as its "name" value; text in the field alone
// isn't enough. Throws when the field can't be filled or the address never follows.
std::vector<Element> KyvraAutomation::apply_candidate_filter(const std::string& raw_query) {
    // Tests shorten every wait alike; runs keep the real time-outs.
    const auto within = [this](double seconds) { return in_seconds(seconds * wait_scale_); };
    webdriver::Session& browser = session();
    const std::string query = trimmed(raw_query);

    // Looks the field up anew on every call, since an element kept from before a page update could
    // be stale.
    auto filter_field = [&]() -> std::optional<Element> {
        for (const Element& field : visible(browser.find_elements(By::Css, FILTER_FIELD))) {
            if (field.is_enabled()) {
                return field;
            }
        }
        return std::nullopt;
    };
    // Reads the live property, because the attribute doesn't follow typing. The value is trimmed
    // like the query it is compared with; anything but a string counts as empty.
    auto field_value = [](const Element& field) {
        const Json value = field.property("value");
        return value.is_string() ? trimmed(value.get<std::string>()) : std::string();
    };

    bool filled = false;
    for (int attempt = 0; attempt < 3 && !filled; ++attempt) {
        try {
            const Element field = wait_until(within(DEFAULT_TIMEOUT_SECONDS), filter_field);
            click(field);
            // Selects and deletes what is there, so that the text of an earlier search doesn't
            // stay in front of the new one when choose_candidate searches again.
            field.send_keys(std::string(webdriver::keys::CONTROL) + "a");
            field.send_keys(webdriver::keys::BACKSPACE);
            field.send_keys(query);
            if (field_value(field) != query) {
                // The page's framework listens to the input's own value setter and its events.
                browser.execute_script(R"JS(
const field = arguments[0];
const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
setter.call(field, arguments[1]);
field.dispatchEvent(new Event('input', {bubbles: true}));
field.dispatchEvent(new Event('change', {bubbles: true}));
field.dispatchEvent(new KeyboardEvent('keyup', {bubbles: true, key: 'Unidentified'}));
)JS",
                                       Json::array({field.reference(), query}));
            }
            // Read back after either way of filling, since the page may still reject or change the
            // text; a difference leads to another attempt.
            filled = field_value(field) == query;
        } catch (const webdriver::WebDriverError&) {
            // A time-out, a field the page replaced or another browser error: the next attempt.
        }
    }
    if (!filled) {
        throw AutomationError("Δεν ήταν δυνατή η συμπλήρωση του επωνύμου στο φίλτρο μαθητών.");
    }

    // Compares decoded text: an address with "name=%CE%91+%CE%92" matches the query "Α Β". A
    // missing "name" never matches.
    auto address_has_query = [&] { return query_value(browser.current_url(), "name") == query; };
    if (!wait_for(within(6), address_has_query)) {
        // If the page doesn't put the query in the address within 6 seconds, the filtered address
        // is loaded directly. The field and the address are then both checked again.
        browser.navigate(candidates_address(browser.current_url(), inputs_.services.driving_school_portal, query));
        const bool shown = wait_for(within(DEFAULT_TIMEOUT_SECONDS), [&] {
            try {
                return filter_field().has_value();
            } catch (const webdriver::StaleElementError&) {
                return false;
            }
        });
        if (!shown || !wait_for(within(10), address_has_query)) {
            throw AutomationError("Το φίλτρο μαθητών δεν δέχτηκε το επώνυμο.");
        }
    }

    // The list reloads after the filter: let the spinner come and go before reading it.
    pause(0.9);
    // The pause before this matters: a spinner that hasn't appeared yet would end the wait at
    // once. The result is ignored, so after 15 seconds the list is read as it stands.
    wait_for(within(15), [&] { return visible(browser.find_elements(By::Css, SPINNERS)).empty(); });
    pause(0.4);
    return candidate_links();
}

// Returns one link per address, in order of first appearance. Links at A, B and A again give two
// entries: the second A element in first place, then B. Without this, one candidate linked twice
// would look like two results.
std::vector<Element> KyvraAutomation::candidate_links() {
    std::vector<std::string> addresses;
    std::map<std::string, std::size_t> position;
    std::vector<Element> links;
    for (const Element& link : visible(session().find_elements(By::Css, RESULT_LINKS))) {
        std::string address;
        try {
            address = link_address(link);
        } catch (const webdriver::StaleElementError&) {
            // A link replaced while the list is being read is left out rather than failing the
            // whole search.
            continue;
        }
        // Only links to a record's view or create page count as results; other links that match
        // the selector are dropped.
        if (!ends_with(address, "/view") && !ends_with(address, "/create")) {
            continue;
        }
        if (const auto known = position.find(address); known != position.end()) {
            links[known->second] = link;
            continue;
        }
        position.emplace(address, links.size());
        links.push_back(link);
    }
    return links;
}

// Searches, settles on one record and clicks its link. False means the user gave up at a prompt;
// finding nothing after the retries, or losing the chosen row, throws.
bool KyvraAutomation::choose_candidate(std::string query, const std::string& tax_id) {
    report("Αναζήτηση μαθητή στη σχολή οδηγών…");
    std::vector<Element> results = apply_candidate_filter(query);

    // Skipped when the first search already used the tax number, as repeating it would bring
    // nothing new.
    if (results.empty() && !tax_id.empty() && query != tax_id) {
        const auto by_tax_id =
            ask(std::make_shared<UiPrompt>("yes_no", "Εναλλακτική αναζήτηση με Α.Φ.Μ.",
                                           "Δεν βρέθηκε αποτέλεσμα με το επώνυμο. Στο PDF αναγνωρίστηκε το Α.Φ.Μ. " +
                                               tax_id + ". Θέλετε να γίνει αναζήτηση με αυτό;"));
        if (by_tax_id == std::string(PROMPT_YES)) {
            report("Δοκιμή αναζήτησης με το επιβεβαιωμένο Α.Φ.Μ.…");
            query = tax_id;
            results = apply_candidate_filter(query);
        }
    }
    // With the first search and the one by tax number, these two retries allow at most four
    // searches. A cancelled or blank answer ends the method at once.
    for (int retry = 0; retry < 2 && results.empty(); ++retry) {
        const auto answer = ask(std::make_shared<UiPrompt>(
            "text", "Δεν βρέθηκε μαθητής",
            "Δεν βρέθηκε αποτέλεσμα. Πληκτρολογήστε ξανά επώνυμο ή Α.Φ.Μ. για νέα αναζήτηση:",
            std::vector<PromptOption>{}, query));
        if (!answer || trimmed(*answer).empty()) {
            return false;
        }
        query = trimmed(*answer);
        results = apply_candidate_filter(query);
    }
    if (results.empty()) {
        throw AutomationError("Δεν βρέθηκε μαθητής με τα στοιχεία αναζήτησης.");
    }

    // Uses the text of the nearest table row, then the link's own text, then a number such as
    // "Αποτέλεσμα 1" for index 0. Browser errors only make the label poorer; they don't stop the
    // choice.
    const auto label_of = [](const Element& link, std::size_t index) {
        std::string label;
        try {
            const auto rows = link.find_elements(By::XPath, "ancestor::tr[1]");
            label = collapse_space(rows.empty() ? link.text() : rows.front().text());
        } catch (const webdriver::WebDriverError&) {
            try {
                label = collapse_space(link.text());
            } catch (const webdriver::WebDriverError&) {
            }
        }
        return label.empty() ? "Αποτέλεσμα " + std::to_string(index + 1) : label;
    };
    // With the candidate's tax number known, a row must show it before anything is chosen without
    // the user: a surname alone matches other people.
    const std::string tax_digits = digits_of(tax_id);
    std::vector<PromptOption> matching;
    std::vector<PromptOption> others;
    for (std::size_t i = 0; i < results.size(); ++i) {
        const std::string label = label_of(results[i], i);
        const std::string address = link_address(results[i]);
        // The number is looked for in the label, so a row whose text couldn't be read lands among
        // the others and isn't chosen without asking.
        if (!tax_digits.empty() && shows_tax_number(label, tax_digits)) {
            matching.push_back({"✓ Ίδιο Α.Φ.Μ. — " + label, address});
        } else {
            others.push_back({label, address});
        }
    }

    std::string chosen;
    // One result is taken without asking only if no tax number is known or its row shows it. One
    // result lacking the known number is put to the user, and so are two or more results, even
    // when one of them matches.
    if (results.size() == 1 && (tax_digits.empty() || !matching.empty())) {
        chosen = link_address(results.front());
    } else {
        std::string message;
        if (tax_digits.empty()) {
            // The plural is right here: with no tax number known, a single result has already been
            // taken above.
            message = "Βρέθηκαν περισσότερες από μία εγγραφές. Επιλέξτε τον σωστό μαθητή:";
        } else if (matching.empty()) {
            message = std::string(results.size() == 1 ? "Βρέθηκε μία εγγραφή, αλλά δεν"
                                                      : "Βρέθηκαν περισσότερες από μία εγγραφές, αλλά καμία δεν") +
                      " έχει το Α.Φ.Μ. " + tax_id +
                      " του μαθητή. Ελέγξτε τα στοιχεία πριν επιλέξετε· αν κανένα δεν ταιριάζει, πατήστε "
                      "«Ακύρωση»:";
        } else {
            message = "Βρέθηκαν περισσότερες από μία εγγραφές. Πρώτη, με «✓», είναι η εγγραφή με το Α.Φ.Μ. " + tax_id +
                      " του μαθητή. Επιλέξτε τον σωστό μαθητή:";
        }
        // Matching rows go first, as the message says. The move empties `matching`, so it has to
        // come after the tests on it that pick the message.
        std::vector<PromptOption> options = std::move(matching);
        for (const PromptOption& option : others) {
            options.push_back(option);
        }
        const auto answer =
            ask(std::make_shared<UiPrompt>("choice", "Επιλογή μαθητή", std::move(message), std::move(options)));
        if (!answer) {
            return false;
        }
        chosen = *answer;
    }

    // The links are read again because the user may have taken a while to answer and the earlier
    // elements may be stale. The address is what identifies the chosen record across the two
    // readings.
    std::vector<Element> same;
    for (const Element& link : candidate_links()) {
        try {
            if (link_address(link) == chosen) {
                same.push_back(link);
            }
        } catch (const webdriver::StaleElementError&) {
        }
    }
    // Nothing is clicked unless exactly one link still leads to the chosen address; a row that has
    // left the list gives zero.
    if (same.size() != 1) {
        throw AutomationError("Η επιλεγμένη εγγραφή μαθητή δεν είναι πλέον διαθέσιμη.");
    }
    click(same.front());
    return true;
}

} // namespace korvel::helper
