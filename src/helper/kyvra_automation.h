#pragma once

// One run of the certification helper in a fresh private browser window: the certification
// service's pages up to the SMS step, saving the certified PDF, and in the Pro edition the upload
// to the candidate on the driving-school portal. The run talks to its window only through the
// status and prompt callbacks; every WebDriver call happens on the thread that calls run().

#include "helper/helper_errors.h"
#include "helper/helper_records.h"
#include "helper/helper_settings.h"
#include "helper/product_config.h"
#include "helper/service_settings.h"
#include "helper/webdriver/element.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvel::webdriver {
class Session;
}

namespace korvel::helper {

struct CandidateIdentity;

// Queues a line of progress text for the window; never blocks.
using StatusCallback = std::function<void(const std::string&)>;
// Hands a question to the window and blocks until it has been answered.
using PromptCallback = std::function<std::optional<std::string>(const std::shared_ptr<UiPrompt>&)>;

// Everything a run is built with. The connected values come from the lesson book's hand-off and
// are empty in a run started by hand.
struct AutomationInputs {
    std::filesystem::path pdf_path;
    std::string username;
    std::string password;
    bool fill_credentials = true;
    std::string browser_name;
    StatusCallback status;
    PromptCallback prompt;
    std::string connected_action; // "certify", "certify_upload", "upload_only" or empty
    std::string connected_document_type;
    std::string connected_surname;
    std::string connected_first_name;
    std::string connected_tax_id;
    std::string connected_requested_category;
    std::string connected_protocol_number;

    // A copy: a run may outlive the window that built it.
    EditionConfig edition = BASIC_EDITION;
    ServiceSettings services;
    // Adds the browser's headless mode: for tests and `korvel-cli certify --headless`; users see
    // the window.
    bool headless = false;
    // Set from any thread to stop the run at its next wait (RunStopped); nothing the user opened
    // is closed. Empty: the run cannot be stopped.
    std::shared_ptr<std::atomic<bool>> stop;
};

// A run as the helper window sees it, so that the window can be tested with a scripted run.
class AutomationRun {
public:
    virtual ~AutomationRun() = default;
    // The result, or AutomationError (a message for the user; RunStopped after a stop,
    // BrowserClosed when the browser went away) or a webdriver::WebDriverError.
    virtual AutomationResult run() = 0;
    // The browser session the run opened; empty until the browser is up. Safe from any thread.
    virtual std::shared_ptr<webdriver::Session> driver() const = 0;
};

using AutomationFactory = std::function<std::unique_ptr<AutomationRun>(AutomationInputs)>;

// The factory of real runs.
std::unique_ptr<AutomationRun> make_kyvra_automation(AutomationInputs inputs);

class KyvraAutomation : public AutomationRun {
public:
    explicit KyvraAutomation(AutomationInputs inputs);
    ~KyvraAutomation() override;

    AutomationResult run() override;
    std::shared_ptr<webdriver::Session> driver() const override;

    // The XPath of a button, link or submit/button input whose normalised text or value is `text`.
    static std::string action_xpath(const std::string& text);

    // Base name pieces cleaned as a certified PDF's file name needs them.
    static std::string clean_name_piece(const std::string& piece);
    // The base name (without counter and extension) the connected particulars give.
    std::string verified_pdf_base_name() const;

private:
    friend struct AutomationTestAccess;

    enum class Locator { Css, XPath, Id };
    using Clock = std::chrono::steady_clock;
    using Seconds = std::chrono::duration<double>;

    AutomationResult run_steps();
    void report(const std::string& text) const;
    std::optional<std::string> ask(std::shared_ptr<UiPrompt> prompt) const;
    bool pro() const { return inputs_.edition.pro_build; }
    webdriver::Session& session() const;

    // Browser set-up and the end of every run.
    void start_browser();
    void configure_chrome_downloads();
    std::filesystem::path active_download_directory() const;
    void cleanup_session_download_directory();
    void forget_credentials();

    // How a run ends when it cannot go on: a page that did not load (checked between the polls of
    // every wait), a service that stopped answering while the run waits for the user, a stop by the
    // user, a browser that went away.
    void check_page_loaded();
    void check_service_answers();
    // Marks a wait for the person at the browser (the sign-in by hand, the SMS code): minutes in
    // which no page loads, so only asking the service tells whether it is still there.
    class UserWait {
    public:
        explicit UserWait(KyvraAutomation& run);
        ~UserWait();
        UserWait(const UserWait&) = delete;
        UserWait& operator=(const UserWait&) = delete;

