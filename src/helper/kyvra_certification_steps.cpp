// The certification service's pages in the order a run walks them: the start page, the sign-in
// provider, TAXISnet, the intermediate pages, the upload form and the SMS choice.

#include "helper/helper_errors.h"
#include "helper/helper_settings.h"
#include "helper/kyvra_automation.h"
#include "helper/kyvra_automation_waits.h"
#include "helper/page_text.h"
#include "helper/webdriver/errors.h"
#include "helper/webdriver/session.h"

#include <algorithm>

namespace korvel::helper {

namespace {

using webdriver::By;
using webdriver::Element;
using webdriver::WebDriverError;
using namespace automation;

// Open_taxisnet hands this to dismiss_cookie_notice for the page before the provider choice. The
// later call in advance_to_upload keeps the default of zero.
constexpr Seconds NOTICE_BEFORE_PROVIDER_TIMEOUT{15};
// How long one field gets to show the PDF after the path was typed. set_upload_file can spend it
// twice on a field and upload_pdf makes up to two rounds, so one field that keeps refusing can
// cost 4 × 5 = 20 seconds at a wait scale of 1.
constexpr Seconds FILE_FIELD_TIMEOUT{5};
constexpr auto PAGE_STATE_POLL = std::chrono::milliseconds(250);

// The limit is tested only after the page has been read, so an upload form reached by the sixth
// click is still accepted; a seventh page asking for "Συνέχεια" ends the run. The error text
// spells the six out in words and has to change along with this number.
constexpr int MAX_CONTINUE_CLICKS = 6;

// Only the description handed to the waits; the button itself is found through PROVIDER_XPATH.
constexpr const char* PROVIDER = "ΓΓΠΣΨΔ (Κωδικοί Taxisnet)";
// The two parts of the label are matched separately, so a change in the words or brackets between
// them does not lose the button.
constexpr const char* PROVIDER_XPATH =
    "//button[contains(normalize-space(.), 'ΓΓΠΣΨΔ') and contains(normalize-space(.), 'Taxisnet')]";
constexpr const char* START_RADIO = "input[type='radio'][name='choice'][value='document']";
constexpr const char* START_CHOICE = "Ψηφιακή Βεβαίωση Εγγράφου";
// Matches on contained text, so a picker whose label carries more than these words is still found.
// wait_for_upload_inputs uses it to put the inputs behind a visible picker first.
constexpr const char* PICKER_XPATH =
    "//*[self::a or self::button or self::label][contains(normalize-space(.), 'Επιλέξτε αρχείο')]";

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

// An empty field answers count 0, an empty name and size -1, the same values a default
// FileSelection holds.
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

} // namespace

// Loads the start page, selects the document choice and leaves through "Συνέχεια". Returns only
// after the page transition, because open_taxisnet looks for a "Συνέχεια" of its own and must not
// find this one.
void KyvraAutomation::open_service() {
    report("Άνοιγμα της υπηρεσίας Kyvra Docs…");
    session().navigate(inputs_.services.start_url());
    const Element radio = wait_unique(Locator::Css, START_RADIO, DEFAULT_TIMEOUT, START_CHOICE);
    // A choice the page has already made is left alone.
    if (!radio.is_selected()) {
        try {
            // If this click fails, the nearest enclosing label is clicked instead. A service that
            // stopped answering is rethrown first, since another click could not help there.
            click(radio);
        } catch (const ServiceUnreachable&) {
            throw;
        } catch (const AutomationError&) {
            // A notice that would not close: its label takes the click as well.
            const std::vector<Element> labels = radio.find_elements(By::XPath, "ancestor::label[1]");
            // Without an enclosing label there is no second way, so the original click failure
            // goes on to the caller.
            if (labels.empty()) {
                throw;
            }
            click(labels.front());
        }
    }
    // A click that raised no error does not prove the choice took effect, so the radio is read
    // again before moving on.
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
    // Read before the click: wait_for_page_transition needs the old address and the old element to
    // tell the new page from this one.
    const std::string address = session().current_url();
    click(provider);
    wait_for_page_transition(provider, address, PROVIDER);
}

// Fills in and sends the sign-in form, or, when the user signs in by hand, only waits for the form
// and shows the instruction. The long wait for the person is not here but in authorize(), which
// run_steps() calls next.
void KyvraAutomation::authenticate() {
    const Element user_field = wait_unique(Locator::Id, "j_username", DEFAULT_TIMEOUT, "Χρήστης Taxisnet");
    if (!inputs_.fill_credentials) {
        report("Συνδεθείτε χειροκίνητα στο Taxisnet. Η εφαρμογή περιμένει έως 5 λεπτά…");
        return;
    }
    // The credentials go only to a sign-in page at one of the configured TAXISnet origins, checked
    // right before each field is typed into: a look-alike form elsewhere gets nothing.
    const auto require_official_page = [this] {
        // Asked of the browser on each call rather than remembered, because the page can change
        // between two fields.
        const std::string address = session().current_url();
        if (!inputs_.services.is_taxisnet_sign_in_origin(address)) {
            const std::string origin = url_origin(address);
            throw AutomationError("Η σελίδα σύνδεσης δεν βρίσκεται σε επίσημη διεύθυνση Taxisnet" +
                                  (origin.empty() ? std::string() : " (" + origin + ")") +
                                  ". Οι κωδικοί δεν συμπληρώθηκαν. Ελέγξτε τις ρυθμίσεις υπηρεσιών ή "
                                  "συνδεθείτε χειροκίνητα.");
        }
    };
    // Checked before the status line claims the official page and before the wait for the password
    // field; type_secret then repeats the check for each field.
    require_official_page();
    report("Συμπλήρωση κωδικών μόνο στην επίσημη σελίδα Taxisnet…");
    const Element password_field = wait_unique(Locator::Id, "j_password", DEFAULT_TIMEOUT, "Κωδικός Taxisnet");
    const auto type_secret = [&](const Element& field, const std::string& secret) {
        require_official_page();
        try {
            // Typing adds to what a field already holds, so any text in it is removed first.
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

// Presses "Αποστολή" on the authorisation page. In a run with sign-in by hand the person is waited
// for first, under the much longer manual time-out, so that the ordinary time-out of click_action
// does not run while someone is still typing.
void KyvraAutomation::authorize() {
    if (!inputs_.fill_credentials) {
        wait_for_sign_in_by_hand();
    }
    report("Αναμονή για την εξουσιοδότηση Taxisnet…");
    click_action("Αποστολή", DEFAULT_TIMEOUT, true);
}

void KyvraAutomation::wait_for_sign_in_by_hand() {
    // The instruction to sign in stays on screen until the sign-in is over: the authorisation
    // page is shown, or TAXISnet has sent the browser back to the service. A form sent with a wrong
    // password comes back and is waited for again; a page between two documents is neither.
    const UserWait waiting(*this);
    const std::string authorization = action_xpath("Αποστολή");
    // Only origins are compared, so a return to any path of the service counts as signed in.
    const std::string service = url_origin(inputs_.services.certification_service);
    const bool signed_in = poll(MANUAL_LOGIN_TIMEOUT * wait_scale_, POLL, [&] {
        return !visible(session().find_elements(By::XPath, authorization)).empty() ||
               url_origin(session().current_url()) == service;
    });
    if (!signed_in) {
        throw AutomationError("Η σύνδεση στο Taxisnet δεν ολοκληρώθηκε μέσα σε 5 λεπτά. Ξεκινήστε ξανά με «Έναρξη».");
    }
}

// Walks a varying number of intermediate pages. Each turn waits until the page is clearly one of
// two kinds: the upload form, which ends the walk, or a page with a single usable "Συνέχεια",
// which is pressed.
void KyvraAutomation::advance_to_upload() {
    report("Μετάβαση στη φόρμα μεταφόρτωσης…");
    int clicks = 0;
    while (true) {
        // Declared outside the polled lambda so that the time-out message can give the counts last
        // seen.
        long long file_inputs = 0;
        long long continue_buttons = 0;
        const auto state = poll(DEFAULT_TIMEOUT * wait_scale_, PAGE_STATE_POLL, [&]() -> std::optional<std::string> {
            bool parsed = false;
            try {
                const Json counts = session().execute_script(PAGE_STATE, Json::array({action_xpath(CONTINUE)}));
                // An answer of another shape counts as a page that is not ready, and the poll goes
                // on.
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
            // Tested before the button because the upload form has a "Συνέχεια" too. Counts of [1,
            // 1, true] therefore mean "upload", and the button is not pressed before a PDF is
            // chosen.
            if (file_inputs > 0) {
                return "upload";
            }
            // Exactly one action on a parsed page. [0, 2, true] is ambiguous and [0, 1, false] may
            // still gain file inputs, so both are looked at again.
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
        // The address only picks the status text; the click is the same for both branches.
        if (session().current_url().find("/personal_info/") != std::string::npos) {
            report("Επιβεβαίωση προσωπικών στοιχείων και επιλογή «Συνέχεια»…");
        } else {
            report("Μετάβαση στο επόμενο βήμα (" + std::to_string(clicks + 1) + ")…");
        }
        // Waits for the transition, since otherwise the next turn could read the same page again
        // and press its button twice.
        click_action(CONTINUE, DEFAULT_TIMEOUT, true);
        ++clicks;
    }
}

// Collects candidate file inputs in the order worth trying: those tied to a visible "Επιλέξτε
// αρχείο" first, then the rest of the page. With inputs A and B and a picker whose "for" names B,
// the result is B, A. The list returned is never empty; a time-out throws.
std::vector<Element> KyvraAutomation::wait_for_upload_inputs() {
    std::size_t counted = 0;
    auto fields = poll(DEFAULT_TIMEOUT * wait_scale_, POLL, [&]() -> std::optional<std::vector<Element>> {
        std::vector<Element> found;
        const auto add = [&found](const Element& element) {
            // The sweep over the whole page meets the pickers' inputs again; keeping the first
            // occurrence preserves their place at the front.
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
                    // On the ancestor axis [1] is the nearest match, so this takes the inputs of
                    // the smallest enclosing block that has any.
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
            // The page changed during the look, so the partial list is dropped and built anew at
            // the next poll.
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

// An answer that is not an object leaves the defaults, which set_upload_file reads as no file
// selected.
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

// Types the path into the field and believes it only once the page itself reports the file.
// Failures of the driver lead to a second try on the exposed field. A stale element is rethrown at
// once, as no retry on the same reference can succeed.
KyvraAutomation::FileSelection KyvraAutomation::set_upload_file(const Element& field,
                                                                const std::filesystem::path& pdf) {
    const std::string path = string_path(pdf);
    const std::string name = fold_text(path_utf8(pdf.filename()));
    const auto accepted = [&]() -> std::optional<FileSelection> {
        return poll(FILE_FIELD_TIMEOUT * wait_scale_, POLL, [&]() -> std::optional<FileSelection> {
            try {
                FileSelection selection = selected_file(field);
                // Only the name is compared, with both sides passed through fold_text; the size
                // and value are not checked.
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
        // The script also empties the field, so a selection seen afterwards comes from the second
        // typing.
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

// Offers the PDF to each candidate field until one takes it, then sets the language and continues.
// The fields are looked up afresh for the second round, because a page that redrew itself leaves
// the first references stale.
void KyvraAutomation::upload_pdf() {
    const std::string name = path_utf8(inputs_.pdf_path.filename());
    report("Επιλογή PDF: " + name);
    std::size_t most_candidates = 0;
    bool accepted = false;
    for (int round = 0; round < 2 && !accepted; ++round) {
        const std::vector<Element> fields = wait_for_upload_inputs();
        // Keeps the larger count of the two rounds for the error message: 3 fields, then 1,
        // reports 3.
        most_candidates = std::max(most_candidates, fields.size());
        for (const Element& field : fields) {
            try {
                // A normal return already means the file was accepted, so the selection is not
                // needed here. A refusal or a stale field moves on to the next candidate.
                set_upload_file(field, inputs_.pdf_path);
                accepted = true;
                break;
            } catch (const ServiceUnreachable&) {
                throw;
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

// Ends the automatic part of the walk with the SMS choice selected but not submitted. run_steps()
// goes straight on to save_verified_pdf() while the user finishes the page.
void KyvraAutomation::choose_sms() {
    report("Επιλογή επιβεβαίωσης με SMS…");
    select_radio_by_label("Με αποστολή SMS στο κινητό σας");
    // The user presses "Συνέχεια" and types the one-time code; it never passes through the run.
    report("Επιλέχθηκε SMS. Πατήστε «Συνέχεια», πληκτρολογήστε τον κωδικό που λάβατε και συνεχίστε. Η εφαρμογή "
           "περιμένει τη σελίδα «Αποθήκευση»…");
}

} // namespace korvel::helper
