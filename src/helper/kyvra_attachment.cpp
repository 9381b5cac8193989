// Pro edition: the portal's "Προσθήκη Επισυναπτόμενου Αρχείου" dialog on a candidate's record, the
// attachment type that fits the declaration, and the certified PDF put into the drop zone.

#include "helper/helper_errors.h"
#include "helper/helper_settings.h"
#include "helper/kyvra_automation.h"
#include "helper/page_text.h"
#include "helper/webdriver/errors.h"
#include "helper/webdriver/session.h"
#include "helper/webdriver/wait.h"

#include <QString>

#include <algorithm>
#include <thread>

namespace korvel::helper {

using webdriver::By;
using webdriver::Element;
using webdriver::wait_until;

namespace {

using Millis = std::chrono::milliseconds;

// The cast cuts off fractions of a millisecond: 1.5 gives 1500 ms, while 0.0004 gives 0 ms.
Millis in_seconds(double seconds) {
    return Millis(static_cast<long long>(seconds * 1000));
}

// These pauses take the seconds as given; unlike the waits built with `within`, they are not
// multiplied by wait_scale_.
void pause(double seconds) {
    webdriver::stoppable_sleep(in_seconds(seconds));
}

// simplified() trims both ends and turns each inner run of whitespace, line breaks included, into
// one space, so a label laid out over two lines becomes one.
std::string collapse_space(const std::string& text) {
    return QString::fromStdString(text).simplified().toStdString();
}

bool contains(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
}

// The fold stops at the first part that is missing; with no parts it yields true.
template <typename... Parts>
bool contains_all(const std::string& text, Parts... parts) {
    return (contains(text, parts) && ...);
}

// Serves twice: as the second text tried for the action that opens the dialog, and as the label of
// the button inside it that submits the file.
const char* const ADD_FILE = "Προσθήκη αρχείου";
// The portal's word for a file it refuses ("ΜΗ ΑΠΟΔΕΚΤΟ", "Μη αποδεκτός τύπος"), folded.
const char* const REFUSED = "ΜΗ ΑΠΟΔΕΚΤ";
// About two lines of the helper window's status line at its narrowest.
constexpr std::size_t REFUSAL_POINT_LIMIT = 160;
const char* const DIALOGS = "mat-dialog-container, .mat-mdc-dialog-container, [role='dialog']";
// Includes the dialogs themselves, because the refusal can stand inside the upload dialog and not
// in a separate notice.
const char* const REJECTION_NOTICES =
    "mat-dialog-container, .mat-mdc-dialog-container, [role='alert'], simple-snack-bar, .mat-mdc-snack-bar-label";
// Leaves the dialogs out: this one is read after the upload dialog has closed, for failure notices
// alone.
const char* const NOTICES = "[role='alert'], simple-snack-bar, .mat-mdc-snack-bar-label";
const char* const TYPE_LIST_IN_MODAL = "gdme-upload-attachment-modal mat-select[name='selectAttachmentType']";
const char* const DROPZONE_INPUT = "gdme-attachment-uploader ngx-dropzone input[type='file'][id^='attachment-']";
const char* const DROPZONE_ANY_INPUT = "gdme-attachment-uploader ngx-dropzone input[type='file']";
// Names the modal component itself because this query starts at the document root, whereas the two
// selectors above are searched from the dialog element.
const char* const DEVTOOLS_DROPZONE_INPUT =
    "gdme-upload-attachment-modal ngx-dropzone input[type='file'][id^='attachment-']";

// The dialog that holds the portal's upload form, as Angular Material wraps it.
std::optional<Element> upload_modal(webdriver::Session& browser) {
    // Starts from the portal's own component and climbs to the dialog around it, so another open
    // dialog is not mistaken for the upload form. A StaleElementError is not caught here and
    // reaches the caller.
    for (const Element& modal : visible(browser.find_elements(By::Css, "gdme-upload-attachment-modal"))) {
        // On the ancestor axis [1] is the nearest match. The role='dialog' form is tried when no
        // mat-dialog-container encloses the component.
        for (const char* ancestor : {"ancestor::mat-dialog-container[1]", "ancestor::*[@role='dialog'][1]"}) {
            const auto found = modal.find_elements(By::XPath, ancestor);
            if (!found.empty()) {
                if (found.front().is_displayed()) {
                    return found.front();
                }
                // A hidden container settles the matter for this component: the second ancestor
                // form is not tried, and the next component is looked at.
                break;
            }
        }
    }
    return std::nullopt;
}

std::vector<Element> displayed_options(webdriver::Session& browser) {
    return visible(browser.find_elements(By::Css, "mat-option"));
}

// The text of the first displayed notice that says the portal refused the file, as the page lays
// it out in lines.
std::optional<std::string> rejection(webdriver::Session& browser) {
    for (const Element& notice : visible(browser.find_elements(By::Css, REJECTION_NOTICES))) {
        try {
            const std::string text = notice.text();
            // Folding serves the comparison alone; the text goes back unfolded with its line
            // breaks, which refused_file_error() passes on to notice_point().
            if (contains(fold_text(text), REFUSED)) {
                return text;
            }
        } catch (const webdriver::StaleElementError&) {
        }
    }
    return std::nullopt;
}

// Expects a name that has already been through fold_text(). The name may be just a part of the
// preview's text, so a label that also shows a file size still counts.
bool has_preview(webdriver::Session& browser, const std::string& folded_name) {
    const auto modal = upload_modal(browser);
    if (!modal) {
        return false;
    }
    for (const Element& preview :
         visible(modal->find_elements(By::Css, "ngx-dropzone-preview ngx-dropzone-label, ngx-dropzone-preview"))) {
        try {
            if (contains(fold_text(preview.text()), folded_name)) {
                return true;
            }
        } catch (const webdriver::StaleElementError&) {
        }
    }
    return false;
}

// The inputs are not filtered by visible(), since drop zones hide them. Inputs with an
// "attachment-" id are preferred, and other file inputs count when there are none. An empty result
// means no dialog or no enabled input yet, so the caller can go on polling.
std::vector<Element> dropzone_inputs(webdriver::Session& browser) {
    const auto modal = upload_modal(browser);
    if (!modal) {
        return {};
    }
    std::vector<Element> inputs = modal->find_elements(By::Css, DROPZONE_INPUT);
    if (inputs.empty()) {
        inputs = modal->find_elements(By::Css, DROPZONE_ANY_INPUT);
    }
    std::vector<Element> enabled;
    for (const Element& input : inputs) {
        try {
            if (input.is_enabled()) {
                enabled.push_back(input);
            }
        } catch (const webdriver::StaleElementError&) {
        }
    }
    return enabled;
}

// A disabled button counts as absent, so waiting for a result here also waits until the form
// accepts its contents. The whole folded label must be equal, not just contain the wanted text.
std::optional<Element> add_button(webdriver::Session& browser) {
    const auto modal = upload_modal(browser);
    if (!modal) {
        return std::nullopt;
    }
    const std::string wanted = fold_text(ADD_FILE);
    for (const Element& button : visible(modal->find_elements(By::Css, "button"))) {
        try {
            if (fold_text(button.text()) == wanted && button.is_enabled()) {
                return button;
            }
        } catch (const webdriver::StaleElementError&) {
        }
    }
    return std::nullopt;
}

// Polls until the portal shows the file's preview (yes) or refuses the file (AutomationError with
// its notice); no when neither happened in time.
bool wait_for_preview(webdriver::Session& browser, const std::string& folded_name, Millis timeout) {
    try {
        return wait_until(timeout, [&]() -> std::optional<bool> {
            // The refusal is checked before the preview, so a file that the portal both lists and
            // refuses is reported as refused.
            if (const auto refused = rejection(browser)) {
                throw refused_file_error(*refused);
            }
            if (has_preview(browser, folded_name)) {
                return true;
            }
            return std::nullopt;
        });
    } catch (const webdriver::TimeoutError&) {
        return false;
    }
}

// Turns a time-out into false for callers that treat it as an ordinary outcome. Other errors are
// not caught here.
template <typename Condition>
bool wait_for(Millis timeout, Condition&& condition) {
    try {
        wait_until(timeout, std::forward<Condition>(condition));
        return true;
    } catch (const webdriver::TimeoutError&) {
        return false;
    }
}

} // namespace

AutomationError refused_file_error(const std::string& notice_text) {
    // The notice can be the whole dialog with every label in it: the status line gets the sentence
    // that refuses the file, the log the notice whole.
    const std::string said = "Η υπηρεσία απέρριψε το PDF: ";
    // The message gets the notice on one line; notice_point() gets it uncollapsed, so it can still
    // use the line breaks.
    return AutomationError(said + collapse_space(notice_text),
                           said + notice_point(notice_text, REFUSED, REFUSAL_POINT_LIMIT));
}

// Returns positions in option_texts, in list order. An option must name an attendance certificate
// and then fit the document type; a document_type other than "theory" is treated as practical
// training. For "theory", three certificates naming ΚΟΚ, then ΠΡΑΚΤΙΚ with ΕΠΙΒΑΤΙΚ, then ΜΟΤΟ
// give {0, 2}.
std::vector<int> matching_attachment_options(const std::vector<std::string>& option_texts,
                                             const std::string& document_type) {
    std::vector<int> positions;
    for (std::size_t i = 0; i < option_texts.size(); ++i) {
        const std::string text = compact_text(option_texts[i]);
        if (!contains_all(text, "ΒΕΒΑΙΩΣΗ", "ΠΑΡΑΚΟΛΟΥΘΗΣΗΣ")) {
            continue;
        }
        const bool fits = document_type == "theory"
                              ? contains(text, "ΚΟΚ") || contains(text, "ΜΟΤΟ")
                              : contains(text, "ΠΡΑΚΤΙΚ") && (contains(text, "ΕΠΙΒΑΤΙΚ") || contains(text, "ΔΙΚΥΚΛ"));
        if (fits) {
            positions.push_back(static_cast<int>(i));
        }
    }
    return positions;
}

// Narrows the choice by the candidate's category and returns positions in option_texts. It looks
// for vehicle words alone, without the certificate words that matching_attachment_options()
// demands, so its result need not be a part of that one's.
std::vector<int> preferred_attachment_options(const std::vector<std::string>& option_texts,
                                              const std::string& document_type, const std::string& requested_category) {
    const std::string category = compact_text(requested_category);
    // Compares the whole category with each code, because a single letter such as A would be found
    // inside many longer texts.
    auto one_of = [&](std::initializer_list<std::string_view> codes) {
        return std::find(codes.begin(), codes.end(), category) != codes.end();
    };
    // Category codes come in Greek or in Latin look-alike letters, depending on who typed them.
    const bool motorcycle = contains(category, "ΜΟΤΟ") || contains(category, "MOTO") ||
                            one_of({"Α", "Α1", "Α2", "ΑΜ", "A", "A1", "A2", "AM"});
    // Within a longer text the letter Β says "car" only beside ΕΡΑΣΙΤΕΧΝΙΚ; otherwise the whole
    // category must be one of the codes.
    const bool car = (contains(category, "ΕΡΑΣΙΤΕΧΝΙΚ") && (contains(category, "Β") || contains(category, "B"))) ||
                     one_of({"Β", "ΒΕ", "B", "BE"});
    std::vector<int> positions;
    // An unknown or empty category expresses no preference, and select_attachment_type() then
    // falls back to the matches by document type.
    if (!motorcycle && !car) {
        return positions;
    }
    const bool theory = document_type == "theory";
    for (std::size_t i = 0; i < option_texts.size(); ++i) {
        const std::string text = compact_text(option_texts[i]);
        const bool for_motorcycle =
            theory ? contains(text, "ΜΟΤΟ") || contains(text, "MOTO") : contains(text, "ΔΙΚΥΚΛ");
        const bool for_car = theory ? contains(text, "ΚΟΚ") : contains(text, "ΕΠΙΒΑΤΙΚ");
        // With category "A2" and "theory", an option naming ΜΟΤΟ is taken and one naming just ΚΟΚ
        // is not. A category that counts as both motorcycle and car takes options of both kinds.
        if ((motorcycle && for_motorcycle) || (car && for_car)) {
            positions.push_back(static_cast<int>(i));
        }
    }
    return positions;
}

// Finds the upload action by its text, clicks it and returns the first displayed dialog. Both
// steps poll, because the page builds its parts after loading.
Element KyvraAutomation::open_upload_dialog() {
    // Tests shorten every wait alike; runs keep the real time-outs.
    const auto within = [this](double seconds) { return in_seconds(seconds * wait_scale_); };
    webdriver::Session& browser = session();
    report("Άνοιγμα μεταφόρτωσης αρχείου στον μαθητή…");
    try {
        const Element action = wait_until(within(DEFAULT_TIMEOUT_SECONDS), [&]() -> std::optional<Element> {
            // The order is a preference within each poll: ADD_FILE is looked for only while no
            // "Μεταφόρτωση" action is displayed.
            for (const char* text : {"Μεταφόρτωση", ADD_FILE}) {
                const auto shown = visible(browser.find_elements(By::XPath, action_xpath(text)));
                if (!shown.empty()) {
                    return shown.back();
                }
            }
            return std::nullopt;
        });
        click(action);
        return wait_until(within(DEFAULT_TIMEOUT_SECONDS), [&]() -> std::optional<Element> {
            const auto shown = visible(browser.find_elements(By::Css, DIALOGS));
            if (shown.empty()) {
                return std::nullopt;
            }
            return shown.front();
        });
    } catch (const webdriver::TimeoutError&) {
        // Both waits end here, so an action that was not found gives the same message as a dialog
        // that did not open.
        throw AutomationError("Δεν άνοιξε το παράθυρο «Προσθήκη Επισυναπτόμενου Αρχείου».");
    }
}

// Reads the offered types, settles on one by rule or by asking the user, then finds it again in
// the live list and clicks it. Returns its text with the whitespace collapsed.
std::string KyvraAutomation::select_attachment_type(const std::string& document_type) {
    // Tests shorten every wait alike; runs keep the real time-outs.
    const auto within = [this](double seconds) { return in_seconds(seconds * wait_scale_); };
    webdriver::Session& browser = session();
    // Uses a list that is already open as it stands, since another click could close it. It
    // returns at least one option or throws, so `texts` below is not empty.
    auto open_options = [&] {
        if (auto shown = displayed_options(browser); !shown.empty()) {
            return shown;
        }
        const Element list = wait_unique(Locator::Css, "mat-select[name='selectAttachmentType']",
                                         Seconds(DEFAULT_TIMEOUT_SECONDS), "Είδος επισυναπτόμενου αρχείου");
        click(list);
        try {
            return wait_until(within(DEFAULT_TIMEOUT_SECONDS), [&]() -> std::optional<std::vector<Element>> {
                auto shown = displayed_options(browser);
                if (shown.empty()) {
                    return std::nullopt;
                }
                return shown;
            });
        } catch (const webdriver::TimeoutError&) {
            throw AutomationError("Δεν εμφανίστηκαν τα διαθέσιμα είδη επισυναπτόμενου αρχείου.");
        }
    };

    std::vector<std::string> texts;
    for (const Element& option : open_options()) {
        texts.push_back(collapse_space(option.text()));
    }
    const std::vector<int> matching = matching_attachment_options(texts, document_type);
    const std::vector<int> preferred =
        pro() ? preferred_attachment_options(texts, document_type, inputs_.connected_requested_category)
              : std::vector<int>{};
    // The order is category match, then document-type match, then the whole list. With four
    // options and no match at all, the candidates become 0 to 3 and the user decides.
    std::vector<int> candidates = !preferred.empty() ? preferred : matching;
    if (candidates.empty()) {
        for (std::size_t i = 0; i < texts.size(); ++i) {
            candidates.push_back(static_cast<int>(i));
        }
    }

    std::string chosen;
    // A single candidate is taken without a question; the report is made only when the category
    // decided it.
    if (candidates.size() == 1) {
        chosen = texts[static_cast<std::size_t>(candidates.front())];
        if (!preferred.empty()) {
            report("Αυτόματη επιλογή σωστού είδους επισυναπτόμενου για " + inputs_.connected_requested_category + ".");
        }
    } else {
        std::vector<PromptOption> options;
        for (const int position : candidates) {
            // The value handed back is the position in `texts`, not in `candidates`: candidates
            // {1, 3} carry the values "1" and "3".
            options.push_back({texts[static_cast<std::size_t>(position)], std::to_string(position)});
        }
        const auto answer = ask(std::make_shared<UiPrompt>(
            "choice", "Είδος επισυναπτόμενου αρχείου",
            matching.empty()
                ? "Δεν αναγνωρίστηκε αυτόματα το κατάλληλο είδος. Επιλέξτε το από τη λίστα:"
                : "Εμφανίζονται περισσότερες από μία κατάλληλες επιλογές. Επιλέξτε ποια θα χρησιμοποιηθεί:",
            std::move(options)));
        // The answer is checked against the offered positions, so a cancelled prompt matches none
        // and ends in the error below.
        const auto picked = std::find_if(candidates.begin(), candidates.end(),
                                         [&](int position) { return answer == std::to_string(position); });
        if (picked == candidates.end()) {
            throw AutomationError("Δεν επιλέχθηκε είδος επισυναπτόμενου αρχείου.");
        }
        chosen = texts[static_cast<std::size_t>(*picked)];
    }

    // The list may have closed while the user chose: open it again and find the text, not the place.
    const std::string wanted = fold_text(chosen);
    std::optional<Element> target;
    for (const Element& option : open_options()) {
        if (fold_text(option.text()) == wanted) {
            target = option;
            break;
        }
    }
    // The options were read anew, so the chosen text can be gone by now; stopping here avoids
    // attaching the file under another type.
    if (!target) {
        throw AutomationError("Η λίστα ειδών επισυναπτόμενου άλλαξε.");
    }
    click(*target);
    pause(0.8);
    return chosen;
}

// True means that the browser took the command, not that the page shows the file; the caller
// confirms that with wait_for_preview(). False sends the caller on to typing the path into the
// input.
bool KyvraAutomation::set_chromium_dropzone_file(const std::filesystem::path& pdf) {
    const std::string browser_name = QString::fromStdString(session().browser_name()).toLower().toStdString();
    if (browser_name != "chrome" && browser_name != "msedge") {
        return false;
    }
    try {
        webdriver::Session& browser = session();
        // Depth -1 asks for the whole tree and pierce goes into frames and shadow roots. The
        // root's node id from this reply is what the query below starts from.
        const Json document = browser.execute_cdp("DOM.getDocument", {{"depth", -1}, {"pierce", true}});
        const Json found = browser.execute_cdp(
            "DOM.querySelector", {{"nodeId", document.at("root").at("nodeId")}, {"selector", DEVTOOLS_DROPZONE_INPUT}});
        const Json node = found.at("nodeId");
        // DevTools answers with node id 0 when the selector matches nothing.
        if (node.get<long long>() == 0) {
            return false;
        }
        // The path is made absolute because the browser, a separate process, need not share the
        // helper's working directory.
        browser.execute_cdp("DOM.setFileInputFiles",
                            {{"nodeId", node}, {"files", Json::array({path_utf8(std::filesystem::absolute(pdf))})}});
        return true;
    } catch (const webdriver::WebDriverError&) {
        return false;
    } catch (const Json::exception&) {
        // A reply without the expected fields, or with another type in them, counts like a failed
        // command.
        return false;
    }
}

// Puts the file into the drop zone, waits for its preview, submits the form and waits for the
// dialog to close, then reads the notices for a failure. The dialog must be open with a type
// chosen; attachment_label is the text used to choose that type again if the submit button stays
// disabled.
void KyvraAutomation::upload_verified_pdf(const std::filesystem::path& pdf, const std::string& attachment_label) {
    // Tests shorten every wait alike; runs keep the real time-outs.
    const auto within = [this](double seconds) { return in_seconds(seconds * wait_scale_); };
    webdriver::Session& browser = session();
    const std::string name = path_utf8(pdf.filename());
    const std::string folded_name = fold_text(name);
    const std::string absolute = path_utf8(std::filesystem::absolute(pdf));

    report("Εισαγωγή του ψηφιακά βεβαιωμένου PDF…");
    pause(1.2);

    // Chrome and Edge: the file goes onto the live input node, so the drop zone receives its
    // ordinary selection event even though it empties the input right afterwards.
    bool in_place = set_chromium_dropzone_file(pdf) && wait_for_preview(browser, folded_name, within(15));

    // Kept for the error message alone: the largest number of inputs seen in one round.
    std::size_t most_inputs = 0;
    // Each round looks the inputs up afresh, since the page may have replaced them. One input gets
    // at most 3 × 2 = 6 tries, thus up to 72 seconds of preview waits before scaling.
    for (int round = 0; round < 3 && !in_place; ++round) {
        std::vector<Element> inputs;
        try {
            inputs = wait_until(within(DEFAULT_TIMEOUT_SECONDS), [&]() -> std::optional<std::vector<Element>> {
                auto found = dropzone_inputs(browser);
                if (found.empty()) {
                    return std::nullopt;
                }
                return found;
            });
        } catch (const webdriver::TimeoutError&) {
            throw AutomationError("Δεν βρέθηκε το δυναμικό πεδίο «Αναζητήστε το αρχείο».");
        }
        most_inputs = std::max(most_inputs, inputs.size());
        for (const Element& input : inputs) {
            // The first try leaves the input as the page made it; the second alters its style
            // first. A refusal by the portal is an AutomationError, which the catch below does not
            // take, so it ends the upload at once.
            for (int attempt = 0; attempt < 2 && !in_place; ++attempt) {
                try {
                    if (attempt == 1) {
                        // Drop zones hide their input; typing a path needs it shown and enabled.
                        browser.execute_script(R"JS(
const input = arguments[0];
input.hidden = false;
input.disabled = false;
input.style.display = 'block';
input.style.visibility = 'visible';
input.style.opacity = '1';
input.style.width = '1px';
input.style.height = '1px';
)JS",
                                               Json::array({input.reference()}));
                    }
                    // Sending a path to a file input selects that file, with no system file
                    // dialog.
                    input.send_keys(absolute);
                    in_place = wait_for_preview(browser, folded_name, within(12));
                } catch (const webdriver::WebDriverError&) {
                    // Not interactable, gone from the page or another browser error: the next try.
                }
            }
            if (in_place) {
                break;
            }
        }
    }
    if (!in_place) {
        throw AutomationError("Το PDF δεν εμφανίστηκε μέσα στο πλαίσιο «Αναζητήστε» (δοκιμάστηκαν " +
                              std::to_string(most_inputs) + " δυναμικά πεδία).");
    }
    report("Το PDF εμφανίστηκε στη μεταφόρτωση: " + name);