    private:
        KyvraAutomation& run_;
    };
    std::string unreachable_message(const std::string& address) const;
    std::string stopped_message() const;
    bool browser_gone() const;
    void end_lost_session();

    // Generic page operations.
    webdriver::Element wait_unique(Locator kind, const std::string& selector, Seconds timeout,
                                   const std::string& description, bool visible_only = true);
    void click(const webdriver::Element& element);
    void click_action(const std::string& text, Seconds timeout, bool wait_for_transition = false);
    void wait_for_page_transition(const webdriver::Element& previous, const std::string& previous_url,
                                  const std::string& description);
    bool dismiss_cookie_notice(Seconds wait_timeout = Seconds(0));
    void select_radio_by_label(const std::string& label_text);

    // Certification steps, in the order run() calls them.
    void open_service();
    void open_taxisnet();
    void authenticate();
    void authorize();
    void wait_for_sign_in_by_hand();
    void advance_to_upload();
    void upload_pdf();
    std::vector<webdriver::Element> wait_for_upload_inputs();
    struct FileSelection {
        int count = 0;
        std::string name;
        long long size = -1;
        std::string value;
    };
    FileSelection selected_file(const webdriver::Element& field);
    FileSelection set_upload_file(const webdriver::Element& field, const std::filesystem::path& pdf);
    void choose_sms();

    // Saving the certified PDF.
    using Snapshot = std::map<std::filesystem::path, std::pair<std::uintmax_t, long long>>;
    std::filesystem::path save_verified_pdf();
    Snapshot download_snapshot() const;
    std::filesystem::path wait_for_download(const Snapshot& snapshot);
    std::filesystem::path download_pdf_through_browser(const std::string& url);
    std::filesystem::path next_verified_pdf_path() const;
    std::filesystem::path publish_session_download(const std::filesystem::path& path);
    // The user points at the certified PDF when no automatic way found it.
    std::filesystem::path ask_for_verified_pdf();

    // Pro: the upload to the candidate on the driving-school portal. Answers whether the PDF was
    // attached (no: the user cancelled on the way).
    bool upload_to_candidate(const std::filesystem::path& pdf, const std::string& document_type);
    std::optional<std::pair<std::string, std::string>> confirm_candidate_search(const CandidateIdentity& identity,
                                                                                const std::string& suggested_surname,
                                                                                const std::string& suggested_tax_id);
    void login_to_driving_school();
    std::string wait_for_portal_state(Seconds timeout);
    void open_candidates();
    std::vector<webdriver::Element> apply_candidate_filter(const std::string& query);
    std::vector<webdriver::Element> candidate_links();
    bool choose_candidate(std::string query, const std::string& tax_id);

    // Pro: the attachment dialog on the candidate's page.
    webdriver::Element open_upload_dialog();
    std::string select_attachment_type(const std::string& document_type);
    bool set_chromium_dropzone_file(const std::filesystem::path& pdf);
    void upload_verified_pdf(const std::filesystem::path& pdf, const std::string& attachment_label);
    void reselect_attachment_type(const std::string& attachment_label);

    AutomationInputs inputs_;
    mutable std::mutex driver_mutex_;
    std::shared_ptr<webdriver::Session> driver_;
    std::optional<std::filesystem::path> session_download_directory_;
    Clock::time_point last_page_check_{};
    int user_waits_ = 0;
    Clock::time_point last_service_probe_{};
    int unanswered_probes_ = 0;
    // What a stopped run reports of itself: the certified PDF it saved, and how far the portal
    // upload went.
    std::filesystem::path saved_verified_pdf_;
    bool upload_started_ = false;
    bool attachment_submitted_ = false;
    // Every wait of the page steps is multiplied by this. Runs keep 1; tests of failures that only
    // show after a full time-out shorten them all alike.
    double wait_scale_ = 1.0;
    // How long the folder watch waits for the browser's download; tests shorten it through
    // AutomationTestAccess, nothing else changes it.
    Seconds download_timeout_{DOWNLOAD_TIMEOUT_SECONDS};
};

// The failure for a file the portal refused, from the text of its notice as the page lays it out
// (the notice can be the whole dialog it sits in): the text whole as the message, the sentence that
// refuses the file as the summary.
AutomationError refused_file_error(const std::string& notice_text);

// Positions of the attachment-type options that fit a declaration type ("theory", else practice).
std::vector<int> matching_attachment_options(const std::vector<std::string>& option_texts,
                                             const std::string& document_type);
// Pro: positions that the candidate's requested category singles out (car or motorcycle family).
std::vector<int> preferred_attachment_options(const std::vector<std::string>& option_texts,
                                              const std::string& document_type, const std::string& requested_category);

} // namespace korvel::helper
