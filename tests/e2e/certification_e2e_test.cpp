// The certification run in headless Chromium against the fake government services: the pages from
// the start page to the SMS step, hand sign-in, credentials kept off foreign pages, and every
// failure of the service that the run must name. After every run: no credentials anywhere, no
// session folder, the browser still open.

#include "e2e/browser_fixture.h"
#include "fake_services/fake_services.h"
#include "helper/helper_errors.h"
#include "helper/helper_settings.h"
#include "helper/kyvra_automation.h"
#include "helper/webdriver/errors.h"
#include "helper/webdriver/http_transport.h"
#include "helper/webdriver/session.h"
#include "helper/webdriver/wait.h"

#include <QTemporaryDir>

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace korvel::helper {

struct AutomationTestAccess {
    static void set_wait_scale(KyvraAutomation& run, double scale) { run.wait_scale_ = scale; }
    static const AutomationInputs& inputs(const KyvraAutomation& run) { return run.inputs_; }
    static const std::optional<std::filesystem::path>& session_folder(const KyvraAutomation& run) {
        return run.session_download_directory_;
    }
    static void start_browser(KyvraAutomation& run) { run.start_browser(); }
    static void open_service(KyvraAutomation& run) { run.open_service(); }
    static void open_taxisnet(KyvraAutomation& run) { run.open_taxisnet(); }
    static void authenticate(KyvraAutomation& run) { run.authenticate(); }
    static void authorize(KyvraAutomation& run) { run.authorize(); }
    static void advance_to_upload(KyvraAutomation& run) { run.advance_to_upload(); }
    static void upload_pdf(KyvraAutomation& run) { run.upload_pdf(); }
    static void choose_sms(KyvraAutomation& run) { run.choose_sms(); }
};

} // namespace korvel::helper

using namespace korvel;
using namespace std::chrono_literals;
using helper::AutomationError;
using helper::AutomationTestAccess;
using helper::KyvraAutomation;

