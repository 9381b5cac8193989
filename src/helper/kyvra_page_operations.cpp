// The page operations every step is built from: waiting for one element, clicking past a cookie
// notice, pressing an action by its text, waiting for the page to move on and choosing a radio by
// its label.

#include "helper/helper_errors.h"
#include "helper/kyvra_automation.h"
#include "helper/kyvra_automation_waits.h"
#include "helper/page_text.h"
#include "helper/webdriver/errors.h"
#include "helper/webdriver/session.h"

namespace korvel::helper {

namespace {

using webdriver::By;
using webdriver::Element;
using webdriver::WebDriverError;
using namespace automation;

// Running out of this limit is not an error: wait_for_page_transition only reports the delay and
// returns. Like the other limits here it is multiplied by wait_scale_ at the point of use, so at a
// scale of 2 the wait lasts up to 40 seconds.
constexpr Seconds TRANSITION_TIMEOUT{20};
// Short, because an intercepted click means that whatever covers the element is already on the
// page.
constexpr Seconds NOTICE_AFTER_INTERCEPT_TIMEOUT{2};
constexpr Seconds NOTICE_CLOSING_TIMEOUT{10};
constexpr auto TRANSITION_POLL = std::chrono::milliseconds(250);
constexpr auto NOTICE_POLL = std::chrono::milliseconds(200);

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

constexpr const char* SCROLL_TO_CENTRE = "arguments[0].scrollIntoView({block: 'center', inline: 'center'});";

// The cases repeat the numeric values of Locator, which wait_unique casts to int. Any value other
// than 1 or 2 is searched as CSS, so a new or renumbered Locator needs a matching case here.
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

} // namespace

// Several matches are treated like none: polling goes on until exactly one is left. A page that
// briefly shows two matching buttons and then one yields the remaining one instead of failing at
// once.
Element KyvraAutomation::wait_unique(Locator kind, const std::string& selector, Seconds timeout,
                                     const std::string& description, bool visible_only) {
    std::size_t last_count = 0;
    const auto found = poll(timeout * wait_scale_, POLL, [&]() -> std::optional<Element> {
        std::vector<Element> elements = session().find_elements(by(static_cast<int>(kind)), selector);
        if (visible_only) {
            elements = visible(elements);
        }
        // Counted after the visibility filter and overwritten on each poll, so the error below
        // describes the last look: 3 reports three matches instead of one, 0 reports that nothing
        // was found.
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

// Tries a real click, then a second one if a cookie notice was in the way, and finally a click by
// script. A stale element is not caught here; it passes up to click_action, which finds the button
// again.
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
    // Reached when the element is covered by something other than the notice, is still blocked
    // after the notice closed, or is not interactable.
    session().execute_script(SCRIPT_CLICK, target);
}

void KyvraAutomation::click_action(const std::string& text, Seconds timeout, bool wait_for_transition) {
    // When the acknowledgement button is itself the target, dismissing the notice first would
    // press it and leave wait_unique below with nothing to find.
    if (text != COOKIE_ACK) {
        dismiss_cookie_notice();
    }
    // Only a stale element leads to another attempt; a timeout in wait_unique ends the call at
    // once. Each attempt starts with the full timeout again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        try {
            const Element action = wait_unique(Locator::XPath, action_xpath(text), timeout, text);
            // Read before the click, since afterwards it could already be the new page's address
            // and the transition would go unnoticed.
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
    // Either a new address or the disappearance of the pressed button counts as moving on, which
    // also covers pages that replace their content under the same address.
    const bool moved = poll(TRANSITION_TIMEOUT * wait_scale_, TRANSITION_POLL, [&] {
        if (session().current_url() != previous_url) {
            return true;
        }
        try {
            return !previous.is_displayed();
        } catch (const webdriver::StaleElementError&) {
            // A stale button proves that the page moved on. Letting the error out would make
            // click_action repeat a press that had already worked.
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
    // Used twice: first to wait for the button, then to confirm that it has gone.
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
        // Clicked by script rather than through click(), which calls this method itself when a
        // click is intercepted. A failure here is ignored because the poll below decides whether
        // the notice closed.
        session().execute_script(SCRIPT_CLICK, Json::array({button->reference()}));
    } catch (const WebDriverError&) {
    }
    if (!poll(NOTICE_CLOSING_TIMEOUT * wait_scale_, NOTICE_POLL, [&] { return !find().has_value(); })) {
        throw AutomationError("Η ενημέρωση cookies του Kyvra δεν έκλεισε.");
    }
    return true;
}

void KyvraAutomation::select_radio_by_label(const std::string& label_text) {
    // The text matches any part of a label, so it must be distinctive enough to fit a single one.
    // It is placed between single quotes in the XPath and must not contain one.
    const Element label = wait_unique(Locator::XPath, "//label[contains(normalize-space(.), '" + label_text + "')]",
                                      DEFAULT_TIMEOUT, label_text);
    std::optional<Element> radio;
    // A radio nested in the label wins if it is the only one; otherwise the label's "for"
    // attribute names the id to look up.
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
    // The label is clicked, not the radio, and the radio's state is read again afterwards because
    // a click that raises no error does not prove the choice was taken.
    if (!radio->is_selected()) {
        click(label);
        if (!radio->is_selected()) {
            throw AutomationError("Δεν επιλέχθηκε το «" + label_text + "».");
        }
    }
}

} // namespace korvel::helper