    // Gives nothing on a time-out instead of throwing, so the caller can choose the type again or
    // end with its own message.
    auto wait_for_add_button = [&](double seconds) -> std::optional<Element> {
        try {
            return wait_until(within(seconds), [&] { return add_button(browser); });
        } catch (const webdriver::TimeoutError&) {
            return std::nullopt;
        }
    };
    std::optional<Element> add = wait_for_add_button(4);
    if (!add) {
        // Some portal versions forget the chosen type once the file is in: choose it again.
        report("Επαναβεβαίωση είδους επισυναπτόμενου…");
        reselect_attachment_type(attachment_label);
        add = wait_for_add_button(12);
        if (!add) {
            throw AutomationError("Το PDF εμφανίστηκε, αλλά η φόρμα δεν ενεργοποίησε το κουμπί «Προσθήκη αρχείου».");
        }
    }

    // The disappearance of the dialog is the sign that the portal took the form. An element going
    // stale during the look says nothing certain, so it counts as "still there" and the next poll
    // decides.
    auto modal_gone = [&] {
        return wait_for(within(DEFAULT_TIMEOUT_SECONDS), [&] {
            try {
                return !upload_modal(browser).has_value();
            } catch (const webdriver::StaleElementError&) {
                return false;
            }
        });
    };
    bool closed = false;
    // From here on the portal may hold the file, whatever the run learns of it.
    attachment_submitted_ = true;
    try {
        click(*add);
        closed = modal_gone();
    } catch (const webdriver::StaleElementError&) {
        // The page replaced the button or part of the dialog: the button is looked up again and
        // clicked once more. If it does not return within 8 seconds, `closed` stays false and the
        // error below follows.
        add = wait_for_add_button(8);
        if (add) {
            try {
                click(*add);
                closed = modal_gone();
            } catch (const webdriver::StaleElementError&) {
            }
        }
    }
    if (!closed) {
        throw AutomationError("Η μεταφόρτωση δεν ολοκληρώθηκε μέσα στον αναμενόμενο χρόνο.");
    }

