// The switches of the fake services, checked over plain HTTP; the browser walk through the pages is
// in tests/e2e.

#include "fake_services/fake_services.h"

#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace korvel;
using namespace korvel::fake;

namespace {

int port_of(const std::string& origin) {
    return std::stoi(origin.substr(origin.rfind(':') + 1));
}

// Counts matches in the raw UTF-8 bytes. The search resumes one byte after the last match, so
// overlapping ones count too: "aa" occurs twice in "aaa".
std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

} // namespace

// Checks the default pages first, then the same pages after a POST to the control address, so that
// each difference comes from the switches.
TEST(FakeServices, certificationSwitchesShapeThePages) {
    FakeServices services;
    httplib::Client docs("127.0.0.1", port_of(services.certification_origin()));
    EXPECT_EQ(count(docs.Get("/login/")->body, "ΓΓΠΣΨΔ (Κωδικοί Taxisnet)"), 1u);
    EXPECT_EQ(count(docs.Get("/start/")->body, "Ενημερώθηκα"), 1u);

    const auto reply = docs.Post("/__control/config",
                                 R"({"two_provider_buttons": true, "intermediate_pages": 3, "double_continue": true,
                                     "dropping_input": 1, "cookie_notice": false, "download_html": true})",
                                 "application/json");
    // Everything below depends on the switches having been accepted, so the test ends here if they
    // were not.
    ASSERT_EQ(reply->status, 200);
    EXPECT_TRUE(services.config().two_provider_buttons);
    EXPECT_EQ(count(docs.Get("/login/")->body, "ΓΓΠΣΨΔ (Κωδικοί Taxisnet)"), 2u);
    EXPECT_EQ(count(docs.Get("/start/")->body, "Ενημερώθηκα"), 0u);
    // With at least one intermediate page, the sign-in returns to the first of them and not to the
    // upload form.
    EXPECT_EQ(docs.Get("/auth/callback")->get_header_value("Location"), "/personal_info/");
    EXPECT_EQ(count(docs.Get("/personal_info/")->body, "Συνέχεια"), 2u);
    // Three intermediate pages form the chain /personal_info/, /step/2/, /step/3/, and the last
    // one leads to /upload/.
    EXPECT_NE(docs.Get("/step/2/")->body.find(R"(action="/step/3/")"), std::string::npos);
    EXPECT_NE(docs.Get("/step/3/")->body.find(R"(action="/upload/")"), std::string::npos);
    const std::string upload = docs.Get("/upload/")->body;
    // The count of two is the default of upload_inputs, which the posted JSON does not name.
    EXPECT_EQ(count(upload, R"(type="file")"), 2u);
    EXPECT_EQ(count(upload, "onchange"), 1u);
    // Indexes start at 0, so dropping_input 1 means the second input. The handler must follow
    // directly on that input's attributes; the count above shows that no other input has one.
    EXPECT_NE(
        upload.find(R"(id="document-file-1" name="document" accept="application/pdf" style="display:none" onchange)"),
        std::string::npos);

    const auto html = docs.Get("/download/certified.pdf");
    // A search backwards from position 0 can match only at the start, so this tests for a prefix
    // and accepts the charset that follows the type.
    EXPECT_EQ(html->get_header_value("Content-Type").rfind("text/html", 0), 0u);
    // Editing a copy of the current configuration keeps the other switches that were posted.
    FakeConfig config = services.config();
    config.download_html = false;
    services.set_config(config);
    EXPECT_EQ(docs.Get("/download/certified.pdf")->body.substr(0, 5), "%PDF-");
    // The HTML answer counts as a download just like the PDF.
    EXPECT_EQ(services.received().downloads, 2);
}

