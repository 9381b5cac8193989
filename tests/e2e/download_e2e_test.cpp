// Saving the certified PDF in headless Chromium from the fake service's "Αποθήκευση" page: the
// direct download through the page, the click and folder watch when the direct download is
// refused, and the user's own choice when the browser delivers nothing.

#include "e2e/browser_fixture.h"
#include "fake_services/fake_services.h"
#include "helper/helper_errors.h"
#include "helper/helper_settings.h"
#include "helper/kyvra_automation.h"
#include "helper/webdriver/session.h"
#include "unit/helper/temp_home.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace korvel::helper {

// A run's browser and session folder set up by the test, so that saving can start at the page
// that shows "Αποθήκευση".
struct AutomationTestAccess {
    // The session is shared, not handed over: the fixture keeps its own pointer, so one browser
    // serves several runs and is still there to be closed when a run object is gone. Both fields
    // are set under the run's driver_mutex_.
    static void attach(KyvraAutomation& automation, std::shared_ptr<webdriver::Session> session,
                       const std::filesystem::path& session_folder) {
        std::lock_guard lock(automation.driver_mutex_);
        automation.driver_ = std::move(session);
        automation.session_download_directory_ = session_folder;
    }
    static void download_timeout(KyvraAutomation& automation, std::chrono::duration<double> timeout) {
        automation.download_timeout_ = timeout;
    }
    static void wait_scale(KyvraAutomation& automation, double scale) { automation.wait_scale_ = scale; }
    static std::filesystem::path direct(KyvraAutomation& automation, const std::string& url) {
        return automation.download_pdf_through_browser(url);
    }
    static std::filesystem::path save(KyvraAutomation& automation) { return automation.save_verified_pdf(); }
    static void start_browser(KyvraAutomation& automation) { automation.start_browser(); }
    static std::optional<std::filesystem::path> session_folder(const KyvraAutomation& automation) {
        return automation.session_download_directory_;
    }
};

} // namespace korvel::helper

using namespace korvel;
using namespace korvel::helper;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The status lines that tell the two ways of saving apart. Tests read from them which way a run
// took, so they must match the run's wording to the letter.
const std::string DIRECT = "Λήψη του νέου ψηφιακά βεβαιωμένου PDF χωρίς παράθυρο «Αποθήκευση ως»…";
const std::string CLICKED = "Λήψη του νέου ψηφιακά βεβαιωμένου PDF…";
// Surname, first name, kind of document, category and protocol number of the inputs set in
// automation(), joined by underscores. The slash of 123/2024 cannot stand in a file name and
// becomes an underscore as well.
const std::string NAME = "ΑΛΦΑ_ΒΗΤΑ_ΘΕΩΡΗΤΙΚΑ_Β_123_2024";

class DownloadE2E : public ::testing::Test {
protected:
    // A skip leaves session_ null, and TearDown still runs after it, which is why TearDown tests
    // the pointer first.
    void SetUp() override {
        if (!test::chromium_available()) {
            GTEST_SKIP() << "Chromium and chromedriver are not installed";
        }
        ASSERT_TRUE(profile_.isValid());
        fs::create_directories(session_folder());
        auto options = test::headless_chromium(profile_.path().toStdString());
        // With the prompt off, no "Save as" dialog can hold up a browser that nobody watches. The
        // PDF setting makes Chromium download a PDF instead of opening it in its own viewer,
        // without which no file would reach the folder.
        options.preferences = {{"download.default_directory", path_utf8(session_folder())},
                               {"download.prompt_for_download", false},
                               {"plugins.always_open_pdf_externally", true}};
        session_ = webdriver::Session::start(options);
        session_->set_page_load_timeout(30s);
        // Allows downloads through DevTools too and names the same folder as the preference, so
        // that the browser writes where the attached run will look.
        session_->execute_cdp("Page.setDownloadBehavior",
                              {{"behavior", "allow"}, {"downloadPath", path_utf8(session_folder())}});
        fake::FakeConfig config = services_.config();
        config.cookie_notice = false;
        services_.set_config(config);
    }

    void TearDown() override {
        if (!session_) {
            return;
        }
        session_->quit();
        session_.reset();
        // The profile is a fresh temporary folder, so a process that still mentions its path
        // belongs to this test's browser. The check has to follow quit(), which ends those
        // processes.
        EXPECT_EQ(test::processes_mentioning(profile_.path().toStdString(), ::getpid()), std::vector<std::string>());
    }