namespace {

constexpr const char* USERNAME = "school-user-7315";
constexpr const char* PASSWORD = "Μυστικό-pass-9402";

// One set of fake services for the whole test program; each test resets it.
fake::FakeServices& services() {
    static fake::FakeServices instance;
    return instance;
}

// Every file under `folder` whose bytes contain `secret`.
std::vector<std::string> files_containing(const std::filesystem::path& folder, const std::string& secret) {
    std::vector<std::string> found;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (!it->is_regular_file(error)) {
            continue;
        }
        std::ifstream file(it->path(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        if (bytes.find(secret) != std::string::npos) {
            found.push_back(it->path().string());
        }
    }
    return found;
}

class CertificationRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::chromium_available()) {
            GTEST_SKIP() << "Chromium and chromedriver are not installed";
        }
        ASSERT_TRUE(home_.isValid());
        // The download folder, services.json and credentials of this test stay in its own home.
        ::setenv("HOME", home_.path().toUtf8().constData(), 1);
        ::setenv("XDG_CONFIG_HOME", (home_.path() + "/config").toUtf8().constData(), 1);
        ::unsetenv("APPDATA");
        services().reset();
        services().set_config(fake::FakeConfig{});
        services().write_services_json(helper::services_path());
        pdf_ = std::filesystem::path(home_.path().toStdString()) / "Δήλωση θεωρητικών.pdf";
        std::ofstream(pdf_, std::ios::binary) << fake::make_pdf("Theory declaration ALFA");
    }

    void TearDown() override {
        for (const auto& session : sessions_) {
            const long long driver_pid = session->driver_pid();
            session->quit();
            if (driver_pid > 0) {
                EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(driver_pid) + "/cmdline"))
                    << "the driver outlived its session";
            }
        }
    }

    void configure(const std::function<void(fake::FakeConfig&)>& change) {
        fake::FakeConfig config;
        change(config);
        services().set_config(config);
    }

    helper::AutomationInputs inputs() {
        helper::AutomationInputs in;
        in.pdf_path = pdf_;
        in.username = USERNAME;
        in.password = PASSWORD;
        in.browser_name = "Chrome";
        in.headless = true;
        in.status = [this](const std::string& line) {
            std::lock_guard lock(mutex_);
            statuses_.push_back(line);
        };
        in.prompt = [this](const std::shared_ptr<helper::UiPrompt>& prompt) -> std::optional<std::string> {
            std::lock_guard lock(mutex_);
            prompts_.push_back(prompt->title);
            return std::nullopt;
        };
        return in;
    }

    // A run whose page steps the test calls one by one: run() would load the settings itself.
    helper::AutomationInputs step_inputs() {
        helper::AutomationInputs in = inputs();
        in.services = helper::load_service_settings();
        return in;
    }

    std::unique_ptr<KyvraAutomation> automation(helper::AutomationInputs in, double wait_scale = 0.2) {
        auto run = std::make_unique<KyvraAutomation>(std::move(in));
        AutomationTestAccess::set_wait_scale(*run, wait_scale);
        return run;
    }

    // Runs to the end and answers the error message ("" when the run returned a result).
    std::string run_to_failure(KyvraAutomation& run) {
        std::string message;
        try {
            run.run();
        } catch (const AutomationError& error) {
            message = error.what();
        }
        keep(run);
        return message;
    }

    // A run on a thread of its own, as the helper window's worker runs it; the test meanwhile
    // plays the user (stops it, closes the browser) and then collects how it ended.
    struct Background {
        std::thread thread;
        std::string error;
        bool stopped = false;
        bool browser_closed = false;
        std::chrono::steady_clock::time_point ended;
        std::atomic<bool> finished{false};
    };
    std::unique_ptr<Background> run_in_background(KyvraAutomation& run) {
        auto background = std::make_unique<Background>();
        background->thread = std::thread([&run, outcome = background.get()] {
            try {
                run.run();
            } catch (const helper::RunStopped& error) {
                outcome->stopped = true;
                outcome->error = error.what();
            } catch (const helper::BrowserClosed& error) {
                outcome->browser_closed = true;
                outcome->error = error.what();
            } catch (const std::exception& error) {
                outcome->error = error.what();
            }
            outcome->ended = std::chrono::steady_clock::now();
            outcome->finished = true;
        });
        return background;
    }

    bool wait_for_status(const std::string& line, std::chrono::seconds timeout = std::chrono::seconds(60)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            if (status_seen(line)) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    void keep(const KyvraAutomation& run) {
        if (auto session = run.driver()) {
            sessions_.push_back(session);
        }
    }

    std::vector<std::string> statuses() {
        std::lock_guard lock(mutex_);
        return statuses_;
    }

    bool status_seen(const std::string& line) {
        const auto all = statuses();
        return std::find(all.begin(), all.end(), line) != all.end();
    }

    // What every ended run leaves: no credentials in the run, in a status line, in the fake's
    // hands (unless typed on purpose) or in a file; no session folder; the browser still open.
    void expect_clean_end(const KyvraAutomation& run, const std::string& error) {
        EXPECT_TRUE(AutomationTestAccess::inputs(run).username.empty());
        EXPECT_TRUE(AutomationTestAccess::inputs(run).password.empty());
        EXPECT_FALSE(AutomationTestAccess::session_folder(run).has_value());
        for (const std::string& line : statuses()) {
            EXPECT_EQ(line.find(PASSWORD), std::string::npos) << line;
            EXPECT_EQ(line.find(USERNAME), std::string::npos) << line;
        }
        EXPECT_EQ(error.find(PASSWORD), std::string::npos);
        EXPECT_EQ(files_containing(home_.path().toStdString(), PASSWORD), std::vector<std::string>());
        for (const auto* edition : {&helper::BASIC_EDITION, &helper::PRO_EDITION}) {
            std::error_code ignored;
            for (const auto& entry :
                 std::filesystem::directory_iterator(helper::download_directory(*edition), ignored)) {
                EXPECT_EQ(entry.path().filename().string().rfind(".kyvra-session-", 0), std::string::npos)
                    << entry.path();
            }
        }
        ASSERT_NE(run.driver(), nullptr);
        EXPECT_TRUE(run.driver()->active());
        EXPECT_NO_THROW(run.driver()->current_url());
    }

    QTemporaryDir home_;
    std::filesystem::path pdf_;
    std::mutex mutex_;
    std::vector<std::string> statuses_;
    std::vector<std::string> prompts_;
    std::vector<std::shared_ptr<webdriver::Session>> sessions_;
};