TEST(FakeServices, downloadSwitchesTellTheBrowserFromThePageScript) {
    FakeServices services;
    httplib::Client docs("127.0.0.1", port_of(services.certification_origin()));
    // The Sec-Fetch-Mode header tells the two kinds of request apart: browsers send "navigate"
    // when a link is followed and "cors" for a cross-origin fetch by a script.
    const httplib::Headers navigation = {{"Sec-Fetch-Mode", "navigate"}};
    const httplib::Headers script = {{"Sec-Fetch-Mode", "cors"}};
    EXPECT_NE(docs.Get("/done/")->body.find("href=\"" + services.certification_origin() + "/download/certified.pdf\""),
              std::string::npos);

    FakeConfig config = services.config();
    config.download_html = true;
    config.relative_download_link = true;
    services.set_config(config);
    EXPECT_NE(docs.Get("/done/")->body.find(R"(href="/download/certified.pdf")"), std::string::npos);
    // The five bytes are the start of the doctype that html_page() writes, as "%PDF-" is the start
    // of make_pdf()'s output.
    EXPECT_EQ(docs.Get("/download/certified.pdf", script)->body.substr(0, 5), "<!DOC");
    EXPECT_EQ(docs.Get("/download/certified.pdf", navigation)->body.substr(0, 5), "%PDF-");

    // The local copy still has download_html set, so from here on neither kind of request gets the
    // PDF.
    config.refuse_browser_download = true;
    services.set_config(config);
    EXPECT_EQ(docs.Get("/download/certified.pdf", navigation)->get_header_value("Content-Type").rfind("text/html", 0),
              0u);
    // One request by script and two by navigation; loading /done/ adds nothing.
    EXPECT_EQ(services.received().downloads, 3);
}

TEST(FakeServices, taxisnetRecordsTheSignInAndRemembersIt) {
    FakeServices services;
    httplib::Client taxis("127.0.0.1", port_of(services.taxisnet_origin()));
    EXPECT_NE(taxis.Get("/oauth2/login?return_to=portal")->body.find(R"(id="j_password")"), std::string::npos);
    const auto signed_in = taxis.Post("/oauth2/login?return_to=portal", "j_username=school&j_password=secret",
                                      "application/x-www-form-urlencoded");
    EXPECT_EQ(signed_in->get_header_value("Location"), "/oauth2/authorize?return_to=portal");
    const auto received = services.received();
    EXPECT_TRUE(received.credentials_received);
    EXPECT_EQ(received.username, "school");
    EXPECT_EQ(received.password, "secret");
    // Searches the whole dump, so the password would be found under any key. The username must not
    // contain the same word, or the check would fail for the wrong reason.
    EXPECT_EQ(received.to_json().dump().find("secret"), std::string::npos);

    // A second visit skips the form; the authorisation returns only to the known services.
    EXPECT_EQ(taxis.Get("/oauth2/login?return_to=portal")->get_header_value("Location"),
              "/oauth2/authorize?return_to=portal");
    // A return_to that names no known service leads to the certification service's callback, not
    // to the address given.
    EXPECT_EQ(
        taxis.Post("/oauth2/authorize?return_to=https://evil.example", "", "text/plain")->get_header_value("Location"),
        services.certification_origin() + "/auth/callback");
}

TEST(FakeServices, portalSearchSignInAndSwitches) {
    FakeServices services;
    httplib::Client portal("127.0.0.1", port_of(services.portal_origin()));
    // Nobody has signed in yet, so the list redirects to the sign-in page.
    EXPECT_EQ(portal.Get("/driving-school/candidates")->get_header_value("Location"), "/driving-school-login");
    EXPECT_NE(portal.Get("/driving-school-login")->body.find("Σύνδεση μέσω Taxisnet"), std::string::npos);

    const auto by_name = Json::parse(portal.Get("/api/candidates?name=%CF%80%CE%B1%CF%80%CE%B1%CE%B4%CF%8C")->body);
    EXPECT_EQ(by_name.size(), 2u); // "παπαδό": lower case and accents fold away
    // The filter also matches the tax number, here that of the third default candidate.
    const auto by_tax = Json::parse(portal.Get("/api/candidates?name=111222333")->body);
    ASSERT_EQ(by_tax.size(), 1u);
    EXPECT_EQ(by_tax[0]["id"], "1003");
    // An empty filter finds nobody rather than everybody, yet the next check counts it as the
    // third search.
    EXPECT_TRUE(Json::parse(portal.Get("/api/candidates?name=")->body).empty());
    EXPECT_EQ(services.received().searches.size(), 3u);

    FakeConfig config = services.config();
    config.portal_signed_in = true;
    config.mirror_filter = false;
    config.reject_file = true;
    services.set_config(config);
    // The sign-in address is visited before the list because portal_signed_in takes effect there.
    EXPECT_EQ(portal.Get("/driving-school-login")->get_header_value("Location"), "/driving-school/home");
    EXPECT_NE(portal.Get("/driving-school/candidates")->body.find("var MIRROR=false;"), std::string::npos);
    const std::string candidate = portal.Get("/driving-school/candidates/1001/view")->body;
    EXPECT_NE(candidate.find("var REJECT=true;"), std::string::npos);
    EXPECT_NE(candidate.find("Μεταφόρτωση"), std::string::npos);
    // 9999 is not among the default candidates.
    EXPECT_EQ(portal.Get("/driving-school/candidates/9999/view")->status, 404);
}

