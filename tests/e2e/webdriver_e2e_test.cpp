/*
 * Runs browser tests through webdriver sessions against fake certification, sign-in and portal
 * services, and checks both what the page shows and what the services received. The fixture tests
 * share a profile folder, the services and one session, which starts before the test body and is
 * quit and checked for leftover processes after it. Page steps follow one pattern: click an action
 * by its label, wait for the address to change, then search the new page. The remaining tests
 * manage their own sessions to check process and temporary folder cleanup, or exercise the polling
 * helper without a browser.
 */
#include "e2e/browser_fixture.h"
#include "fake_services/fake_services.h"
#include "helper/page_text.h"
#include "helper/webdriver/errors.h"
#include "helper/webdriver/session.h"
#include "helper/webdriver/wait.h"

#include <gtest/gtest.h>
#include <unistd.h>

using namespace korvel;
using namespace korvel::webdriver;
using namespace std::chrono_literals;

namespace {

// Matches buttons, links and submit inputs by their whole label with outer and repeated spaces
// ignored. The @value branch is for inputs, whose label is an attribute and not text content. The
// label is pasted between single quotes, so it must not contain one.
std::string action_xpath(const std::string& text) {
    return "//*[self::button or self::a or (self::input and (@type='submit' or @type='button'))][normalize-space(.)='" +
           text + "' or normalize-space(@value)='" + text + "']";
}

// GoogleTest builds a new fixture object for each test, so no profile, cookie or service state
// passes from one test to the next.
class WebDriverE2E : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping returns from here with session_ still null. GoogleTest then leaves out the test
        // body but still calls TearDown, which is why that one checks for null.
        if (!test::chromium_available()) {
            GTEST_SKIP() << "Chromium and chromedriver are not installed";
        }
        ASSERT_TRUE(profile_.isValid());
        session_ = Session::start(test::headless_chromium(profile_.path().toStdString()));
        session_->set_page_load_timeout(30s);
    }

    void TearDown() override {
        if (!session_) {
            return;
        }
        // The session has to be ended and released before the process check below, which would
        // otherwise find the driver and browser still running.
        session_->quit();
        session_.reset();
        // Neither the driver nor any browser process of this profile outlives the session.
        EXPECT_EQ(test::processes_mentioning(profile_.path().toStdString(), ::getpid()), std::vector<std::string>());
    }

    // Looks once, without waiting, so the page must already be loaded. Several visible matches are
    // recorded as a failure but the first is still returned; no match throws, since the ASSERT
    // macros cannot be used in a function that returns a value.
    Element action(const std::string& text) {
        const auto found = helper::visible(session_->find_elements(By::XPath, action_xpath(text)));
        EXPECT_EQ(found.size(), 1u) << text;
        if (found.empty()) {
            throw std::runtime_error("no action " + text);
        }
        return found.front();
    }

    // Polls every 100 ms for up to 20 s. The part may sit anywhere in the address, so it must be
    // one that the page being left does not have; otherwise the wait ends before the navigation.
    void wait_for_address(const std::string& part) {
        wait_until(
            20s, [&] { return session_->current_url().find(part) != std::string::npos; }, 100ms, part);
    }

    // Members are destroyed in reverse order, so the profile folder outlives both the services and
    // the session that uses it.
    QTemporaryDir profile_;
    fake::FakeServices services_;
    std::shared_ptr<Session> session_;
};

} // namespace