    fs::path downloads() const { return home_.path() / "Downloads" / "KyvraPdfHelper"; }
    // Lies inside the folder of finished files: a browser download arrives here first and is then
    // moved one level up under its final name.
    fs::path session_folder() const { return downloads() / ".kyvra-session-e2e"; }

    // Changes a copy of the current settings, so what SetUp or an earlier call set, such as the
    // cookie notice being off, stays in force.
    void configure(const std::function<void(fake::FakeConfig&)>& change) {
        fake::FakeConfig config = services_.config();
        change(config);
        services_.set_config(config);
    }

    // A run at its last step, in the test's browser.
    std::unique_ptr<KyvraAutomation> automation(const std::string& browser_name) {
        // Statuses start afresh with each run, while prompts is left to grow: a test that saves
        // twice counts the questions of both runs together.
        statuses.clear();
        AutomationInputs inputs;
        inputs.browser_name = browser_name;
        inputs.status = [this](const std::string& text) { statuses.push_back(text); };
        // Each question gets the same prepared answer, so a test sets it before saving. Left unset
        // it is nullopt, and tests that expect no question check that prompts stayed empty.
        inputs.prompt = [this](const std::shared_ptr<UiPrompt>& prompt) {
            prompts.push_back(prompt);
            return answer;
        };
        inputs.connected_surname = "ΑΛΦΑ";
        inputs.connected_first_name = "ΒΗΤΑ";
        inputs.connected_document_type = "theory";
        inputs.connected_requested_category = "Β";
        inputs.connected_protocol_number = "123/2024";
        auto run = std::make_unique<KyvraAutomation>(std::move(inputs));
        // Needed for each run and not just in SetUp, because a run that ends removes its session
        // folder.
        fs::create_directories(session_folder());
        AutomationTestAccess::attach(*run, session_, session_folder());
        return run;
    }

    // One save as the end of a run does it, from a freshly shown page (normally "Αποθήκευση").
    fs::path save(const std::string& browser_name, std::chrono::duration<double> download_timeout = 20s,
                  const std::string& page = "/done/", double wait_scale = 1.0) {
        const auto run = automation(browser_name);
        AutomationTestAccess::download_timeout(*run, download_timeout);
        AutomationTestAccess::wait_scale(*run, wait_scale);
        // The run is already attached and its limits are set; navigating last means that saving
        // starts on a page just loaded, not on what an earlier save left behind.
        session_->navigate(services_.certification_origin() + page);
        // May throw an AutomationError. Then the listing below is skipped and session_files_left
        // still holds the names from the save before.
        const fs::path saved = AutomationTestAccess::save(*run);
        // Looked at before the run ends and takes its session folder with it.
        session_files_left.clear();
        for (const auto& entry : fs::directory_iterator(session_folder())) {
            session_files_left.push_back(path_utf8(entry.path().filename()));
        }
        return saved;
    }

    // Compares whole status texts; a part of a message does not count.
    bool reported(const std::string& text) const {
        return std::find(statuses.begin(), statuses.end(), text) != statuses.end();
    }

    std::vector<std::string> statuses;
    std::vector<std::string> session_files_left;
    std::vector<std::shared_ptr<UiPrompt>> prompts;
    std::optional<std::string> answer;
    test::TempHome home_;
    QTemporaryDir profile_;
    fake::FakeServices services_;
    std::shared_ptr<webdriver::Session> session_;
};

} // namespace