TEST_F(CertificationRun, walksFromTheStartPageToTheSmsStep) {
    // Two intermediate pages, and the first file field drops the selection: the second takes it.
    configure([](fake::FakeConfig& c) {
        c.intermediate_pages = 2;
        c.dropping_input = 0;
        c.user_confirms_sms_after_ms = 0;
    });
    auto run = automation(step_inputs());
    AutomationTestAccess::start_browser(*run);
    keep(*run);
    const auto folder = AutomationTestAccess::session_folder(*run);
    ASSERT_TRUE(folder.has_value());
    EXPECT_EQ(folder->filename().string().rfind(".kyvra-session-", 0), 0u);
    EXPECT_EQ(folder->parent_path(), helper::download_directory(helper::BASIC_EDITION));
    EXPECT_TRUE(std::filesystem::is_directory(*folder));

    AutomationTestAccess::open_service(*run);
    EXPECT_EQ(services().received().start_choice, "document");
    EXPECT_TRUE(services().received().cookie_notice_acknowledged);
    AutomationTestAccess::open_taxisnet(*run);
    AutomationTestAccess::authenticate(*run);
    AutomationTestAccess::authorize(*run);
    EXPECT_EQ(services().received().username, USERNAME);
    EXPECT_EQ(services().received().password, PASSWORD);
    AutomationTestAccess::advance_to_upload(*run);
    AutomationTestAccess::upload_pdf(*run);
    std::ifstream pdf(pdf_, std::ios::binary);
    EXPECT_EQ(services().received().uploaded_pdf,
              std::string(std::istreambuf_iterator<char>(pdf), std::istreambuf_iterator<char>()));
    EXPECT_EQ(services().received().uploaded_file_name, "Δήλωση θεωρητικών.pdf");
    EXPECT_EQ(services().received().language, "el");
    AutomationTestAccess::choose_sms(*run);
    // The person at the browser presses «Συνέχεια» on the SMS choice the run made.
    webdriver::wait_until(
        10s, [] { return services().received().channel == "sms"; }, 100ms);

    const std::vector<std::string> expected = {
        "Άνοιγμα ιδιωτικού παραθύρου Chrome…",
        "Άνοιγμα της υπηρεσίας Kyvra Docs…",
        "Κλείσιμο ενημέρωσης cookies του Kyvra…",
        "Μετάβαση στην επιλογή φορέα σύνδεσης…",
        "Συμπλήρωση κωδικών μόνο στην επίσημη σελίδα Taxisnet…",
        "Αναμονή για την εξουσιοδότηση Taxisnet…",
        "Μετάβαση στη φόρμα μεταφόρτωσης…",
        "Επιβεβαίωση προσωπικών στοιχείων και επιλογή «Συνέχεια»…",
        "Μετάβαση στο επόμενο βήμα (2)…",
        "Επιλογή PDF: Δήλωση θεωρητικών.pdf",
        "Το PDF επιλέχθηκε επιτυχώς: Δήλωση θεωρητικών.pdf",
        "Επιλογή επιβεβαίωσης με SMS…",
        "Επιλέχθηκε SMS. Πατήστε «Συνέχεια», πληκτρολογήστε τον κωδικό που λάβατε και συνεχίστε. Η εφαρμογή "
        "περιμένει τη σελίδα «Αποθήκευση»…",
    };
    EXPECT_EQ(statuses(), expected);
}

TEST_F(CertificationRun, basicRunSavesTheCertifiedPdf) {
    configure([](fake::FakeConfig& c) { c.user_confirms_sms_after_ms = 500; });
    auto in = inputs();
    // The Basic edition certifies whatever action the hand-off named.
    in.connected_action = "certify_upload";
    in.connected_document_type = "theory";
    in.connected_surname = "ΑΛΦΑ";
    in.connected_first_name = "ΒΗΤΑ";
    in.connected_requested_category = "Β";
    in.connected_protocol_number = "123/2024";
    auto run = automation(std::move(in));
    const helper::AutomationResult result = run->run();
    keep(*run);

    const auto downloads = helper::download_directory(helper::BASIC_EDITION);
    EXPECT_EQ(result.verified_pdf, downloads / "ΑΛΦΑ_ΒΗΤΑ_ΘΕΩΡΗΤΙΚΑ_Β_123_2024.pdf");
    EXPECT_FALSE(result.uploaded_to_student);
    EXPECT_EQ(result.message, "Το ψηφιακά βεβαιωμένο PDF αποθηκεύτηκε επιτυχώς.");
    EXPECT_EQ(result.driver, run->driver());
    std::ifstream saved(result.verified_pdf, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(saved), std::istreambuf_iterator<char>()};
    EXPECT_EQ(bytes, services().received().uploaded_pdf);
    EXPECT_EQ(bytes.rfind("%PDF-", 0), 0u);
    EXPECT_EQ(services().received().channel, "sms");
    EXPECT_TRUE(services().received().sms_completed);
    EXPECT_TRUE(prompts_.empty());
    expect_clean_end(*run, {});
}

