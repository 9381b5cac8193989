// The helper window's construction and lifetime: the edition's title, the state a window starts
// with, the connected job, the user guide, the browser choice and closing. Its areas live in files
// of their own: kyvra_helper_layout.cpp, kyvra_helper_credentials.cpp, kyvra_helper_files.cpp,
// kyvra_helper_run.cpp, kyvra_helper_prompts.cpp and kyvra_helper_completion.cpp.

#include "ui/kyvra_helper_app.h"

#include "helper/browser_preference.h"
#include "helper/helper_settings.h"
#include "helper/service_settings.h"
#include "helper/webdriver/session.h"
#include "ui/kyvra_helper_events.h"
#include "ui/service_settings_dialog.h"
#include "ui/user_dialogs.h"
#include "ui/user_guide.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace korvel::ui {

namespace {

bool open_with_system(const QUrl& url) {
    // Where no application claims PDFs, the desktop hands file URLs to the web browser.
    return QDesktopServices::openUrl(url);
}

} // namespace

KyvraHelperApp::KyvraHelperApp(QWidget* root, const helper::EditionConfig& edition,
                               std::optional<helper::ConnectedJob> connected_job, Completion completion_callback,
                               helper::AutomationFactory factory, std::shared_ptr<UserDialogs> dialogs,
                               std::optional<helper::BrowserSearch> browser_search)
    : QWidget(root), root_(root), edition_(edition), connected_job_(connected_job.value_or(helper::ConnectedJob{})),
      completion_callback_(std::move(completion_callback)),
      factory_(factory ? std::move(factory) : helper::AutomationFactory(helper::make_kyvra_automation)),
      dialogs_(dialogs ? std::move(dialogs) : std::shared_ptr<UserDialogs>(make_qt_user_dialogs())),
      open_url_(open_with_system),
      browser_search_(browser_search ? std::move(*browser_search) : helper::BrowserSearch::from_environment()),
      events_(std::make_shared<HelperEventQueue>()) {
    setObjectName(QStringLiteral("kyvra_helper"));

    QString title = text_of(edition_.product_name);
    title += edition_.beta_build ? QStringLiteral(" — BETA ") : QStringLiteral(" — ");
    title += text_of(edition_.app_version);
    root_->setWindowTitle(title);
    root_->setMinimumSize(760, 690);
    root_->installEventFilter(this);

    if (!edition_.pro_build) {
        last_verified_pdf_ = latest_verified_pdf(helper::download_directory(edition_));
    }

    auto* root_layout = new QVBoxLayout(root_);
    root_layout->setContentsMargins(0, 0, 0, 0);
    root_layout->addWidget(this);
    build_layout();
    mark_installed_browsers();
    load_stored_credentials();
    apply_connected_job();
    check_service_settings();
    add_help_key(root_, [this] { show_user_guide(); });

    pump_ = new QTimer(this);
    pump_->setSingleShot(true);
    connect(pump_, &QTimer::timeout, this, &KyvraHelperApp::pump_events);
    pump_->start(PUMP_INTERVAL_MS);
}

KyvraHelperApp::~KyvraHelperApp() {
    if (pump_ != nullptr) {
        pump_->stop();
    }
    events_->close();
    if (worker_.joinable()) {
        // A run that outlives its window finishes on its own (see the header).
        worker_.detach();
    }
}

std::string KyvraHelperApp::chosen_browser() const {
    return helper::normalize_browser_name(std::string_view(browser_list_->currentData().toString().toStdString()));
}

void KyvraHelperApp::show_chosen_browser(const std::string& browser) {
    const int index = browser_list_->findData(text_of(browser));
    if (index >= 0) {
        browser_list_->setCurrentIndex(index);
    }
}

bool KyvraHelperApp::browser_installed(const std::string& browser, helper::BrowserProblem* problem) const {
    // The driver named in the service settings, as the run takes it; settings that cannot be read
    // stop the run with their own message.
    std::filesystem::path driver_override;
    try {
        const helper::ServiceSettings services = helper::load_service_settings();
        if (const auto driver = services.drivers.find(browser);
            driver != services.drivers.end() && !driver->second.empty()) {
            driver_override = helper::utf8_path(driver->second);
        }
    } catch (const std::exception&) {
    }
    const helper::BrowserInstallation installation = helper::find_browser(browser, browser_search_, driver_override);
    if (!installation.installed() && problem != nullptr) {
        *problem = helper::missing_browser(installation);
    }
    return installation.installed();
}

