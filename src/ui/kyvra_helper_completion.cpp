// The end of a run: the window takes the browser session back, tells the user the outcome and, after
// a success, calls whoever opened it.

#include "helper/helper_errors.h"
#include "helper/helper_settings.h"
#include "helper/webdriver/errors.h"
#include "ui/kyvra_helper_app.h"
#include "ui/kyvra_helper_events.h"
#include "ui/user_dialogs.h"

#include <QComboBox>
#include <QPointer>
#include <QPushButton>

namespace korvel::ui {

void KyvraHelperApp::finish_worker() {
    if (worker_.joinable()) {
        worker_.join();
    }
    running_ = false;
    update_start_buttons();
    browser_list_->setEnabled(true);
}

void KyvraHelperApp::run_completed(const std::shared_ptr<const helper::AutomationResult>& result) {
    driver_ = result->driver;
    if (!edition_.pro_build && !result->verified_pdf.empty()) {
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(result->verified_pdf, error);
        last_verified_pdf_ = error ? result->verified_pdf : absolute;
    }
    finish_worker();
    // Every end of a run is said in the status line and the log, a cancel on the way included.
    set_status(text_of(result->message));
    append_log(text_of(result->message));
    close_browser_button_->setEnabled(true);
    if (open_verified_button_ != nullptr) {
        open_verified_button_->setEnabled(true);
    }

    QString text = text_of(result->message) + QStringLiteral("\n\nΑρχείο:\n") + path_text(result->verified_pdf);
    const QPointer<KyvraHelperApp> self(this);
    if (edition_.pro_build) {
        dialogs_->information(plain_box_owner(), QStringLiteral("Έτοιμο"), text);
    } else {
        text += QStringLiteral("\n\nΜπορείτε να το ανοίξετε από το κουμπί «Άνοιγμα βεβαιωμένου PDF».");
        foreground_message(false, QStringLiteral("Έτοιμο"), text);
    }
    if (!self) {
        return;
    }
    if (completion_callback_) {
        completion_callback_(*result);
    }
}

void KyvraHelperApp::run_failed(const std::exception_ptr& failure, std::shared_ptr<webdriver::Session> session) {
    driver_ = std::move(session);
    finish_worker();
    close_browser_button_->setEnabled(driver_ != nullptr);

    const QString message = friendly_error(failure);
    if (stopped(failure)) {
        // The user asked for it: said in the window, with no box to close, and the browser left
        // where it was.
        set_status(message);
        append_log(message);
        return;
    }
    // The status line has room for a few lines: it gets the point, the log and the box the whole.
    set_status(error_summary(failure));
    append_log(QStringLiteral("Σφάλμα: ") + message);
    const QString title = QStringLiteral("Η διαδικασία σταμάτησε");
    if (edition_.pro_build) {
        dialogs_->error(plain_box_owner(), title, message);
        return;
    }
    // The certified PDF may have been saved before the run stopped.
    if (std::optional<std::filesystem::path> newest = latest_verified_pdf(helper::download_directory(edition_))) {
        last_verified_pdf_ = std::move(newest);
        open_verified_button_->setEnabled(true);
    }
    foreground_message(true, title, message);
}

bool KyvraHelperApp::stopped(const std::exception_ptr& failure) {
    try {
        if (failure) {
            std::rethrow_exception(failure);
        }
    } catch (const helper::RunStopped&) {
        return true;
    } catch (...) {
    }
    return false;
}

QWidget* KyvraHelperApp::plain_box_owner() const {
    // The application's own window: the lesson book when the helper was opened from it.
    QWidget* parent = root_->parentWidget();
    return parent != nullptr ? parent->window() : root_;
}

void KyvraHelperApp::foreground_message(bool error, const QString& title, const QString& text) {
    const QPointer<KyvraHelperApp> self(this);
    bool was_on_top = false;
    try {
        was_on_top = bring_to_front();
        if (error) {
            dialogs_->error(this, title, text);
        } else {
            dialogs_->information(this, title, text);
        }
    } catch (...) {
    }
    if (self) {
        restore_stay_on_top(was_on_top);
    }
}

QString KyvraHelperApp::error_summary(const std::exception_ptr& failure) {
    try {
        if (failure) {
            std::rethrow_exception(failure);
        }
    } catch (const helper::AutomationError& error) {
        return QString::fromStdString(error.summary());
    } catch (...) {
    }
    return friendly_error(failure);
}

QString KyvraHelperApp::friendly_error(const std::exception_ptr& failure) {
    static const QString unexpected = QStringLiteral(
        "Παρουσιάστηκε απρόβλεπτο σφάλμα. Ο browser έμεινε ανοιχτός στο σημείο όπου σταμάτησε η διαδικασία.");
    if (!failure) {
        return unexpected;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const helper::AutomationError& error) {
        return QString::fromUtf8(error.what());
    } catch (const webdriver::TimeoutError&) {
        return QStringLiteral("Η σελίδα άργησε να ανταποκριθεί. Ελέγξτε τον ανοιχτό browser και δοκιμάστε ξανά.");
    } catch (...) {
        return unexpected;
    }
}

} // namespace korvel::ui