// Two saves under the same name in one Downloads folder: the first takes the plain name, the
// second must leave that file alone and add " (1)" before the extension.
TEST_F(DownloadE2E, chromeDownloadsDirectlyAndNamesAfterTheCandidate) {
    const std::string certified = fake::make_pdf("Certified document");
    const fs::path first = save("Chrome");
    EXPECT_EQ(first, downloads() / utf8_path(NAME + ".pdf"));
    EXPECT_EQ(test::TempHome::read(first), certified);
    EXPECT_TRUE(reported(DIRECT));
    EXPECT_FALSE(reported(CLICKED));
    EXPECT_EQ(statuses.back(), "Αποθηκεύτηκε το ψηφιακά βεβαιωμένο PDF: " + NAME + ".pdf");

    // A relative link still gives the address the page fetches; the second file gets a counter.
    configure([](fake::FakeConfig& c) { c.relative_download_link = true; });
    // Just the name given to the run changes, the browser is the same Chromium: Edge is expected
    // to take the direct way as Chrome does.
    const fs::path second = save("Microsoft Edge");
    EXPECT_EQ(second, downloads() / utf8_path(NAME + " (1).pdf"));
    EXPECT_EQ(test::TempHome::read(second), certified);
    EXPECT_TRUE(reported(DIRECT));
    // One request for each save, so a successful direct download is not followed by a click that
    // fetches the file again.
    EXPECT_EQ(services_.received().downloads, 2);
    // The direct download never passes through the browser's download folder.
    EXPECT_EQ(session_files_left, std::vector<std::string>());
    EXPECT_TRUE(prompts.empty());
}

TEST_F(DownloadE2E, refusedDirectDownloadFallsBackToTheBrowsersDownload) {
    // The page's own fetch now gets something other than a PDF, while the browser's download after
    // the click still brings a real one.
    configure([](fake::FakeConfig& c) { c.download_html = true; });
    const fs::path saved = save("Chrome");
    EXPECT_TRUE(reported(DIRECT));
    // The status carries the reason of the refusal in brackets and then names the browser whose
    // download settings are tried next.
    EXPECT_TRUE(reported("Η απευθείας λήψη δεν ολοκληρώθηκε (Η απευθείας λήψη δεν επέστρεψε έγκυρο PDF.). "
                         "Δοκιμή με τη ρύθμιση λήψεων του Chrome…"));
    EXPECT_EQ(saved, downloads() / utf8_path(NAME + ".pdf"));
    EXPECT_EQ(test::TempHome::read(saved).substr(0, 5), "%PDF-");
    // Two requests for a single save: the refused direct one and the one from the click. The
    // Firefox save below adds just one, which makes three.
    EXPECT_EQ(services_.received().downloads, 2);
    EXPECT_EQ(session_files_left, std::vector<std::string>()) << "moved out of the session folder";

    // Firefox has no direct download: the click and the folder watch at once.
    const fs::path clicked = save("Firefox");
    EXPECT_EQ(clicked, downloads() / utf8_path(NAME + " (1).pdf"));
    EXPECT_TRUE(reported(CLICKED));
    EXPECT_FALSE(reported(DIRECT));
    EXPECT_EQ(services_.received().downloads, 3);
    EXPECT_TRUE(prompts.empty());
}

TEST_F(DownloadE2E, userPointsAtTheFileWhenTheBrowserDeliversNothing) {
    // Closes both ways, direct and by click, so that asking the user is all that is left.
    configure([](fake::FakeConfig& c) {
        c.download_html = true;
        c.refuse_browser_download = true;
    });
    const fs::path kept = home_.path() / "Έγγραφα" / "βεβαίωση.pdf";
    test::TempHome::write(kept, fake::make_pdf("Saved by hand"));
    answer = path_utf8(kept);
    // The folder watch has to run out before the question comes, hence two seconds here in place
    // of the usual twenty. The path the user gave is returned as it is.
    EXPECT_EQ(save("Chrome", 2s), kept);
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts.front()->kind, "file");
    EXPECT_EQ(prompts.front()->title, "Εντοπισμός βεβαιωμένου PDF");
    EXPECT_TRUE(fs::exists(kept)) << "a file kept elsewhere is neither moved nor copied";
    EXPECT_EQ(statuses.back(), "Αποθηκεύτηκε το ψηφιακά βεβαιωμένο PDF: βεβαίωση.pdf");

    // An empty answer is a cancelled choice. It ends the run with an error, unlike the valid path
    // above, which ends it with a result.
    answer = "";
    try {
        save("Chrome", 1s);
        ADD_FAILURE() << "a cancelled choice must end the run";
    } catch (const AutomationError& error) {
        EXPECT_STREQ(error.what(), "Δεν επιλέχθηκε το νέο ψηφιακά βεβαιωμένο PDF.");
    }
    EXPECT_EQ(prompts.size(), 2u);
}