TEST_F(CertificationRun, proRunWithoutUploadKeepsTheCertifiedPdf) {
    configure([](fake::FakeConfig& c) { c.user_confirms_sms_after_ms = 500; });
    auto in = inputs();
    in.edition = helper::PRO_EDITION;
    std::vector<std::string> asked;
    in.prompt = [&asked](const std::shared_ptr<helper::UiPrompt>& prompt) -> std::optional<std::string> {
        asked.push_back(prompt->kind + " " + prompt->title + ": " + prompt->message);
        return prompt->kind == "yes_no" ? std::optional<std::string>(helper::PROMPT_YES) : std::nullopt;
    };
    auto run = automation(std::move(in));
    const helper::AutomationResult result = run->run();
    keep(*run);
    // Upload wanted, but the declaration type was left unanswered.
    EXPECT_EQ(result.verified_pdf, helper::download_directory(helper::PRO_EDITION) / "kyvra_document.pdf");
    EXPECT_FALSE(result.uploaded_to_student);
    EXPECT_EQ(result.message, "Η μεταφόρτωση ακυρώθηκε. Το ψηφιακά βεβαιωμένο PDF παραμένει αποθηκευμένο.");
    EXPECT_EQ(asked, (std::vector<std::string>{
                         "yes_no Μεταφόρτωση στον μαθητή: Το ψηφιακά βεβαιωμένο PDF αποθηκεύτηκε. Θέλετε να το "
                         "μεταφορτώσετε τώρα στον μαθητή;",
                         "choice Είδος δήλωσης: Επιλέξτε το είδος της δήλωσης που θα μεταφορτωθεί:"}));
    EXPECT_TRUE(status_seen("Η ψηφιακή βεβαίωση ολοκληρώθηκε. Επιλέξτε αν θέλετε μεταφόρτωση στον μαθητή…"));
    expect_clean_end(*run, {});
}

TEST_F(CertificationRun, proUploadOnlyWithoutTypeSkipsTheService) {
    auto in = inputs();
    in.edition = helper::PRO_EDITION;
    in.connected_action = "upload_only";
    auto run = automation(std::move(in));
    const helper::AutomationResult result = run->run();
    keep(*run);
    EXPECT_EQ(result.verified_pdf, pdf_);
    EXPECT_FALSE(result.uploaded_to_student);
    EXPECT_EQ(result.message, "Η μεταφόρτωση ακυρώθηκε.");
    EXPECT_EQ(prompts_, std::vector<std::string>{"Είδος δήλωσης"});
    EXPECT_TRUE(services().received().start_choice.empty());
    EXPECT_FALSE(status_seen("Άνοιγμα της υπηρεσίας Kyvra Docs…"));
    expect_clean_end(*run, {});
}

TEST_F(CertificationRun, handSignInTypesNothing) {
    configure([](fake::FakeConfig& c) {
        c.user_signs_in_after_ms = 1500;
        c.start_radio_preselected = true;
        c.intermediate_pages = 0;
    });
    auto in = step_inputs();
    in.fill_credentials = false;
    // How many sign-ins TAXISnet had seen when the run said it was waiting for the authorisation.
    auto sign_ins_then = std::make_shared<std::atomic<int>>(-1);
    in.status = [report = in.status, sign_ins_then](const std::string& line) {
        if (line == "Αναμονή για την εξουσιοδότηση Taxisnet…") {
            sign_ins_then->store(services().received().sign_ins);
        }
        report(line);
    };
    auto run = automation(std::move(in));
    AutomationTestAccess::start_browser(*run);
    keep(*run);
    AutomationTestAccess::open_service(*run);
    AutomationTestAccess::open_taxisnet(*run);
    AutomationTestAccess::authenticate(*run);
    AutomationTestAccess::authorize(*run);
    AutomationTestAccess::advance_to_upload(*run);
    // Exactly what the person typed: the run added nothing to either field.
    EXPECT_EQ(services().received().username, "hand-user");
    EXPECT_EQ(services().received().password, "hand-pass");
    EXPECT_TRUE(status_seen("Συνδεθείτε χειροκίνητα στο Taxisnet. Η εφαρμογή περιμένει έως 5 λεπτά…"));
    EXPECT_FALSE(status_seen("Συμπλήρωση κωδικών μόνο στην επίσημη σελίδα Taxisnet…"));
    // The instruction to sign in stayed the status while the form waited for the person; the
    // authorisation was waited for only once the person had signed in.
    EXPECT_EQ(sign_ins_then->load(), 1);
    // The radio was already chosen and the upload form followed the authorisation directly.
    EXPECT_FALSE(status_seen("Επιβεβαίωση προσωπικών στοιχείων και επιλογή «Συνέχεια»…"));
    EXPECT_EQ(services().received().start_choice, "document");
}

