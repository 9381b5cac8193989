/*
 * Checks the helper's small building blocks: folding page text so that it can be compared,
 * shortening a service's notice, handing a question from a worker thread to the window, and
 * working out the folders in use. The notice test builds on the folding, since its mark is given
 * in folded form. The prompt test uses two threads, and the settings test changes environment
 * variables under a TempHome.
 */
#include "helper/helper_records.h"
#include "helper/helper_settings.h"
#include "helper/page_text.h"
#include "unit/helper/temp_home.h"

#include <QString>

#include <gtest/gtest.h>
#include <thread>

using namespace korvel::helper;

TEST(FoldText, accentsCaseAndSpacesFoldAway) {
    // Folding drops accents, turns letters into capitals and reduces a run of blanks to one space,
    // with none at the ends. The no-break space counts as a blank, and a final ς becomes Σ like
    // the ordinary one.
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
    // Blanks, brackets, dots and the dash all go, so "(Κ.Ο.Κ.) - 2" ends up as "ΚΟΚ2".
    EXPECT_EQ(compact_text("Βεβαίωση παρακολούθησης (Κ.Ο.Κ.) - 2"), "ΒΕΒΑΙΩΣΗΠΑΡΑΚΟΛΟΥΘΗΣΗΣΚΟΚ2");
    EXPECT_EQ(compact_text("Δίκυκλο/μοτο"), "ΔΙΚΥΚΛΟΜΟΤΟ");
}

// A service's notice shortened to what it says about the mark: the sentences that hold it, from
// whichever lines of a whole dialog; an overlong sentence keeps the words around the mark.
TEST(NoticePoint, keepsTheSentencesThatHoldTheMark) {
    const std::string long_rules =
        "Τα αρχεία που υποβάλλονται πρέπει να είναι τύπου PDF με ψηφιακή υπογραφή ή ψηφιακή βεβαίωση εγγράφου και "
        "μεγέθους έως 3 MB, ενώ το αρχείο που επιλέξατε είναι ΜΗ ΑΠΟΔΕΚΤΟ από το σύστημα της σχολής οδηγών και δεν "
        "θα καταχωριστεί στον φάκελο του υποψηφίου οδηγού μέχρι να επιλεγεί άλλο αρχείο σύμφωνα με τους κανόνες";
    const struct {
        const char* name;
        std::string notice;
        std::string point;
    } cases[] = {
        {"a notice of its own", "Το αρχείο Δήλωση.pdf είναι ΜΗ ΑΠΟΔΕΚΤΟ.", "Το αρχείο Δήλωση.pdf είναι ΜΗ ΑΠΟΔΕΚΤΟ."},
        {"the whole dialog",
         "Προσθήκη Επισυναπτόμενου Αρχείου\nΕίδος αρχείου\nΔήλωση.pdf\nΤο αρχείο Δήλωση.pdf είναι μη   αποδεκτό. "
         "Επιτρέπονται μόνο αρχεία PDF έως 3 MB.\nΠροσθήκη αρχείου\nΑκύρωση",
         "Το αρχείο Δήλωση.pdf είναι μη αποδεκτό."},
        {"said twice, and a question", "Μη αποδεκτός τύπος; Δοκιμάστε ξανά.\nΤο αρχείο είναι ΜΗ ΑΠΟΔΕΚΤΟ!",
         "Μη αποδεκτός τύπος; Το αρχείο είναι ΜΗ ΑΠΟΔΕΚΤΟ!"},
        {"an overlong sentence", long_rules,
         // 159 characters between the marks of the cut: a word more on either side would pass 160.
         "… βεβαίωση εγγράφου και μεγέθους έως 3 MB, ενώ το αρχείο που επιλέξατε είναι ΜΗ ΑΠΟΔΕΚΤΟ από το σύστημα "
         "της σχολής οδηγών και δεν θα καταχωριστεί στον φάκελο του …"},
        {"no sentence holds the mark", "Σφάλμα\n  διακομιστή ", "Σφάλμα διακομιστή"},
    };
    for (const auto& c : cases) {
        // The mark is a folded stem without its ending, so it matches both "αποδεκτό" and
        // "αποδεκτός". The result keeps the notice's own letters and accents; only its blanks are
        // reduced.
        const std::string point = notice_point(c.notice, "ΜΗ ΑΠΟΔΕΚΤ", 160);
        EXPECT_EQ(point, c.point) << c.name;
        // The extra 4 are the two cut marks, "… " in front and " …" behind. The length is taken
        // from a QString because std::string would count two bytes for each Greek letter.
        EXPECT_LE(QString::fromStdString(point).size(), 160 + 4) << c.name;
    }
}

TEST(UiPrompt, workerBlocksUntilTheWindowAnswersOnce) {
    auto prompt = std::make_shared<UiPrompt>("text", "Τίτλος", "Ερώτηση", std::vector<PromptOption>{}, "αρχικό");
    // Starts with a value that is neither an answer nor nullopt, so a worker that never stored its
    // result is noticed.
    std::optional<std::string> seen = "unset";
    std::thread worker([&] { seen = prompt->wait_for_response(); });
    // Gives the worker time to start waiting. The outcome does not depend on it, because an answer
    // given earlier is kept and returned to a later wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(prompt->completed());
    prompt->respond(std::string()); // an empty text is an answer, unlike none
    // The worker writes to seen without a lock, so it may be read only after the join.
    worker.join();
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(*seen, "");
    // The first answer stands: a later one is ignored, and waiting again returns the first at
    // once.
    prompt->respond(std::string("later"));
    EXPECT_EQ(prompt->wait_for_response(), std::optional<std::string>(""));

    UiPrompt cancelled("choice", "Τ", "Μ", {{"Α", "a"}, {"Β", "b"}});
    // nullopt means the question was dismissed, which the worker can tell from an empty text.
    cancelled.respond(std::nullopt);
    EXPECT_FALSE(cancelled.wait_for_response().has_value());
    EXPECT_EQ(cancelled.options[1].value, "b");
}

TEST(HelperSettings, filesFollowTheEnvironment) {
    korvel::test::TempHome home;
    EXPECT_EQ(credentials_path(), home.path() / "config/KyvraPdfHelper/credentials.dat");
    EXPECT_EQ(browser_preferences_path().parent_path(), credentials_path().parent_path());
    EXPECT_EQ(services_path(), home.path() / "config/KyvraPdfHelper/services.json");

    // APPDATA takes precedence over the configuration folder used above, and the paths follow the
    // change at once, so they are not remembered from the first call.
    korvel::test::set_env("APPDATA", (home.path() / "roaming").string());
    EXPECT_EQ(credentials_path(), home.path() / "roaming/KyvraPdfHelper/credentials.dat");
#ifndef _WIN32
    // Windows without APPDATA falls back on the user's profile (tests/windows).
    korvel::test::unset_env("APPDATA");
    korvel::test::unset_env("XDG_CONFIG_HOME");
    // With both variables gone, the folder falls back to .config under the home folder.
    EXPECT_EQ(credentials_path(), home.path() / ".config/KyvraPdfHelper/credentials.dat");
#endif

    // The two editions share the Downloads folder but have their own subfolder in it.
    EXPECT_EQ(download_directory(basic_edition()), home.path() / "Downloads/KyvraPdfHelper");
    EXPECT_EQ(download_directory(pro_edition()), home.path() / "Downloads/KyvraDrivingSchoolPro");
}