TEST(FakeServices, resetForgetsSignInsAndWhatWasReceived) {
    FakeServices services;
    httplib::Client docs("127.0.0.1", port_of(services.certification_origin()));
    httplib::Client taxis("127.0.0.1", port_of(services.taxisnet_origin()));
    httplib::Client portal("127.0.0.1", port_of(services.portal_origin()));
    taxis.Post("/oauth2/login?return_to=portal", "j_username=school&j_password=secret",
               "application/x-www-form-urlencoded");
    portal.Get("/oauth2/callback");
    // These three assertions prove that there is something to forget; without them the checks
    // after the reset could pass on an instance that never signed in.
    ASSERT_EQ(services.received().sign_ins, 1);
    ASSERT_EQ(portal.Get("/driving-school/candidates")->status, 200);
    ASSERT_EQ(taxis.Get("/oauth2/login?return_to=portal")->status, 302); // remembered

    // A second run on the same instance starts signed out everywhere.
    ASSERT_EQ(docs.Post("/__control/reset", "", "application/json")->status, 200);
    EXPECT_EQ(services.received().sign_ins, 0);
    EXPECT_FALSE(services.received().credentials_received);
    // The form is back although taxis_remember_sign_in is still on: the reset clears the
    // remembered sign-in, not the switch.
    EXPECT_NE(taxis.Get("/oauth2/login?return_to=portal")->body.find(R"(id="j_password")"), std::string::npos);
    EXPECT_EQ(portal.Get("/driving-school/candidates")->get_header_value("Location"), "/driving-school-login");
}

TEST(FakeServices, vanishingCandidateSwitchReachesTheListPage) {
    FakeServices services;
    httplib::Client docs("127.0.0.1", port_of(services.certification_origin()));
    httplib::Client portal("127.0.0.1", port_of(services.portal_origin()));
    // Posted to the certification server but meant for the portal: all three servers read one
    // shared configuration.
    ASSERT_EQ(docs.Post("/__control/config", R"({"vanishing_candidate": "1002", "portal_signed_in": true})",
                        "application/json")
                  ->status,
              200);
    EXPECT_EQ(services.config().vanishing_candidate, "1002");
    portal.Get("/driving-school-login");
    EXPECT_NE(portal.Get("/driving-school/candidates")->body.find(R"(var VANISH="1002";)"), std::string::npos);
}

// The manual-run program ends cleanly on SIGTERM and on SIGINT, within a bounded wait.
TEST(FakeServices, programEndsOnATerminationSignal) {
    // Each signal gets a fresh process, since the first one ends the program.
    for (const int signal : {SIGTERM, SIGINT}) {
        int out[2];
        ASSERT_EQ(::pipe(out), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            ::execl(KORVEL_FAKE_SERVICES, KORVEL_FAKE_SERVICES, static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        // Serving: it has printed the services' addresses.
        std::string printed;
        char buffer[256];
        // A read may return only part of the output, so the pieces are collected until the closing
        // brace. The printed object has no nested one, so the first brace is its end.
        while (printed.find('}') == std::string::npos) {
            const ssize_t got = ::read(out[0], buffer, sizeof(buffer));
            // Zero means end of file: the child exited before printing everything. That can be
            // seen only because the parent has closed its own copy of the write end.
            ASSERT_GT(got, 0) << printed;
            printed.append(buffer, static_cast<std::size_t>(got));
        }
        ::close(out[0]);
        // The program blocks both signals before it starts its servers, so a signal that arrives
        // between the printing and sigwait stays pending and is not lost.
        ASSERT_EQ(::kill(pid, signal), 0);
        int status = -1;
        pid_t done = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // With WNOHANG, waitpid returns 0 while the child still runs, so the loop ends with its
        // pid once it has exited or with 0 at the deadline.
        while ((done = ::waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // A child that did not end is killed and reaped before the test fails, so no server or
        // zombie process is left over.
        if (done == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            FAIL() << "still serving 5 s after signal " << signal;
        }
        // A process ended by the signal's default action would not count as exited. Status 0 then
        // shows that main() returned after stop(); 127 would mean the program could not be
        // started.
        EXPECT_TRUE(WIFEXITED(status)) << signal;
        EXPECT_EQ(WEXITSTATUS(status), 0) << signal;
    }
}
