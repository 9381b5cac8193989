// The switches of the fake services, checked over plain HTTP; the browser walk through the pages is
// in tests/e2e.

#include "fake_services/fake_services.h"

#include <gtest/gtest.h>
#include <httplib.h>

using namespace korvel;
using namespace korvel::fake;

namespace {

int port_of(const std::string& origin) {
    return std::stoi(origin.substr(origin.rfind(':') + 1));
}

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

} // namespace

TEST(FakeServices, certificationSwitchesShapeThePages) {
    FakeServices services;
    httplib::Client docs("127.0.0.1", port_of(services.certification_origin()));
    EXPECT_EQ(count(docs.Get("/login/")->body, "ΓΓΠΣΨΔ (Κωδικοί Taxisnet)"), 1u);
    EXPECT_EQ(count(docs.Get("/start/")->body, "Ενημερώθηκα"), 1u);

    const auto reply = docs.Post("/__control/config",
                                 R"({"two_provider_buttons": true, "intermediate_pages": 3, "double_continue": true,
                                     "dropping_input": 1, "cookie_notice": false, "download_html": true})",
                                 "application/json");
    ASSERT_EQ(reply->status, 200);
    EXPECT_TRUE(services.config().two_provider_buttons);
    EXPECT_EQ(count(docs.Get("/login/")->body, "ΓΓΠΣΨΔ (Κωδικοί Taxisnet)"), 2u);
    EXPECT_EQ(count(docs.Get("/start/")->body, "Ενημερώθηκα"), 0u);
    EXPECT_EQ(docs.Get("/auth/callback")->get_header_value("Location"), "/personal_info/");
    EXPECT_EQ(count(docs.Get("/personal_info/")->body, "Συνέχεια"), 2u);
    EXPECT_NE(docs.Get("/step/2/")->body.find(R"(action="/step/3/")"), std::string::npos);
    EXPECT_NE(docs.Get("/step/3/")->body.find(R"(action="/upload/")"), std::string::npos);
    const std::string upload = docs.Get("/upload/")->body;
    EXPECT_EQ(count(upload, R"(type="file")"), 2u);
    EXPECT_EQ(count(upload, "onchange"), 1u);
    EXPECT_NE(
        upload.find(R"(id="document-file-1" name="document" accept="application/pdf" style="display:none" onchange)"),
        std::string::npos);

    const auto html = docs.Get("/download/certified.pdf");
    EXPECT_EQ(html->get_header_value("Content-Type").rfind("text/html", 0), 0u);
    FakeConfig config = services.config();
    config.download_html = false;
    services.set_config(config);
    EXPECT_EQ(docs.Get("/download/certified.pdf")->body.substr(0, 5), "%PDF-");
    EXPECT_EQ(services.received().downloads, 2);
}

TEST(FakeServices, downloadSwitchesTellTheBrowserFromThePageScript) {
    FakeServices services;
    httplib::Client docs("127.0.0.1", port_of(services.certification_origin()));
    const httplib::Headers navigation = {{"Sec-Fetch-Mode", "navigate"}};
    const httplib::Headers script = {{"Sec-Fetch-Mode", "cors"}};
    EXPECT_NE(docs.Get("/done/")->body.find("href=\"" + services.certification_origin() + "/download/certified.pdf\""),
              std::string::npos);

    FakeConfig config = services.config();
    config.download_html = true;
    config.relative_download_link = true;
    services.set_config(config);
    EXPECT_NE(docs.Get("/done/")->body.find(R"(href="/download/certified.pdf")"), std::string::npos);
    EXPECT_EQ(docs.Get("/download/certified.pdf", script)->body.substr(0, 5), "<!DOC");
    EXPECT_EQ(docs.Get("/download/certified.pdf", navigation)->body.substr(0, 5), "%PDF-");

    config.refuse_browser_download = true;
    services.set_config(config);
    EXPECT_EQ(docs.Get("/download/certified.pdf", navigation)->get_header_value("Content-Type").rfind("text/html", 0),
              0u);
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
    EXPECT_EQ(received.to_json().dump().find("secret"), std::string::npos);

    // A second visit skips the form; the authorisation returns only to the known services.
    EXPECT_EQ(taxis.Get("/oauth2/login?return_to=portal")->get_header_value("Location"),
              "/oauth2/authorize?return_to=portal");
    EXPECT_EQ(
        taxis.Post("/oauth2/authorize?return_to=https://evil.example", "", "text/plain")->get_header_value("Location"),
        services.certification_origin() + "/auth/callback");
}

TEST(FakeServices, portalSearchSignInAndSwitches) {
    FakeServices services;
    httplib::Client portal("127.0.0.1", port_of(services.portal_origin()));
    EXPECT_EQ(portal.Get("/driving-school/candidates")->get_header_value("Location"), "/driving-school-login");
    EXPECT_NE(portal.Get("/driving-school-login")->body.find("Σύνδεση μέσω Taxisnet"), std::string::npos);

    const auto by_name = Json::parse(portal.Get("/api/candidates?name=%CF%80%CE%B1%CF%80%CE%B1%CE%B4%CF%8C")->body);
    EXPECT_EQ(by_name.size(), 2u); // "παπαδό": lower case and accents fold away
    const auto by_tax = Json::parse(portal.Get("/api/candidates?name=111222333")->body);
    ASSERT_EQ(by_tax.size(), 1u);
    EXPECT_EQ(by_tax[0]["id"], "1003");
    EXPECT_TRUE(Json::parse(portal.Get("/api/candidates?name=")->body).empty());
    EXPECT_EQ(services.received().searches.size(), 3u);

    FakeConfig config = services.config();
    config.portal_signed_in = true;
    config.mirror_filter = false;
    config.reject_file = true;
    services.set_config(config);
    EXPECT_EQ(portal.Get("/driving-school-login")->get_header_value("Location"), "/driving-school/home");
    EXPECT_NE(portal.Get("/driving-school/candidates")->body.find("var MIRROR=false;"), std::string::npos);
    const std::string candidate = portal.Get("/driving-school/candidates/1001/view")->body;
    EXPECT_NE(candidate.find("var REJECT=true;"), std::string::npos);
    EXPECT_NE(candidate.find("Μεταφόρτωση"), std::string::npos);
    EXPECT_EQ(portal.Get("/driving-school/candidates/9999/view")->status, 404);
}
