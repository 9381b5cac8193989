// Starting a run: the checks before it, the inputs it gets, its worker thread, and the event pump
// that carries the worker's events to the window.

#include "helper/browser_preference.h"
#include "helper/credential_store.h"
#include "helper/helper_errors.h"
#include "helper/pdf_check.h"
#include "ui/kyvra_helper_app.h"
#include "ui/kyvra_helper_events.h"
#include "ui/user_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace korvel::ui {

void KyvraHelperApp::start_upload_only() {
    if (!edition_.pro_build) {
        return;
    }
    const bool go_on = dialogs_->question(
        this, QStringLiteral("Μόνο μεταφόρτωση"),
        QStringLiteral("Το επιλεγμένο PDF πρέπει να είναι ήδη ψηφιακά βεβαιωμένο μέσω Kyvra.\n\n"
                       "Η εφαρμογή θα παραλείψει ολόκληρη τη διαδικασία βεβαίωσης και θα συνδεθεί απευθείας στην "
                       "υπηρεσία σχολών οδηγών για τη μεταφόρτωση.\n\n"
                       "Θέλετε να συνεχίσετε;"));
    if (go_on) {
        start(UPLOAD_ONLY_ACTION);
    }
}

void KyvraHelperApp::start(const std::string& action_override) {
    if (running_) {
        return;
    }
    std::filesystem::path pdf;
    try {
        pdf = helper::validate_pdf(pdf_entry_->text().toStdString());
    } catch (const helper::AutomationError& error) {
        dialogs_->error(this, QStringLiteral("Μη έγκυρο αρχείο"), QString::fromUtf8(error.what()));
        return;
    } catch (const std::exception&) {
        // The file went away or became unreadable between the checks and resolving its path.
        dialogs_->error(this, QStringLiteral("Μη έγκυρο αρχείο"), QStringLiteral("Το PDF δεν μπορεί να διαβαστεί."));
        return;
    }

    const bool fill = fill_credentials_->isChecked();
    std::string username = username_->text().trimmed().toStdString();
    std::string password = password_->text().toStdString();
    if (fill && (username.empty() || password.empty())) {
        dialogs_->error(this, QStringLiteral("Λείπουν στοιχεία"),
                        QStringLiteral("Συμπληρώστε χρήστη και κωδικό ή απενεργοποιήστε την αυτόματη συμπλήρωση."));
        return;
    }
    // Before anything of the window changes: a start refused for a missing browser leaves the
    // password, the stored credentials and the browser choice as they were.
    const std::string browser = chosen_browser();
    if (helper::BrowserProblem problem; !browser_installed(browser, &problem)) {
        dialogs_->error(this, QStringLiteral("Ο browser δεν βρέθηκε"), text_of(problem.text()));
        return;
    }
    if (fill && remember_credentials_->isChecked()) {
        try {
            helper::save_credentials(username, password);
        } catch (const std::exception& error) {
            dialogs_->error(this, QStringLiteral("Αποτυχία ασφαλούς αποθήκευσης"), QString::fromUtf8(error.what()));
            return;
        }
        delete_credentials_->setEnabled(true);
        append_log(CREDENTIALS_SAVED_TEXT);
    }

    show_chosen_browser(browser);
    try {
        helper::save_default_browser(edition_.product_id, browser);
    } catch (const std::exception& error) {
        append_log(QStringLiteral("Δεν αποθηκεύτηκε η προεπιλογή browser: ") + QString::fromUtf8(error.what()));
    }

    std::shared_ptr<webdriver::Session> previous = std::move(driver_);
    driver_.reset();

    running_ = true;
    update_start_buttons();
    close_browser_button_->setEnabled(false);
    browser_list_->setEnabled(false);

    const bool upload_only = action_override == UPLOAD_ONLY_ACTION;
    if (upload_only) {
        set_status(QStringLiteral("Εκκίνηση μόνο μεταφόρτωσης…"));
        append_log(QStringLiteral("Ξεκίνησε μόνο μεταφόρτωση ήδη ψηφιακά βεβαιωμένου PDF."));
    } else {
        set_status(QStringLiteral("Εκκίνηση…"));
        append_log(QStringLiteral("Ξεκίνησε η διαδικασία."));
    }
    // The typed password goes to the run alone; the next run needs it typed again (or loaded
    // again when the window reopens).
    password_->clear();

    const std::shared_ptr<HelperEventQueue> events = events_;
    helper::AutomationInputs inputs;
    inputs.pdf_path = pdf;
    inputs.username = std::move(username);
    inputs.password = std::move(password);
    inputs.fill_credentials = fill;
    inputs.browser_name = browser;
    inputs.status = [events](const std::string& text) { events->put(HelperEvent::status(text)); };
    // Blocks the worker until the window has answered; with no time-out, as long as the user
    // takes. A window that is gone answers at once with no answer.
    inputs.prompt = [events](const std::shared_ptr<helper::UiPrompt>& prompt) -> std::optional<std::string> {
        if (!prompt) {
            return std::nullopt;
        }
        events->put(HelperEvent::question(prompt));
        return prompt->wait_for_response();
    };
    inputs.connected_action = upload_only ? std::string(UPLOAD_ONLY_ACTION) : connected_job_.action;
    inputs.connected_document_type = connected_job_.document_type;
    inputs.connected_surname = connected_job_.surname;
    inputs.connected_first_name = connected_job_.first_name;
    inputs.connected_tax_id = connected_job_.tax_id;
    inputs.connected_requested_category = connected_job_.requested_category;
    inputs.connected_protocol_number = connected_job_.protocol_number;
    inputs.edition = edition_;
    stop_requested_ = std::make_shared<std::atomic<bool>>(false);
    inputs.stop = stop_requested_;

    std::unique_ptr<helper::AutomationRun> run;
    std::exception_ptr construction_failure;
    try {
        run = factory_(std::move(inputs));
        if (!run) {
            throw std::runtime_error("no run was built");
        }
    } catch (...) {
        construction_failure = std::current_exception();
    }

    worker_ =
        std::thread([events, run = std::move(run), previous = std::move(previous), construction_failure]() mutable {
            HelperEvent outcome;
            try {
                if (previous) {
                    events->put(
                        HelperEvent::status("Κλείσιμο της προηγούμενης συνεδρίας browser πριν από τη νέα εργασία…"));
                    try {
                        previous->quit();
                    } catch (...) {
                    }
                    previous.reset();
                }
                if (construction_failure) {
                    std::rethrow_exception(construction_failure);
                }
                outcome.kind = HelperEvent::Kind::Complete;
                outcome.result = std::make_shared<const helper::AutomationResult>(run->run());
            } catch (...) {
                outcome.kind = HelperEvent::Kind::Error;
                outcome.failure = std::current_exception();
                outcome.result.reset();
                if (run) {
                    try {
                        outcome.session = run->driver();
                    } catch (...) {
                    }
                }
            }
            // The run is finished with before the window hears of it, so that the window can join
            // this thread without waiting on the run's own clean-up.
            run.reset();
            // When the window is gone the event is dropped here, and with it the last hold on the
            // run's browser session, which quits it.
            events->put(std::move(outcome));
        });
}

void KyvraHelperApp::stop() {
    if (!running_ || !stop_requested_) {
        return;
    }
    // The run ends at its next wait, within a second; its end says so (run_failed).
    stop_requested_->store(true);
    stop_button_->setEnabled(false);
    set_status(QStringLiteral("Διακοπή της εργασίας…"));
}

// --- the event pump -------------------------------------------------------------------------

void KyvraHelperApp::pump_events() {
    const QPointer<KyvraHelperApp> self(this);
    while (std::optional<HelperEvent> event = events_->take()) {
        switch (event->kind) {
        case HelperEvent::Kind::Status:
            set_status(text_of(event->text));
            append_log(text_of(event->text));
            break;
        case HelperEvent::Kind::Prompt:
            handle_prompt(event->prompt);
            break;
        case HelperEvent::Kind::Complete:
            run_completed(event->result);
            break;
        case HelperEvent::Kind::Error:
            run_failed(event->failure, std::move(event->session));
            break;
        }
        if (!self || closed_) {
            return;
        }
    }
    pump_->start(PUMP_INTERVAL_MS);
}

} // namespace korvel::ui
