/*
 * Checks how the helper's service addresses are read, validated, turned into page addresses and
 * saved. The tests meet the code through one file, the one at services_path(), which they write
 * themselves and then load. Each test creates a TempHome first, so that this path lies in a
 * temporary folder before anything is read or written. Refusals are judged by the text of the
 * AutomationError.
 */
#include "helper/helper_errors.h"
#include "helper/helper_settings.h"
#include "helper/service_settings.h"
#include "unit/helper/temp_home.h"

#include <gtest/gtest.h>

using namespace korvel::helper;
using korvel::test::TempHome;

namespace {

// `sign_in` is pasted between the brackets as raw JSON, so callers bring their own quotes: an
// empty string gives [], and 5 gives a list holding a number. The other two arguments are quoted
// here. Nothing is escaped, so a quote or backslash in an address would break the JSON.
std::string services_json(const std::string& certification, const std::string& sign_in, const std::string& portal) {
    return R"({"certification_service": ")" + certification + R"(", "taxisnet_sign_in": [)" + sign_in +
           R"(], "driving_school_portal": ")" + portal + R"("})";
}

// Replaces the settings file with `content` and loads it, returning the refusal's text or
// "(accepted)". The caller must hold a TempHome. An exception of another type is not caught and
// fails the test.
std::string error_of(const std::string& content) {
    TempHome::write(services_path(), content);
    try {
        load_service_settings();
    } catch (const AutomationError& error) {
        return error.what();
    }
    return "(accepted)";
}

} // namespace

TEST(ServiceSettings, addressesAreTheOriginsPlusTheFixedPaths) {
    TempHome home;
    // The addresses are deliberately not in their final form: the capitals, the trailing slash and
    // the default port 443 must all be gone from the results below, while the sign-in port 8443
    // has to stay significant.
    TempHome::write(services_path(), services_json("https://Docs.Example.gr/", R"("https://login.example.gr:8443")",
                                                   "https://portal.example.gr:443"));
    const ServiceSettings settings = load_service_settings();
    EXPECT_EQ(settings.start_url(), "https://docs.example.gr/start/");
    EXPECT_EQ(settings.driving_school_login_url(), "https://portal.example.gr/driving-school-login");
    EXPECT_EQ(settings.driving_school_candidates_url(), "https://portal.example.gr/driving-school/candidates");

    // Scheme, host and port must all match, with the host's case ignored and the path and query
    // free. A missing port means 443, not 8443. The listed origin does not count when it is only
    // the start of a longer host name or part of a query.
    const std::pair<const char*, bool> origins[] = {
        {"https://login.example.gr:8443/oauth2/login?x=1", true},
        {"https://LOGIN.example.gr:8443/", true},
        {"https://login.example.gr/oauth2/login", false},
        {"http://login.example.gr:8443/oauth2/login", false},
        {"https://login.example.gr:8444/", false},
        {"https://login.example.gr.evil.com:8443/", false},
        {"https://evil.com/?https://login.example.gr:8443", false},
        {"about:blank", false},
        {"", false},
    };
    for (const auto& [url, expected] : origins) {
        EXPECT_EQ(settings.is_taxisnet_sign_in_origin(url), expected) << url;
    }
}

TEST(ServiceSettings, plainHttpOnlyOnLoopback) {
    TempHome home;
    const std::pair<std::string, bool> cases[] = {
        {"http://127.0.0.1:8080", true},
        {"http://127.4.5.6", true},
        {"http://localhost:9", true},
        {"http://[::1]:4000", true},
        {"https://10.0.0.1", true},
        {"http://10.0.0.1", false},
        {"http://example.gr", false},
        {"http://127.0.0.1.nip.io", false},
        {"http://128.0.0.1", false},
        {"ftp://127.0.0.1", false},
        {"https://", false},
        {"https://host/path", false},
        {"https://user@host", false},
        {"https://host/?q=1", false},
        {"127.0.0.1:80", false},
    };
    // Only the certification address varies; the other two stay valid, so a refusal can only come
    // from the origin under test.
    for (const auto& [origin, accepted] : cases) {
        const std::string result = error_of(services_json(origin, R"("https://login.example.gr")", "https://p.gr"));
        EXPECT_EQ(result == "(accepted)", accepted) << origin << ": " << result;
    }
    const std::string refused =
        error_of(services_json("https://docs.gr", R"("http://login.example.gr")", "https://p.gr"));
    EXPECT_NE(refused.find("taxisnet_sign_in"), std::string::npos) << refused;
    EXPECT_NE(refused.find("https"), std::string::npos) << refused;
}

TEST(ServiceSettings, missingOrInvalidFileNamesTheFile) {
    TempHome home;
    const std::string path = services_path().string();
    try {
        load_service_settings();
        FAIL() << "a missing file was accepted";
    } catch (const AutomationError& error) {
        // rfind with position 0 can match only at the very start, so a result of 0 means that the
        // message begins with this text; what follows it is left open.
        EXPECT_EQ(std::string(error.what()).rfind("Λείπει το αρχείο ρυθμίσεων υπηρεσιών «" + path + "»", 0), 0u)
            << error.what();
    }
    // In order: no JSON at all, a list where an object is needed, no sign-in list, an empty one,
    // one holding a number, and no certification address.
    for (const std::string& content : {
             std::string("not json"),
             std::string("[]"),
             std::string(R"({"certification_service": "https://a.gr", "driving_school_portal": "https://b.gr"})"),
             services_json("https://a.gr", "", "https://b.gr"),
             services_json("https://a.gr", "5", "https://b.gr"),
             std::string(R"({"taxisnet_sign_in": ["https://t.gr"], "driving_school_portal": "https://b.gr"})"),
         }) {
        const std::string message = error_of(content);
        EXPECT_EQ(message.rfind("Το αρχείο ρυθμίσεων υπηρεσιών «" + path + "» δεν είναι έγκυρο", 0), 0u)
            << content << " -> " << message;
    }
}

TEST(ServiceSettings, savedAddressesAreCheckedLikeTheFileAndWrittenWhole) {
    TempHome home;
    const auto path = services_path();
    // Refused: nothing is written, and the reason names the member.
    try {
        save_service_settings(path, "https://docs.gr", {"http://login.example.gr"}, "https://p.gr");
        FAIL() << "plain http off loopback was accepted";
    } catch (const AutomationError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "«taxisnet_sign_in»: η διεύθυνση «http://login.example.gr» πρέπει να χρησιμοποιεί https");
    }
    EXPECT_FALSE(std::filesystem::exists(path));

    // Accepted: the file loads back; members it had beside the addresses stay.
    TempHome::write(path, R"({"drivers": {"Firefox": "/opt/geckodriver"}, "certification_service": 5})");
    // The file on disk holds the number 5 as its certification address, which must not stop the
    // save: the new address takes its place, while `drivers` is carried over.
    const ServiceSettings saved =
        save_service_settings(path, "https://docs.gr:8443", {"https://login.gr", "https://login2.gr"}, "https://p.gr");
    EXPECT_EQ(saved.start_url(), "https://docs.gr:8443/start/");
    const ServiceSettings loaded = load_service_settings();
    EXPECT_EQ(loaded.taxisnet_sign_in, (std::vector<std::string>{"https://login.gr", "https://login2.gr"}));
    EXPECT_EQ(loaded.drivers.at("Firefox"), "/opt/geckodriver");
    // A file left in the folder under another extension, such as a temporary one used while
    // saving, fails here.
    for (const auto& entry : std::filesystem::directory_iterator(path.parent_path())) {
        EXPECT_EQ(entry.path().extension(), ".json") << entry.path();
    }
}
