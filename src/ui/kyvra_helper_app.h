#pragma once

// The certification helper's window, one class for both editions. It gathers the PDF, the browser
// and the TAXISnet credentials, starts one run at a time on a worker thread, shows the run's
// progress in a status line and a log, answers the run's questions and hands the result to
// whoever opened it. The window never touches a browser page; the worker never touches a widget.
// The two meet only in a mutex-guarded queue of events that a 100 ms timer drains.
//
// Lifetime: closing the root window saves the browser choice, quits the browser session the last
// run left open and deletes the root (and this widget with it), so holders keep QPointers. A run
// still under way when the window goes is not stopped: its worker thread is left to finish on its
// own. Every question it has asked or still asks gets no answer, which each step of a run treats
// as a cancel, and the browser session it ends with is quit as soon as the run returns, because
// no window is left to hand it to.

#include "helper/browser_detection.h"
#include "helper/connected_job.h"
#include "helper/helper_records.h"
#include "helper/kyvra_automation.h"
#include "helper/product_config.h"

#include <QString>
#include <QWidget>

#include <atomic>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QUrl;

namespace korvel::webdriver {
class Session;
}

namespace korvel::ui {

class UserDialogs;
struct HelperEventQueue;

class KyvraHelperApp : public QWidget {
    Q_OBJECT
public:
    using Completion = std::function<void(const helper::AutomationResult&)>;
    // Opens a file or folder URL with the system's default application; false when nothing did.
    using UrlOpener = std::function<bool(const QUrl&)>;

    // Fills `root` (a top-level QWidget): sets its layout, title, minimum size and close handling.
    // `factory` empty: helper::make_kyvra_automation. `dialogs` empty: the Qt dialogs.
    // `browser_search` empty: PATH and the browsers' usual places, as the run looks for them.
    KyvraHelperApp(QWidget* root, const helper::EditionConfig& edition,
                   std::optional<helper::ConnectedJob> connected_job = std::nullopt,
                   Completion completion_callback = {}, helper::AutomationFactory factory = {},
                   std::shared_ptr<UserDialogs> dialogs = nullptr,
                   std::optional<helper::BrowserSearch> browser_search = std::nullopt);
    ~KyvraHelperApp() override;

    QWidget* root() const { return root_; }
    const helper::EditionConfig& edition() const { return edition_; }
    const helper::ConnectedJob& connected_job() const { return connected_job_; }

    // --- for tests and diagnostics ---
    bool running() const { return running_; }
    QString status_text() const;
    QString log_text() const;
    // Basic only: what "Άνοιγμα βεβαιωμένου PDF" opens.
    const std::optional<std::filesystem::path>& last_verified_pdf() const { return last_verified_pdf_; }
    bool holds_browser_session() const { return driver_ != nullptr; }
    void set_url_opener(UrlOpener opener) { open_url_ = std::move(opener); }
    // The browser the list has chosen, one of SUPPORTED_BROWSERS.
    std::string chosen_browser() const;
    // Opens "Ρυθμίσεις υπηρεσιών" (window-modal, not waited for); `problem` is shown above the fields.
    void open_service_settings(const QString& problem = {});
    // F1 and "Βοήθεια": the user guide's first page, through the window's URL opener.
    void show_user_guide();

    // The newest PDF (by modification time) directly inside `folder` whose first bytes are
    // "%PDF-", as an absolute path; nothing when there is none or the folder cannot be listed.
    static std::optional<std::filesystem::path> latest_verified_pdf(const std::filesystem::path& folder);
    // The message the user sees for a run's failure.
    static QString friendly_error(const std::exception_ptr& failure);
    // Its point, for the status line: the whole message unless the failure carries a shorter one
    // (a service's long text, technical detail), which the log and the box then give in full.
    static QString error_summary(const std::exception_ptr& failure);
    // Whether the run ended because the user stopped it.
    static bool stopped(const std::exception_ptr& failure);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build_layout();
    void update_start_buttons();
    void append_log(const QString& text);
    void set_status(const QString& text);

    void load_stored_credentials();
    void fill_credentials_toggled(bool on);
    void delete_stored_credentials();
    void browser_picked();
    void show_chosen_browser(const std::string& browser);
    // Marks the browsers that are not installed and, when no choice is stored and Firefox is
    // missing, chooses the first installed one.
    void mark_installed_browsers();
    void check_service_settings();
    void apply_connected_job();

    void choose_pdf();
    void open_download_folder(const QString& title, bool blank_line_before_path);
    void open_last_verified_pdf();
    void close_browser();
    void on_close();

    void start(const std::string& action_override = {});
    void start_upload_only();
    // Asks the run under way to end at its next wait.
    void stop();
    // Whether `browser` and its driver are installed (the run's own driver setting included);
    // `problem` gets what to install when not.
    bool browser_installed(const std::string& browser, helper::BrowserProblem* problem = nullptr) const;

    void pump_events();
    void handle_prompt(const std::shared_ptr<helper::UiPrompt>& prompt);
    std::optional<std::string> answer_prompt(const helper::UiPrompt& prompt);
    void run_completed(const std::shared_ptr<const helper::AutomationResult>& result);
    void run_failed(const std::exception_ptr& failure, std::shared_ptr<webdriver::Session> session);
    void finish_worker();

    // Brings the window in front of the browser and keeps it there while a box or question is
    // shown; answers the stay-on-top setting it had before.
    bool bring_to_front();
    void restore_stay_on_top(bool was_on_top);
    void foreground_message(bool error, const QString& title, const QString& text);
    QWidget* plain_box_owner() const;

    QWidget* root_;
    const helper::EditionConfig edition_;
    helper::ConnectedJob connected_job_;
    Completion completion_callback_;
    helper::AutomationFactory factory_;
    std::shared_ptr<UserDialogs> dialogs_;
    UrlOpener open_url_;
    helper::BrowserSearch browser_search_;

    std::shared_ptr<HelperEventQueue> events_;
    std::shared_ptr<webdriver::Session> driver_;
    std::thread worker_;
    std::shared_ptr<std::atomic<bool>> stop_requested_;
    bool running_ = false;
    bool closed_ = false;
    std::optional<std::filesystem::path> last_verified_pdf_;
    QTimer* pump_ = nullptr;

    QLineEdit* pdf_entry_ = nullptr;
    QComboBox* browser_list_ = nullptr;
    QCheckBox* fill_credentials_ = nullptr;
    QLineEdit* username_ = nullptr;
    QLineEdit* password_ = nullptr;
    QCheckBox* remember_credentials_ = nullptr;
    QPushButton* delete_credentials_ = nullptr;
    QPushButton* start_button_ = nullptr;
    QPushButton* stop_button_ = nullptr;
    QPushButton* upload_only_button_ = nullptr;
    QPushButton* close_browser_button_ = nullptr;
    QPushButton* open_verified_button_ = nullptr;
    QPushButton* services_button_ = nullptr;
    QLabel* status_ = nullptr;
    QPlainTextEdit* log_ = nullptr;
};

} // namespace korvel::ui