TEST_F(WebDriverE2E, clicksThroughACoveringNoticeAndReadsElements) {
    session_->navigate(services_.certification_origin() + "/start/");
    EXPECT_EQ(session_->current_url(), services_.certification_origin() + "/start/");
    EXPECT_EQ(session_->browser_name(), "chrome");

    // This handle is kept through the whole test: it is read first, clicked with and without the
    // notice, and finally used after its page is gone.
    const Element radio = session_->find_element(By::Css, "input[type='radio'][name='choice'][value='document']");
    EXPECT_TRUE(radio.is_displayed());
    EXPECT_TRUE(radio.is_enabled());
    EXPECT_FALSE(radio.is_selected());
    EXPECT_EQ(radio.attribute("value"), std::optional<std::string>("document"));
    // A missing attribute gives nullopt, which keeps it apart from one that is present but empty.
    EXPECT_EQ(radio.attribute("data-missing"), std::nullopt);
    EXPECT_EQ(radio.property("checked"), false);
    EXPECT_EQ(radio.tag_name(), "input");

    // The notice covers the page: the native click lands on it.
    EXPECT_THROW(radio.click(), ClickInterceptedError);
    action("Ενημερώθηκα").click();
    // Waits until the button is hidden, not removed: front() needs the search to keep finding it,
    // so the result is not passed through helper::visible, which would leave the list empty.
    wait_until(10s, [&] {
        return session_->find_elements(By::XPath, action_xpath("Ενημερώθηκα")).front().is_displayed() == false;
    });
    radio.click();
    EXPECT_TRUE(radio.is_selected());
    EXPECT_TRUE(services_.received().cookie_notice_acknowledged);

    const Element form = session_->find_element(By::Css, "form");
    const auto radios = form.find_elements(By::Css, "input[type='radio']");
    ASSERT_EQ(radios.size(), 2u);
    // Two separate searches that reach the same node must give equal elements.
    EXPECT_EQ(radios[0], radio);
    // The leading dot keeps the search inside the form; a plain // would start from the document
    // root even when called on an element.
    EXPECT_EQ(form.find_element(By::XPath, ".//label[contains(., 'Ψηφιακή')]").text(), "Ψηφιακή Βεβαίωση Εγγράφου");
    EXPECT_THROW(form.find_element(By::Id, "nothing-here"), NoSuchElementError);

    action("Συνέχεια").click();
    wait_for_address("/intro/");
    EXPECT_EQ(services_.received().start_choice, "document");
    // The radio belonged to the page that is gone.
    EXPECT_THROW(radio.is_displayed(), StaleElementError);
    // A stale element is filtered out as not visible instead of making the helper throw, so
    // polling code can use it while pages change.
    EXPECT_TRUE(helper::visible({radio}).empty());
}

TEST_F(WebDriverE2E, typesIntoHiddenInputsRunsScriptsAndDevTools) {
    session_->navigate(services_.certification_origin() + "/upload/");
    // Takes the notice out by script, since clicking it away is not what this test is about.
    session_->execute_script("document.getElementById('cookie-notice').remove();");
    const auto inputs = session_->find_elements(By::Css, "input[type='file']");
    ASSERT_EQ(inputs.size(), 2u);
    const Element input = session_->find_element(By::Id, "document-file-1");
    EXPECT_EQ(input, inputs[1]);
    EXPECT_FALSE(input.is_displayed());

    const std::string pdf = (std::filesystem::path(profile_.path().toStdString()) / "Δήλωση.pdf").string();
    // The temporary stream is destroyed at the end of the statement, so the file is flushed and
    // closed before the browser is given its path.
    std::ofstream(pdf, std::ios::binary) << fake::make_pdf("test");
    // The element travels as a JSON reference and reaches the script as the DOM node itself.
    session_->execute_script("var e = arguments[0]; e.style.display = 'block'; e.style.width = '1px';",
                             Json::array({input.reference()}));
    EXPECT_TRUE(input.is_displayed());
    input.send_keys(pdf);
    EXPECT_EQ(session_->execute_script("return [arguments[0].files.length, arguments[0].files[0].name];",
                                       Json::array({input.reference()})),
              Json::array({1, "Δήλωση.pdf"}));

    // Scripts answer values and element references; asynchronous ones answer through their callback.
    EXPECT_EQ(session_->element_from(session_->execute_script("return document.getElementById('document-file-1');")),
              input);
    // The inner function has its own arguments object, empty when the timer calls it, so the
    // answer is 0 + 41 = 41. The outer one, which holds the callback, is used just to fetch done.
    EXPECT_EQ(session_->execute_async_script("var done = arguments[arguments.length - 1];"
                                             "setTimeout(function () { done(arguments.length + 41); }, 50);"),
              41);
    // A short limit lets the script below, which never calls its callback, fail quickly.
    session_->set_script_timeout(300ms);
    EXPECT_EQ(session_->script_timeout(), 300ms);
    EXPECT_THROW(session_->execute_async_script("/* never answers */"), TimeoutError);
    EXPECT_THROW(session_->execute_script("throw new Error('boom');"), WebDriverError);
    // A WebDriver error reply carries error and message keys too, so an object returned by the
    // page with those names must come back as a plain value and not as an exception.
    EXPECT_EQ(session_->execute_script("return {error: 'of the page', message: 'kept'};"),
              Json({{"error", "of the page"}, {"message", "kept"}}));

    const Json version = session_->execute_cdp("Browser.getVersion");
    EXPECT_NE(version.value("product", std::string()).find("Chrome"), std::string::npos) << version.dump();
    EXPECT_NO_THROW(session_->execute_cdp("Page.setDownloadBehavior",
                                          {{"behavior", "allow"}, {"downloadPath", profile_.path().toStdString()}}));
    EXPECT_THROW(session_->execute_cdp("No.suchCommand"), WebDriverError);

    // Typing into a field after clearing it.
    session_->navigate(services_.taxisnet_origin() + "/oauth2/login?return_to=docs");
    const Element user = session_->find_element(By::Id, "j_username");
    user.send_keys("first");
    user.clear();
    user.send_keys("σχολή");
    EXPECT_EQ(user.property("value"), "σχολή");
    // The first CONTROL is held down for "a", which selects the whole value; the second releases
    // it, so BACKSPACE arrives unmodified and deletes the selection.
    user.send_keys(std::string(keys::CONTROL) + "a" + keys::CONTROL + keys::BACKSPACE);
    EXPECT_EQ(user.property("value"), "");

    // A field hidden by a script refuses typing. The field hidden is one that never had the focus:
    // chromedriver types into the focused field without asking whether it is displayed, and the
    // browser takes the focus from a field it no longer renders only at its next rendering update,
    // which a loaded machine can put off past the next command, so hiding the field just typed
    // into would decide nothing.
    const Element password = session_->find_element(By::Id, "j_password");
    session_->execute_script("arguments[0].style.display = 'none';", Json::array({password.reference()}));
    ASSERT_EQ(session_->execute_script("return document.activeElement === arguments[0];",
                                       Json::array({password.reference()})),
              false);
    EXPECT_FALSE(password.is_displayed());
    EXPECT_THROW(password.send_keys("x"), NotInteractableError);
    EXPECT_EQ(password.property("value"), "");
}