TEST_F(CertificationRun, credentialFormOutsideTheConfiguredOriginsGetsNothing) {
    // services.json names another TAXISnet origin than the one the service sends the browser to.
    Json settings = services().services_json();
    settings["taxisnet_sign_in"] = Json::array({"https://www1.gsis.gr"});
    std::ofstream(helper::services_path()) << settings.dump(2);

    auto run = automation(inputs());
    const std::string error = run_to_failure(*run);
    EXPECT_EQ(error, "Η σελίδα σύνδεσης δεν βρίσκεται σε επίσημη διεύθυνση Taxisnet (" + services().taxisnet_origin() +
                         "). Οι κωδικοί δεν συμπληρώθηκαν. Ελέγξτε τις ρυθμίσεις υπηρεσιών ή συνδεθείτε χειροκίνητα.");
    EXPECT_FALSE(services().received().credentials_received);
    EXPECT_TRUE(services().received().username.empty());
    EXPECT_TRUE(services().received().password.empty());
    // Nothing was typed into the form either.
    EXPECT_EQ(run->driver()->execute_script("return document.getElementById('j_username').value + "
                                            "document.getElementById('j_password').value;"),
              "");
    expect_clean_end(*run, error);
}

struct FailureCase {
    const char* name;
    std::function<void(fake::FakeConfig&)> change;
    const char* message;
};

void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.name;
}

class CertificationFailure : public CertificationRun, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(CertificationFailure, endsWithItsMessage) {
    configure(GetParam().change);
    auto run = automation(inputs());
    const std::string error = run_to_failure(*run);
    EXPECT_EQ(error, GetParam().message);
    expect_clean_end(*run, error);
}