    // Gives a notice time to appear after the dialog has closed; without the pause a late failure
    // message could be missed.
    pause(1.0);
    std::string notices;
    for (const Element& notice : visible(browser.find_elements(By::Css, NOTICES))) {
        try {
            notices += notice.text() + " ";
        } catch (const webdriver::StaleElementError&) {
        }
    }
    const std::string folded = fold_text(notices);
    // Word stems cover several endings: ΣΦΑΛΜ matches both ΣΦΑΛΜΑ and ΣΦΑΛΜΑΤΑ. With no such
    // notice the method returns normally, which stands for success.
    if (contains(folded, "ΣΦΑΛΜ") || contains(folded, "ΑΠΟΤΥΧ")) {
        throw AutomationError("Η υπηρεσία σχολών οδηγών ανέφερε αποτυχία μεταφόρτωσης.");
    }
}

// Chooses the type again inside the open upload dialog and returns after the first click on a
// matching option. The label is compared folded, so differences that fold_text() removes do not
// matter.
void KyvraAutomation::reselect_attachment_type(const std::string& attachment_label) {
    // Tests shorten every wait alike; runs keep the real time-outs.
    const auto within = [this](double seconds) { return in_seconds(seconds * wait_scale_); };
    webdriver::Session& browser = session();
    const std::string wanted = fold_text(attachment_label);
    for (int attempt = 0; attempt < 3; ++attempt) {
        try {
            const auto modal = upload_modal(browser);
            const std::vector<Element> lists =
                modal ? visible(modal->find_elements(By::Css, TYPE_LIST_IN_MODAL)) : std::vector<Element>{};
            // A missing dialog or list uses up one of the three attempts, after a short pause for
            // the page to draw it.
            if (lists.empty()) {
                pause(0.4);
                continue;
            }
            click(lists.front());
            const std::vector<Element> options = wait_until(within(8), [&]() -> std::optional<std::vector<Element>> {
                auto shown = displayed_options(browser);
                if (shown.empty()) {
                    return std::nullopt;
                }
                return shown;
            });
            for (const Element& option : options) {
                if (fold_text(option.text()) == wanted) {
                    click(option);
                    pause(1.0);
                    return;
                }
            }
        } catch (const webdriver::WebDriverError&) {
            // A time-out, an option the page replaced or another browser error: the next try.
        }
    }
    // Reached when three attempts passed without a completed choice, be it for a missing list, a
    // missing option or a browser error.
    throw AutomationError("Δεν ήταν δυνατή η επανεπιλογή του είδους επισυναπτόμενου.");
}

} // namespace korvel::helper