TEST_F(WebDriverE2E, walksTheFakeServicesFromStartToAttachment) {
    const std::string pdf = (std::filesystem::path(profile_.path().toStdString()) / "declaration.pdf").string();
    std::ofstream(pdf, std::ios::binary) << fake::make_pdf("PAPADOPOULOS GIORGOS 123456789");

    session_->navigate(services_.certification_origin() + "/start/");
    action("Ενημερώθηκα").click();
    // Waits on the service's own record, so the test goes on once the acknowledgement has arrived
    // there and not merely once the click was sent.
    wait_until(
        5s, [&] { return services_.received().cookie_notice_acknowledged; }, 100ms);
    session_->find_element(By::Css, "input[name='choice'][value='document']").click();
    action("Συνέχεια").click();
    wait_for_address("/intro/");
    action("Συνέχεια").click();
    wait_for_address("/login/");
    const auto providers = helper::visible(session_->find_elements(
        By::XPath, "//button[contains(normalize-space(.), 'ΓΓΠΣΨΔ') and contains(normalize-space(.), 'Taxisnet')]"));
    ASSERT_EQ(providers.size(), 1u);
    providers.front().click();
    wait_for_address(services_.taxisnet_origin());
    session_->find_element(By::Id, "j_username").send_keys("school");
    session_->find_element(By::Id, "j_password").send_keys("secret");
    action("Σύνδεση").click();
    wait_for_address("/oauth2/authorize");
    action("Αποστολή").click();
    wait_for_address("/personal_info/");
    action("Συνέχεια").click();
    wait_for_address("/upload/");
    EXPECT_TRUE(services_.received().credentials_received);
    EXPECT_EQ(services_.received().username, "school");

    session_->find_element(By::Id, "document-file-0").send_keys(pdf);
    session_->find_element(By::XPath, "//label[contains(normalize-space(.), 'Ελληνικά')]").click();
    action("Συνέχεια").click();
    wait_for_address("/channel/");
    session_->find_element(By::XPath, "//label[contains(normalize-space(.), 'Με αποστολή SMS στο κινητό σας')]")
        .click();
    action("Συνέχεια").click();
    wait_for_address("/otp/");
    // Plays the part of the confirmation on the phone. It comes after the /otp/ page is reached,
    // and that page then moves on to /done/ without a click.
    services_.complete_sms();
    wait_for_address("/done/");
    const Element save = action("Αποθήκευση");
    // The href property is the address resolved to absolute form, so it can be compared with the
    // full origin and passed to fetch.
    const std::string href = save.property("href").get<std::string>();
    EXPECT_EQ(href, services_.certification_origin() + "/download/certified.pdf");
    // Fetches from within the page so that its cookies go along. Just the first 5 bytes come back,
    // as a string, which is enough to recognise the PDF signature.
    const Json fetched = session_->execute_async_script(R"(
        var done = arguments[arguments.length - 1];
        fetch(arguments[0], {credentials: 'include', cache: 'no-store'})
          .then(function (r) { return r.arrayBuffer(); })
          .then(function (b) { done(String.fromCharCode.apply(null, new Uint8Array(b).slice(0, 5))); });)",
                                                        Json::array({href}));
    EXPECT_EQ(fetched, "%PDF-");
    // This is a copy of the state at this moment; the attachment checks at the end ask the
    // services again.
    const auto received = services_.received();
    EXPECT_EQ(received.uploaded_file_name, "declaration.pdf");
    EXPECT_EQ(received.language, "el");
    EXPECT_EQ(received.channel, "sms");

    // The portal: TAXISnet remembers the sign-in, so only the authorisation follows.
    session_->navigate(services_.portal_origin() + "/driving-school-login");
    action("Σύνδεση μέσω Taxisnet").click();
    wait_for_address("/oauth2/authorize");
    action("Αποστολή").click();
    wait_for_address("/driving-school/home");
    session_->find_element(By::Css, "button[data-cy='driving-licenses-btn']").click();
    wait_for_address("/driving-school/candidates");
    const Element filter = session_->find_element(By::Css, "input[matinput][name='textSearch']");
    filter.send_keys("Παπαδόπουλος");
    // %CE%A0 is the percent-encoded UTF-8 of Π, the first letter typed. It can match before the
    // rest of the name is in the address, so the list gets its own wait below.
    wait_for_address("name=%CE%A0");
    // An empty optional means poll again, and a filled one ends the wait and becomes its result.
    // Asking for exactly 2 links passes over a list that is not yet filtered or drawn.
    const auto links = wait_until(10s, [&]() -> std::optional<std::vector<Element>> {
        auto found = helper::visible(session_->find_elements(By::Css, "a.font-weight-bold[href*='/candidates/']"));
        return found.size() == 2 ? std::optional(found) : std::nullopt;
    });
    links[1].click();
    wait_for_address("/candidates/1002/view");

    action("Μεταφόρτωση").click();
    session_->find_element(By::Css, "gdme-upload-attachment-modal mat-select[name='selectAttachmentType']").click();
    // Searched in the whole document, because Angular Material draws the open option list in an
    // overlay and not inside the select.
    const auto options = helper::visible(session_->find_elements(By::Css, "mat-option"));
    ASSERT_EQ(options.size(), 5u);
    options[0].click();
    // DOM.querySelector needs a node id from the document tree, so the tree is requested first.
    // Depth -1 asks for all levels, and pierce includes frames and shadow roots.
    const Json document = session_->execute_cdp("DOM.getDocument", {{"depth", -1}, {"pierce", true}});
    const Json node = session_->execute_cdp(
        "DOM.querySelector",
        {{"nodeId", document["root"]["nodeId"]},
         {"selector", "gdme-upload-attachment-modal ngx-dropzone input[type='file'][id^='attachment-']"}});
    // The command answers node id 0 when nothing matches, so the test stops here before handing
    // files to a node that does not exist.
    ASSERT_NE(node.value("nodeId", 0), 0);
    session_->execute_cdp("DOM.setFileInputFiles", {{"nodeId", node["nodeId"]}, {"files", Json::array({pdf})}});
    // The preview label shows that the page's drop zone has taken the file, which must happen
    // before it can be added.
    wait_until(5s, [&] {
        return !helper::visible(session_->find_elements(By::Css, "ngx-dropzone-preview ngx-dropzone-label")).empty();
    });
    const Element add = session_->find_element(By::XPath, "//button[normalize-space(.)='Προσθήκη αρχείου']");
    EXPECT_TRUE(add.is_enabled());
    add.click();
    wait_until(10s, [&] { return session_->find_elements(By::Css, "gdme-upload-attachment-modal").empty(); });
    EXPECT_EQ(session_->find_element(By::Css, ".mat-mdc-snack-bar-label").text(), "Το αρχείο προστέθηκε επιτυχώς.");
    const auto attached = services_.received();
    EXPECT_EQ(attached.attachment_candidate, "1002");
    EXPECT_EQ(attached.attachment_type, "Βεβαίωση Παρακολούθησης Θεωρητικών Μαθημάτων ΚΟΚ");
    EXPECT_EQ(attached.attachment_file_name, "declaration.pdf");
    EXPECT_EQ(attached.attachment_bytes.substr(0, 5), "%PDF-");
}