void KyvraHelperApp::mark_installed_browsers() {
    std::optional<std::string> first_installed;
    bool firefox_installed = false;
    for (int index = 0; index < browser_list_->count(); ++index) {
        const std::string browser = browser_list_->itemData(index).toString().toStdString();
        const bool installed = browser_installed(browser);
        QString text = text_of(helper::browser_display_name(browser));
        if (!installed) {
            text += QStringLiteral(" — δεν βρέθηκε");
        } else if (!first_installed) {
            first_installed = browser;
        }
        firefox_installed = firefox_installed || (installed && browser == helper::DEFAULT_BROWSER);
        browser_list_->setItemText(index, text);
    }
    // A stored choice is the user's and stays, installed or not; without one, the default gives way
    // to a browser that is there.
    if (!helper::load_stored_browser(edition_.product_id) && !firefox_installed && first_installed) {
        show_chosen_browser(*first_installed);
    }
}

void KyvraHelperApp::browser_picked() {
    const std::string browser = chosen_browser();
    show_chosen_browser(browser);
    if (helper::BrowserProblem problem; !browser_installed(browser, &problem)) {
        // A choice that cannot run is not made the default; the list shows it for this window only.
        // The status line says what to do; the log keeps the technical detail as well.
        set_status(text_of(problem.advice));
        append_log(text_of(problem.text()));
        return;
    }
    try {
        helper::save_default_browser(edition_.product_id, browser);
    } catch (const std::exception& error) {
        const QString text =
            QStringLiteral("Δεν αποθηκεύτηκε η προεπιλογή browser: ") + QString::fromUtf8(error.what());
        set_status(text);
        append_log(text);
        return;
    }
    set_status(QStringLiteral("Ο %1 αποθηκεύτηκε ως προεπιλεγμένος browser.").arg(text_of(browser)));
    append_log(QStringLiteral("Προεπιλεγμένος browser: %1.").arg(text_of(browser)));
}

void KyvraHelperApp::check_service_settings() {
    try {
        helper::load_service_settings();
    } catch (const std::exception& error) {
        // Nothing can run without the services' addresses: the dialog that makes them comes at once.
        const QString problem = QString::fromUtf8(error.what());
        set_status(problem);
        append_log(problem);
        QTimer::singleShot(0, this, [this, problem] { open_service_settings(problem); });
    }
}

void KyvraHelperApp::open_service_settings(const QString& problem) {
    if (QDialog* open = findChild<ServiceSettingsDialog*>()) {
        open->raise();
        open->activateWindow();
        return;
    }
    auto* dialog = new ServiceSettingsDialog(this, helper::services_path(), *dialogs_, problem);
    connect(dialog, &QDialog::accepted, this, [this] {
        set_status(QStringLiteral("Οι ρυθμίσεις υπηρεσιών αποθηκεύτηκαν."));
        append_log(QStringLiteral("Αποθηκεύτηκαν οι ρυθμίσεις υπηρεσιών."));
    });
    dialog->open();
}

void KyvraHelperApp::show_user_guide() {
    open_user_guide(this, *dialogs_, open_url_);
}

void KyvraHelperApp::apply_connected_job() {
    const QString pdf = text_of(connected_job_.pdf_path).trimmed();
    if (pdf.isEmpty()) {
        return;
    }
    pdf_entry_->setText(text_of(connected_job_.pdf_path));
    const QString document_word =
        connected_job_.document_type == "theory" ? QStringLiteral("θεωρητικών") : QStringLiteral("πρακτικών");
    const QString action_words = connected_job_.action == "certify_upload" ? QStringLiteral("βεβαίωση και μεταφόρτωση")
                                                                           : QStringLiteral("ψηφιακή βεβαίωση");
    root_->setWindowTitle(root_->windowTitle() + QStringLiteral(" — Vazaro Dazav"));
    set_status(QStringLiteral("Το Tavrin παρέδωσε PDF %1 (%2 — %3) για %4. Πατήστε «Έναρξη».")
                   .arg(document_word, text_of(connected_job_.requested_category),
                        text_of(connected_job_.protocol_number), action_words));
    append_log(QStringLiteral("Παραλήφθηκε από το Tavrin: ") +
               text_of(helper::path_utf8(helper::utf8_path(connected_job_.pdf_path).filename())));
}

// --- closing --------------------------------------------------------------------------------

void KyvraHelperApp::close_browser() {
    if (std::shared_ptr<webdriver::Session> session = std::move(driver_)) {
        driver_.reset();
        try {
            session->quit();
        } catch (...) {
            // A browser the user already closed by hand is no error.
        }
    }
    close_browser_button_->setEnabled(false);
}

bool KyvraHelperApp::eventFilter(QObject* watched, QEvent* event) {
    if (watched == root_ && event->type() == QEvent::Close && !closed_) {
        on_close();
    }
    return QWidget::eventFilter(watched, event);
}

void KyvraHelperApp::on_close() {
    closed_ = true;
    try {
        if (browser_installed(chosen_browser())) {
            helper::save_default_browser(edition_.product_id, chosen_browser());
        }
    } catch (...) {
        // Not worth a message on the way out: the choice was already saved when it was made.
    }
    close_browser();
    root_->deleteLater();
}

} // namespace korvel::ui