// Calls the direct download alone, without the fallback that save() would go on to, so the error
// reaches the test instead of turning into a status line.
TEST_F(DownloadE2E, directDownloadFailuresAreNamed) {
    const auto run = automation("Chrome");
    session_->navigate(services_.certification_origin() + "/done/");
    // An unusual value, so the check at the end can tell a restored limit from a default or from
    // the one used during the download.
    session_->set_script_timeout(7s);
    const std::string prefix = "Ο Chrome δεν μπόρεσε να λάβει απευθείας το βεβαιωμένο PDF: ";
    // The prefix marks failures reported by the page's fetch, such as a 404. The start page is
    // fetched without trouble but is no PDF, so its message comes without the prefix.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {services_.certification_origin() + "/download/missing.pdf", prefix + "Error: HTTP 404"},
        {services_.certification_origin() + "/start/", "Η απευθείας λήψη δεν επέστρεψε έγκυρο PDF."},
        // Another origin that allows no cross-origin reads: the page's fetch fails as such.
        {services_.portal_origin() + "/download/certified.pdf", prefix + "TypeError: Failed to fetch"},
    };
    for (const auto& [address, message] : cases) {
        try {
            AutomationTestAccess::direct(*run, address);
            ADD_FAILURE() << address << " was taken";
        } catch (const AutomationError& error) {
            EXPECT_EQ(error.what(), message) << address;
        }
    }
    EXPECT_EQ(session_->script_timeout(), 7s) << "the page's own script limit is restored";
    EXPECT_FALSE(fs::exists(downloads() / utf8_path(NAME + ".pdf"))) << "nothing is written for a failure";
}

TEST_F(DownloadE2E, noSaveActionInTimeAsksTheUser) {
    // The wait for the one-time code, 900 s in a run, shortened here to under two seconds.
    const fs::path kept = home_.path() / "βεβαίωση.pdf";
    test::TempHome::write(kept, fake::make_pdf("Saved by hand"));
    answer = path_utf8(kept);
    // The page for the one-time code shows no save action. With the scale 0.002 the wait of 900 s
    // ends after 1.8 s and the user is asked; neither way of downloading has been tried, so the
    // service counts no request.
    EXPECT_EQ(save("Chrome", 20s, "/otp/", 0.002), kept);
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts.front()->kind, "file");
    EXPECT_FALSE(reported(DIRECT));
    EXPECT_EQ(services_.received().downloads, 0);
}

// The browser as a run opens it (private window, downloads into the run's session folder, pages
// not awaited by the driver): the browser's own download is found and published, and the next
// save of the same run gets the next name.
TEST(DownloadRunE2E, runsBrowserDownloadsIntoItsSessionFolder) {
    if (!test::chromium_available()) {
        GTEST_SKIP() << "Chromium and chromedriver are not installed";
    }
    test::TempHome home;
    fake::FakeServices services;
    fake::FakeConfig config = services.config();
    config.cookie_notice = false;
    config.download_html = true;
    services.set_config(config);

    std::vector<std::string> statuses;
    AutomationInputs inputs;
    inputs.browser_name = "Chrome";
    inputs.headless = true;
    inputs.edition = PRO_EDITION;
    inputs.status = [&](const std::string& text) { statuses.push_back(text); };
    inputs.connected_surname = "ΑΛΦΑ";
    inputs.connected_first_name = "ΒΗΤΑ";
    inputs.connected_document_type = "practice";
    inputs.connected_requested_category = "Β";
    inputs.connected_protocol_number = "123/2024";
    // Declared outside the block so that it outlives the run: the browser is closed after the run
    // object has been destroyed.
    std::shared_ptr<webdriver::Session> browser;
    {
        KyvraAutomation automation(std::move(inputs));
        try {
            AutomationTestAccess::start_browser(automation);
        } catch (...) {
            // start_browser() can fail after the driver has started. Closing it here keeps a
            // browser from being left behind, and the rethrow still fails the test.
            if (automation.driver()) {
                automation.driver()->quit();
            }
            throw;
        }
        browser = automation.driver();
        // The Pro edition set in the inputs publishes into a folder of its own, not into the
        // KyvraPdfHelper folder of the other tests here.
        const fs::path downloads = home.path() / "Downloads" / "KyvraDrivingSchoolPro";
        const std::string name = "ΑΛΦΑ_ΒΗΤΑ_ΠΡΑΚΤΙΚΑ_Β_123_2024";

        browser->navigate(services.certification_origin() + "/done/");
        const fs::path first = AutomationTestAccess::save(automation);
        EXPECT_EQ(first, downloads / utf8_path(name + ".pdf"));
        EXPECT_EQ(test::TempHome::read(first), fake::make_pdf("Certified document"));
        EXPECT_NE(std::find(statuses.begin(), statuses.end(),
                            "Η απευθείας λήψη δεν ολοκληρώθηκε (Η απευθείας λήψη δεν επέστρεψε έγκυρο PDF.). "
                            "Δοκιμή με τη ρύθμιση λήψεων του Chrome…"),
                  statuses.end());
        const auto folder = AutomationTestAccess::session_folder(automation);
        ASSERT_TRUE(folder.has_value());
        // Only the owner mark that lets a later start clean up after a killed run stays behind.
        for (const auto& entry : fs::directory_iterator(*folder)) {
            EXPECT_EQ(entry.path().filename(), ".korvel-owner") << "published out of the session folder";
        }

        // The direct download works from here on, so the second save takes the other way and must
        // still count up from the file that the first one published.
        config.download_html = false;
        services.set_config(config);
        browser->navigate(services.certification_origin() + "/done/");
        EXPECT_EQ(AutomationTestAccess::save(automation), downloads / utf8_path(name + " (1).pdf"));
    }
    // Read before quit(), while the session still has a driver to ask. On Linux the /proc entry
    // stays until a process has been reaped, so the check below also covers a driver that ended
    // but was never waited for.
    const long long driver_pid = browser->driver_pid();
    browser->quit();
    EXPECT_FALSE(fs::exists("/proc/" + std::to_string(driver_pid) + "/cmdline")) << "the driver outlived its session";
}

