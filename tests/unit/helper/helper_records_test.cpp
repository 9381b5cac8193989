#include "helper/helper_records.h"
#include "helper/helper_settings.h"
#include "helper/page_text.h"
#include "unit/helper/temp_home.h"

#include <gtest/gtest.h>
#include <thread>

using namespace korvel::helper;

TEST(FoldText, accentsCaseAndSpacesFoldAway) {
    const std::pair<const char*, const char*> cases[] = {
        {"Προσθήκη αρχείου", "ΠΡΟΣΘΗΚΗ ΑΡΧΕΙΟΥ"},
        {"ΠΡΟΣΘΗΚΗ ΑΡΧΕΙΟΥ", "ΠΡΟΣΘΗΚΗ ΑΡΧΕΙΟΥ"},
        {"  Προσθήκη \t\n  αρχείου  ", "ΠΡΟΣΘΗΚΗ ΑΡΧΕΙΟΥ"},
        {"Προσθήκη\u00a0αρχείου", "ΠΡΟΣΘΗΚΗ ΑΡΧΕΙΟΥ"},
        {"μη αποδεκτό", "ΜΗ ΑΠΟΔΕΚΤΟ"},
        {"Μη Αποδεκτός", "ΜΗ ΑΠΟΔΕΚΤΟΣ"},
        {"ΐ ΰ ϊ", "Ι Υ Ι"},
        {"Ρ\u0313ΩΜΗ", "ΡΩΜΗ"}, // a decomposed mark is removed as well
        {"déjà vu", "DEJA VU"},
        {"", ""},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(fold_text(input), expected) << input;
    }
}

TEST(FoldText, compactFormKeepsLettersAndDigitsOnly) {
    EXPECT_EQ(compact_text("Βεβαίωση παρακολούθησης (Κ.Ο.Κ.) - 2"), "ΒΕΒΑΙΩΣΗΠΑΡΑΚΟΛΟΥΘΗΣΗΣΚΟΚ2");
    EXPECT_EQ(compact_text("Δίκυκλο/μοτο"), "ΔΙΚΥΚΛΟΜΟΤΟ");
}

TEST(UiPrompt, workerBlocksUntilTheWindowAnswersOnce) {
    auto prompt = std::make_shared<UiPrompt>("text", "Τίτλος", "Ερώτηση", std::vector<PromptOption>{}, "αρχικό");
    std::optional<std::string> seen = "unset";
    std::thread worker([&] { seen = prompt->wait_for_response(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(prompt->completed());
    prompt->respond(std::string()); // an empty text is an answer, unlike none
    worker.join();
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(*seen, "");
    prompt->respond(std::string("later"));
    EXPECT_EQ(prompt->wait_for_response(), std::optional<std::string>(""));

    UiPrompt cancelled("choice", "Τ", "Μ", {{"Α", "a"}, {"Β", "b"}});
    cancelled.respond(std::nullopt);
    EXPECT_FALSE(cancelled.wait_for_response().has_value());
    EXPECT_EQ(cancelled.options[1].value, "b");
}

TEST(HelperSettings, filesFollowTheEnvironment) {
    korvel::test::TempHome home;
    EXPECT_EQ(credentials_path(), home.path() / "config/KyvraPdfHelper/credentials.dat");
    EXPECT_EQ(browser_preferences_path().parent_path(), credentials_path().parent_path());
    EXPECT_EQ(services_path(), home.path() / "config/KyvraPdfHelper/services.json");

    korvel::test::set_env("APPDATA", (home.path() / "roaming").string());
    EXPECT_EQ(credentials_path(), home.path() / "roaming/KyvraPdfHelper/credentials.dat");
#ifndef _WIN32
    // Windows without APPDATA falls back on the user's profile (tests/windows).
    korvel::test::unset_env("APPDATA");
    korvel::test::unset_env("XDG_CONFIG_HOME");
    EXPECT_EQ(credentials_path(), home.path() / ".config/KyvraPdfHelper/credentials.dat");
#endif

    EXPECT_EQ(download_directory(basic_edition()), home.path() / "Downloads/KyvraPdfHelper");
    EXPECT_EQ(download_directory(pro_edition()), home.path() / "Downloads/KyvraDrivingSchoolPro");
}