// Does not call quit(): leaving the inner block releases the session, and that alone has to end
// both processes.
TEST(WebDriverProcess, droppingASessionEndsDriverAndBrowser) {
    if (!test::chromium_available()) {
        GTEST_SKIP() << "Chromium and chromedriver are not installed";
    }
    QTemporaryDir profile;
    long long driver_pid = 0;
    {
        auto session = Session::start(test::headless_chromium(profile.path().toStdString()));
        driver_pid = session->driver_pid();
        session->navigate("about:blank");
        // Proves that the search does find the running browser, so the empty result after the
        // block means something.
        EXPECT_FALSE(test::processes_mentioning(profile.path().toStdString()).empty());
    }
    EXPECT_EQ(test::processes_mentioning(profile.path().toStdString(), ::getpid()), std::vector<std::string>());
    // Signal 0 delivers nothing and merely tests whether the process id exists. An exited child
    // that nobody has waited for still counts as existing, so this also requires the driver to
    // have been reaped.
    EXPECT_NE(::kill(static_cast<pid_t>(driver_pid), 0), 0);
}

// Chromium without a profile of the caller's makes its profile and socket folders in the temporary
// folder; none of them is left there after a session, ended by quit() or dropped.
TEST(WebDriverProcess, sessionsLeaveNothingInTheTemporaryFolder) {
    if (!test::chromium_available()) {
        GTEST_SKIP() << "Chromium and chromedriver are not installed";
    }
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    // qgetenv gives an empty value both for an unset and for an empty variable, so this flag
    // decides whether to restore or unset it at the end.
    const bool was_set = qEnvironmentVariableIsSet("TMPDIR");
    const QByteArray saved = qgetenv("TMPDIR");
    // Must be set before a session starts, because the driver and browser inherit the environment
    // at launch.
    qputenv("TMPDIR", temp.path().toUtf8());
    const auto entries = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(temp.path().toStdString())) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    };
    for (const bool quit : {true, false}) {
        webdriver::SessionOptions options = test::headless_chromium("unused");
        // Relies on the profile argument being the last one that headless_chromium adds.
        options.arguments.pop_back(); // no --user-data-dir: the driver makes the profile, as in a run
        options.arguments.push_back("--incognito");
        auto session = Session::start(options);
        session->navigate("about:blank");
        EXPECT_FALSE(entries().empty()) << "the browser's folders are not where the test looks";
        if (quit) {
            session->quit();
        }
        // After quit() this releases a session that has already ended; in the second round it is
        // what ends the session. Either way the folder must be empty straight afterwards, without
        // a wait.
        session.reset();
        EXPECT_EQ(entries(), std::vector<std::string>()) << (quit ? "after quit()" : "after dropping the session");
    }
    if (was_set) {
        qputenv("TMPDIR", saved);
    } else {
        qunsetenv("TMPDIR");
    }
}

TEST(WebDriverWait, evaluatesAtOnceThenPollsUntilTheTimeout) {
    int calls = 0;
    // The first call returns 1, a filled optional, so the wait ends there; a result of 2 would
    // mean an extra evaluation.
    EXPECT_EQ(wait_until(1s, [&]() -> std::optional<int> { return ++calls; }), 1);
    calls = 0;
    const auto start = std::chrono::steady_clock::now();
    // The condition stays false because calls counts up from 0. With tries near 0, 100 and 200 ms
    // and one at the 250 ms deadline, about 4 calls are expected; the bounds of 2 and 5 leave room
    // for a slow machine.
    EXPECT_THROW(wait_until(
                     250ms, [&] { return ++calls < 0; }, 100ms),
                 TimeoutError);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, 250ms);
    EXPECT_GE(calls, 2); // at once and at the deadline at the very least
    EXPECT_LE(calls, 5);
}
