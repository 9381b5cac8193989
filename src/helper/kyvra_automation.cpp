// One run of the helper: construction, the callbacks to the window and the order of the steps
// (certification, saving, the Pro upload). The steps themselves live in files of their own:
// kyvra_browser_start.cpp, kyvra_page_operations.cpp, kyvra_certification_steps.cpp,
// kyvra_download.cpp, kyvra_portal.cpp and kyvra_attachment.cpp.

#include "helper/kyvra_automation.h"

#include "helper/helper_errors.h"
#include "helper/helper_settings.h"
#include "helper/page_text.h"
#include "helper/webdriver/errors.h"
#include "helper/webdriver/session.h"
#include "helper/webdriver/wait.h"

namespace korvel::helper {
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

    // Every wait of this thread from here on sees a stop at once, a page that did not load within
    // a second or so, and, while the user is at the browser, a service that stopped answering
    // within seconds.
    const webdriver::WaitScope waits(inputs_.stop.get(), [this] {
        check_page_loaded();
        check_service_answers();
    });
    try {
        return run_steps();
    } catch (const webdriver::WaitStopped&) {
        throw RunStopped(stopped_message());
    } catch (const RunStopped&) {
        throw;
    } catch (const std::exception&) {
        // Whatever a step made of it, a browser that is no longer there is said as such.
        if (browser_gone()) {
            end_lost_session();
            throw BrowserClosed("Ο browser έκλεισε πριν ολοκληρωθεί η εργασία. Ξεκινήστε την ξανά με «Έναρξη».");
        }
        throw;
    }
}

AutomationResult KyvraAutomation::run_steps() {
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
    saved_verified_pdf_ = verified;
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

} // namespace korvel::helper