// A whole Basic run with a person at the browser who confirms the SMS code: the certified PDF (the
// uploaded declaration, as the fake service certifies it) ends under the candidate's name.
TEST(DownloadRunE2E, wholeRunEndsWithTheNamedCertifiedPdf) {
    if (!test::chromium_available()) {
        GTEST_SKIP() << "Chromium and chromedriver are not installed";
    }
    test::TempHome home;
    fake::FakeServices services;
    fake::FakeConfig config = services.config();
    config.user_confirms_sms_after_ms = 300;
    services.set_config(config);
    // The inputs below carry no service addresses, so the run has to learn those of the fake from
    // this settings file, written before the run is created.
    services.write_services_json(services_path());
    const fs::path declaration = home.path() / "Δήλωση θεωρητικών.pdf";
    const std::string declaration_bytes = fake::make_pdf("Theory declaration ALFA");
    test::TempHome::write(declaration, declaration_bytes);

    AutomationInputs inputs;
    inputs.pdf_path = declaration;
    inputs.username = "school-user";
    inputs.password = "school-pass";
    inputs.browser_name = "Chrome";
    inputs.headless = true;
    inputs.connected_action = "certify";
    inputs.connected_surname = "ΑΛΦΑ";
    inputs.connected_first_name = "ΒΗΤΑ";
    inputs.connected_document_type = "theory";
    inputs.connected_requested_category = "Β";
    inputs.connected_protocol_number = "123/2024";
    KyvraAutomation automation(std::move(inputs));
    AutomationTestAccess::wait_scale(automation, 0.3); // the 15 s look for a late cookie notice
    // Kept in an optional so that a failed run does not leave the test at once: the browser is
    // closed first, and the ASSERT after it then ends the test.
    std::optional<AutomationResult> result;
    try {
        result.emplace(automation.run());
    } catch (const std::exception& error) {
        ADD_FAILURE() << error.what();
    }
    if (const auto browser = automation.driver()) {
        browser->quit();
    }
    ASSERT_TRUE(result.has_value());
    const fs::path expected = home.path() / "Downloads" / "KyvraPdfHelper" / "ΑΛΦΑ_ΒΗΤΑ_ΘΕΩΡΗΤΙΚΑ_Β_123_2024.pdf";
    EXPECT_EQ(result->verified_pdf, expected);
    EXPECT_EQ(test::TempHome::read(expected), declaration_bytes);
    EXPECT_EQ(result->message, "Το ψηφιακά βεβαιωμένο PDF αποθηκεύτηκε επιτυχώς.");
    EXPECT_EQ(services.received().downloads, 1);
}