INSTANTIATE_TEST_SUITE_P(
    Service, CertificationFailure,
    ::testing::Values(
        FailureCase{"twoProviderButtons", [](fake::FakeConfig& c) { c.two_provider_buttons = true; },
                    "Το στοιχείο «ΓΓΠΣΨΔ (Κωδικοί Taxisnet)» βρέθηκαν 2 αντί για ένα."},
        FailureCase{"twoEnabledContinue", [](fake::FakeConfig& c) { c.double_continue = true; },
                    "Η επόμενη σελίδα του Kyvra δεν ολοκλήρωσε τη φόρτωσή της (πεδία PDF: 0, ενεργά «Συνέχεια»: 2)."},
        FailureCase{"sevenIntermediatePages", [](fake::FakeConfig& c) { c.intermediate_pages = 7; },
                    "Δεν εμφανίστηκε η σελίδα επιλογής PDF μετά από έξι επιβεβαιωμένα βήματα «Συνέχεια»."},
        FailureCase{"fileInputDropsTheSelection",
                    [](fake::FakeConfig& c) {
                        c.upload_inputs = 1;
                        c.dropping_input = 0;
                    },
                    "Το PDF δεν έγινε δεκτό από κανένα πεδίο «Επιλέξτε αρχείο» (δοκιμάστηκαν 1)."},
        FailureCase{"cookieNoticeNeverCloses", [](fake::FakeConfig& c) { c.cookie_notice_sticky = true; },
                    "Η ενημέρωση cookies του Kyvra δεν έκλεισε."},
        FailureCase{"noAuthorizationPage", [](fake::FakeConfig& c) { c.taxis_skip_authorization = true; },
                    "Το στοιχείο «Αποστολή» δεν βρέθηκε."}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// The user presses "Διακοπή" while the run waits: for the TAXISnet sign-in by hand (a page
// wait of five minutes) or for the one-time code (fifteen). The run ends within about a second
// with the stop, and the browser stays where it was.
struct StopCase {
    const char* name;
    bool fill_credentials;
    const char* waiting_status;
    const char* page;
};

void PrintTo(const StopCase& c, std::ostream* out) {
    *out << c.name;
}

class CertificationStop : public CertificationRun, public ::testing::WithParamInterface<StopCase> {};

TEST_P(CertificationStop, endsAtTheNextPollAndLeavesTheBrowserOpen) {
    auto in = inputs();
    in.fill_credentials = GetParam().fill_credentials;
    in.stop = std::make_shared<std::atomic<bool>>(false);
    const auto stop = in.stop;
    // Full time-outs: only the stop can end these waits soon.
    auto run = automation(std::move(in), 1.0);
    auto background = run_in_background(*run);
    ASSERT_TRUE(wait_for_status(GetParam().waiting_status));
    std::this_thread::sleep_for(1500ms);
    const auto pressed = std::chrono::steady_clock::now();
    stop->store(true);
    background->thread.join();
    keep(*run);
    EXPECT_TRUE(background->stopped) << background->error;
    EXPECT_EQ(background->error, "Η εργασία διακόπηκε από τον χρήστη.");
    EXPECT_LT(background->ended - pressed, 1500ms);
    EXPECT_NE(run->driver()->current_url().find(GetParam().page), std::string::npos) << run->driver()->current_url();
    expect_clean_end(*run, background->error);
}

INSTANTIATE_TEST_SUITE_P(
    Waits, CertificationStop,
    ::testing::Values(StopCase{"signInByHand", false,
                               "Συνδεθείτε χειροκίνητα στο Taxisnet. Η εφαρμογή περιμένει έως 5 λεπτά…",
                               "/oauth2/login"},
                      StopCase{"smsCode", true,
                               "Αναμονή ολοκλήρωσης του SMS. Μόλις εμφανιστεί η πράσινη «Αποθήκευση», θα "
                               "πατηθεί αυτόματα…",
                               "/channel/"}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

// A service that stops answering in the middle of a run, or answers with its server's error page,
// is named with its address within seconds, never reported as a missing element after the full
// time-out.
TEST_F(CertificationRun, aServiceThatDoesNotAnswerIsNamedWithinSeconds) {
    struct Case {
        const char* name;
        std::function<void(fake::FakeConfig&)> change;
        const char* service;
        std::function<std::string(const fake::FakeServices&)> origin;
    };
    const auto certification = [](const fake::FakeServices& s) { return s.certification_origin(); };
    const std::vector<Case> cases = {
        {"goes down after the first «Συνέχεια»", [](fake::FakeConfig& c) { c.goes_silent_after = "/start/next"; },
         "Η υπηρεσία ψηφιακής βεβαίωσης", certification},
        {"server error page", [](fake::FakeConfig& c) { c.failing_path = "/intro/"; }, "Η υπηρεσία ψηφιακής βεβαίωσης",
         certification},
        {"sign-in goes down with its form on screen",
         [](fake::FakeConfig& c) { c.goes_silent_after = "/oauth2/login"; }, "Η υπηρεσία σύνδεσης Taxisnet",
         [](const fake::FakeServices& s) { return s.taxisnet_origin(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Services of its own: one that went down stays down.
        fake::FakeConfig config;
        c.change(config);
        fake::FakeServices own(config);
        own.write_services_json(helper::services_path());
        auto in = inputs();
        // When the run last reported a step: the failing page comes within that step.
        auto last_step = std::make_shared<std::atomic<std::chrono::steady_clock::rep>>(0);
        in.status = [report = in.status, last_step](const std::string& line) {
            report(line);
            last_step->store(std::chrono::steady_clock::now().time_since_epoch().count());
        };
        auto run = automation(std::move(in), 1.0);
        const std::string error = run_to_failure(*run);
        const auto ended = std::chrono::steady_clock::now();
        EXPECT_EQ(error, std::string(c.service) + " (" + c.origin(own) +
                             ") δεν απαντά. Ελέγξτε τη σύνδεση στο διαδίκτυο ή τις «Ρυθμίσεις υπηρεσιών…».");
        // Well within the waits that the step would otherwise run out (20 s for the page to move on,
        // then 45 s for the element): the run gives up a second or so after the browser does, and a
        // connection that the stopped server leaves half-open can keep the browser loading a while.
        const std::chrono::steady_clock::time_point step(std::chrono::steady_clock::duration(last_step->load()));
        EXPECT_LT(ended - step, 30s);
        expect_clean_end(*run, error);
    }
}

// The service goes down while the run waits for the person at the browser, when no page loads
// for minutes: during the sign-in by hand (TAXISnet) and during the SMS code (the certification
// service, with the run on its SMS page). The run asks the service itself and ends with the
// service named, as when a page does not load, long before its own wait of 5 or 15 minutes.
TEST_F(CertificationRun, aServiceThatGoesDownWhileTheUserIsAtTheBrowserIsNamed) {
    struct Case {
        const char* name;
        bool fill_credentials;
        const char* waiting_status;
        const char* service;
        std::function<std::string(const fake::FakeServices&)> origin;
    };
    const std::vector<Case> cases = {
        {"sign-in by hand", false, "Συνδεθείτε χειροκίνητα στο Taxisnet. Η εφαρμογή περιμένει έως 5 λεπτά…",
         "Η υπηρεσία σύνδεσης Taxisnet", [](const fake::FakeServices& s) { return s.taxisnet_origin(); }},
        {"SMS code", true,
         "Αναμονή ολοκλήρωσης του SMS. Μόλις εμφανιστεί η πράσινη «Αποθήκευση», θα πατηθεί αυτόματα…",
         "Η υπηρεσία ψηφιακής βεβαίωσης", [](const fake::FakeServices& s) { return s.certification_origin(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard lock(mutex_);
            statuses_.clear();
        }
        fake::FakeServices own;
        own.write_services_json(helper::services_path());
        auto in = inputs();
        in.fill_credentials = c.fill_credentials;
        in.stop = std::make_shared<std::atomic<bool>>(false);
        const auto stop = in.stop;
        auto run = automation(std::move(in), 1.0);
        auto background = run_in_background(*run);
        const bool waiting = wait_for_status(c.waiting_status);
        own.stop();
        // Far more than the run needs, far less than its own wait: a run that never notices fails
        // here instead of holding the test program for a quarter of an hour.
        const auto deadline = std::chrono::steady_clock::now() + 120s;
        while (!background->finished && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(100ms);
        }
        const bool noticed = background->finished.load();
        stop->store(true);
        background->thread.join();
        keep(*run);
        ASSERT_TRUE(waiting) << "the run never reached the wait";
        EXPECT_TRUE(noticed) << "the run was still waiting two minutes after the service went down";
        EXPECT_FALSE(background->stopped);
        EXPECT_EQ(background->error, std::string(c.service) + " (" + c.origin(own) +
                                         ") δεν απαντά. Ελέγξτε τη σύνδεση στο διαδίκτυο ή τις «Ρυθμίσεις "
                                         "υπηρεσιών…».");
        // The instruction stayed the last word of the run until the service was found gone.
        EXPECT_EQ(statuses().back(), c.waiting_status);
        expect_clean_end(*run, background->error);
    }
}

TEST_F(CertificationRun, anAddressThatDoesNotResolveIsNamed) {
    Json settings = services().services_json();
    settings["certification_service"] = "https://kyvra-docs.invalid";
    std::ofstream(helper::services_path()) << settings.dump(2);
    auto run = automation(inputs(), 1.0);
    const std::string error = run_to_failure(*run);
    EXPECT_EQ(error, "Η υπηρεσία ψηφιακής βεβαίωσης (https://kyvra-docs.invalid) δεν απαντά. Ελέγξτε τη σύνδεση "
                     "στο διαδίκτυο ή τις «Ρυθμίσεις υπηρεσιών…».");
    expect_clean_end(*run, error);
}

// The user closes the browser window while the run waits for the one-time code: the run says so,
// and its driver and the driver's folder go with it.
TEST_F(CertificationRun, aBrowserClosedUnderTheRunIsSaidAndItsDriverEnds) {
    auto run = automation(inputs(), 1.0);
    auto background = run_in_background(*run);
    ASSERT_TRUE(wait_for_status("Αναμονή ολοκλήρωσης του SMS. Μόλις εμφανιστεί η πράσινη «Αποθήκευση», θα "
                                "πατηθεί αυτόματα…"));
    const std::shared_ptr<webdriver::Session> session = run->driver();
    ASSERT_NE(session, nullptr);
    const long long driver_pid = session->driver_pid();
    // A second client of the same driver, as the window's close button is to the browser.
    webdriver::HttpTransport user(session->driver_url());
    user.command("DELETE", "/session/" + session->id() + "/window");
    background->thread.join();
    EXPECT_TRUE(background->browser_closed) << background->error;
    EXPECT_EQ(background->error, "Ο browser έκλεισε πριν ολοκληρωθεί η εργασία. Ξεκινήστε την ξανά με «Έναρξη».");
    EXPECT_EQ(run->driver(), nullptr);
    EXPECT_FALSE(session->active());
    EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(driver_pid) + "/cmdline"));
    EXPECT_FALSE(AutomationTestAccess::session_folder(*run).has_value());
    EXPECT_TRUE(AutomationTestAccess::inputs(*run).password.empty());
}

TEST_F(CertificationRun, unsupportedBrowserOpensNothing) {
    auto in = inputs();
    in.browser_name = "Opera";
    auto run = automation(std::move(in));
    EXPECT_EQ(run_to_failure(*run), "Δεν επιλέχθηκε υποστηριζόμενος browser.");
    EXPECT_EQ(run->driver(), nullptr);
    EXPECT_TRUE(AutomationTestAccess::inputs(*run).password.empty());
    EXPECT_FALSE(AutomationTestAccess::session_folder(*run).has_value());
    EXPECT_TRUE(std::filesystem::is_empty(helper::download_directory(helper::BASIC_EDITION)));
}

TEST_F(CertificationRun, browserThatDoesNotStartLeavesNothingBehind) {
    // The driver named in services.json is used instead of the one on PATH; this one is there but
    // ends at once, as a driver that does not match the installed browser does.
    const auto driver = std::filesystem::path(home_.path().toStdString()) / "failing-driver";
    std::ofstream(driver) << "#!/bin/sh\nexit 1\n";
    std::filesystem::permissions(driver, std::filesystem::perms::owner_all);
    Json settings = services().services_json();
    settings["drivers"] = {{"Chrome", driver.string()}};
    std::ofstream(helper::services_path()) << settings.dump(2);
    auto run = automation(inputs());
    // Said as a browser that did not open, with what the office does about it, the driver's own
    // words after; never as a browser that stopped in the middle of a page.
    std::string message;
    std::string summary;
    try {
        run->run();
    } catch (const AutomationError& error) {
        message = error.what();
        summary = error.summary();
    }
    EXPECT_EQ(summary, "Ο Chrome/Chromium δεν άνοιξε: το chromedriver, το πρόγραμμα με το οποίο η εφαρμογή "
                       "χειρίζεται τον Chrome, δεν μπόρεσε να τον ξεκινήσει. Συνήθως ο browser έχει ενημερωθεί και "
                       "το chromedriver έχει μείνει σε παλαιότερη έκδοση: εγκαταστήστε ξανά το chromedriver από τη "
                       "διανομή σας (πακέτο chromium-driver) και δοκιμάστε πάλι.");
    EXPECT_TRUE(message.starts_with(summary + " Τεχνικά: ")) << message;
    EXPECT_NE(message.find("το " + driver.string() + " απάντησε: "), std::string::npos) << message;
    EXPECT_EQ(run->driver(), nullptr);
    EXPECT_TRUE(AutomationTestAccess::inputs(*run).username.empty());
    EXPECT_TRUE(AutomationTestAccess::inputs(*run).password.empty());
    EXPECT_FALSE(AutomationTestAccess::session_folder(*run).has_value());
    EXPECT_TRUE(std::filesystem::is_empty(helper::download_directory(helper::BASIC_EDITION)));
    EXPECT_TRUE(status_seen("Άνοιγμα ιδιωτικού παραθύρου Chrome…"));
}

TEST_F(CertificationRun, missingServiceSettingsEndTheRunBeforeTheBrowser) {
    std::filesystem::remove(helper::services_path());
    auto run = automation(inputs());
    const std::string error = run_to_failure(*run);
    EXPECT_NE(error.find("services.json"), std::string::npos) << error;
    EXPECT_EQ(run->driver(), nullptr);
    EXPECT_TRUE(AutomationTestAccess::inputs(*run).password.empty());
}

} // namespace
