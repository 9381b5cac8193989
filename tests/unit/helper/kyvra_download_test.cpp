// Saving the certified PDF without a browser: the file name built from the candidate's particulars,
// publishing a download from the run's session folder, the watch over the download folder and the
// answers the user may give when asked for the file.

#include "helper/helper_errors.h"
#include "helper/helper_settings.h"
#include "helper/kyvra_automation.h"
#include "unit/helper/temp_home.h"

#include <atomic>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

namespace korvel::helper {

// The private steps of saving, reached the way only tests may. Names carry "download" so that they
// stay apart from the accessors other test files of this folder define.
struct AutomationTestAccess {
    // Setting this folder is what puts the automation in the state of a run. While it is unset,
    // the snapshot looks in the download folder and publishing leaves files where they are.
    static void download_session_folder(KyvraAutomation& automation, const std::filesystem::path& folder) {
        automation.session_download_directory_ = folder;
    }
    // Takes seconds as a double, so that both whole literals such as 10s and fractions such as
    // 1.2s convert without a cast.
    static void download_timeout(KyvraAutomation& automation, std::chrono::duration<double> timeout) {
        automation.download_timeout_ = timeout;
    }
    static std::filesystem::path download_next_path(const KyvraAutomation& automation) {
        return automation.next_verified_pdf_path();
    }
    // The return type is deduced, so the snapshot's type is not named here. The tests rely on it
    // being a map from a path to a pair whose first member is the file's size in bytes.
    static auto download_snapshot(const KyvraAutomation& automation) { return automation.download_snapshot(); }
    // A template for the same reason: it takes whatever download_snapshot answers. The snapshot
    // must be taken before the awaited file is written, since a file already in it counts as old
    // until it changes.
    template <typename Snapshot>
    static std::filesystem::path download_wait(KyvraAutomation& automation, const Snapshot& snapshot) {
        return automation.wait_for_download(snapshot);
    }
    // Answers where the file is afterwards: the new path after a move, or the given path when
    // nothing had to move.
    static std::filesystem::path download_publish(KyvraAutomation& automation, const std::filesystem::path& path) {
        return automation.publish_session_download(path);
    }
    // Goes through the prompt callback of the inputs, so the fixture's answer has to be set before
    // the call.
    static std::filesystem::path download_ask(KyvraAutomation& automation) { return automation.ask_for_verified_pdf(); }
};

} // namespace korvel::helper

using namespace korvel;
using namespace korvel::helper;
namespace fs = std::filesystem;
using Access = AutomationTestAccess;
using namespace std::chrono_literals;

namespace {

// 20 bytes that begin with the "%PDF-" signature. The files meant to be refused below differ from
// it in content, extension or kind.
const std::string PDF = "%PDF-1.4\n%certified\n";

// Catches AutomationError only, so an exception of another type still fails the test. The text for
// "nothing thrown" differs from the expected messages, so a call that wrongly succeeds shows up in
// the comparison.
std::string message_of(const std::function<void()>& action) {
    try {
        action();
    } catch (const AutomationError& error) {
        return error.what();
    }
    return "(no AutomationError)";
}

// An aggregate filled by position in the tables below, so the order of the fields matters. {}
// leaves all five empty, which leads to the fallback name "kyvra_document".
struct Particulars {
    std::string surname;
    std::string first_name;
    std::string document_type;
    std::string category;
    std::string protocol;
};

// Each test gets its own fixture object, and so a new temporary home and empty records. The
// automation from make() reports into these members through its callbacks.
class VerifiedPdfTest : public ::testing::Test {
protected:
    // The callbacks hold a pointer to the fixture, so the automation must not outlive it; the
    // tests keep it in a local variable. The default particulars give the base name
    // ΑΛΦΑ_ΒΗΤΑ_ΘΕΩΡΗΤΙΚΑ_Β_123_2024, which the publishing test spells out.
    std::unique_ptr<KyvraAutomation> make(const Particulars& p = {"ΑΛΦΑ", "ΒΗΤΑ", "theory", "Β", "123/2024"}) {
        AutomationInputs inputs;
        inputs.browser_name = "Firefox";
        inputs.edition = PRO_EDITION;
        inputs.status = [this](const std::string& text) { statuses.push_back(text); };
        // The answer is read when the prompt is shown, not when the automation is made, so one
        // automation can be given a series of answers. The prompt is kept so that its texts can be
        // checked afterwards.
        inputs.prompt = [this](const std::shared_ptr<UiPrompt>& prompt) {
            prompts.push_back(prompt);
            return answer;
        };
        inputs.connected_surname = p.surname;
        inputs.connected_first_name = p.first_name;
        inputs.connected_document_type = p.document_type;
        inputs.connected_requested_category = p.category;
        inputs.connected_protocol_number = p.protocol;
        return std::make_unique<KyvraAutomation>(std::move(inputs));
    }

    fs::path downloads() const { return home.path() / "Downloads" / "KyvraDrivingSchoolPro"; }
    // Lies inside the download folder, so publishing moves a file one level up. The path means
    // nothing to the automation until it is passed to download_session_folder.
    fs::path session_folder() const { return downloads() / ".kyvra-session-test"; }

    test::TempHome home;
    std::vector<std::string> statuses;
    std::vector<std::shared_ptr<UiPrompt>> prompts;
    // No value stands for a prompt that was closed without a choice; an empty string is a separate
    // case and gets the same message.
    std::optional<std::string> answer;
};

// Counts copies of the piece, not bytes: 48 times "Ω" is 96 bytes in UTF-8. The limits of 48 and
// 150 are in characters, the file system's in bytes.
std::string repeat(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

} // namespace

TEST(VerifiedPdfName, piecesAreCleanedForAFileName) {
    // Blanks, control characters and forbidden characters turn into underscores, then dots and
    // underscores are stripped from the ends. That is why a piece made only of forbidden
    // characters ends up empty. The limit of 48 counts characters: 47 "Ω" and the underscore fill
    // it, so both "Ψ" go and the underscore stays as the last character.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"  Δε   Λα Κρουά ", "Δε_Λα_Κρουά"},
        {"ΠΑΠΑ/ΔΟΠΟΥΛΟΣ:Α", "ΠΑΠΑ_ΔΟΠΟΥΛΟΣ_Α"},
        {"a<b>c\"d\\e|f?g*h", "a_b_c_d_e_f_g_h"},
        {"ΑΛ\x01ΦΑ\tΒ", "ΑΛ_ΦΑ_Β"},
        {"..._ΑΛΦΑ. _", "ΑΛΦΑ"},
        {"<>:\"/\\|?*", ""},
        {"\xC2\xA0ΑΛΦΑ\xC2\xA0", "ΑΛΦΑ"}, // a no-break space pasted from a web page
        {repeat("Ά", 60), repeat("Ά", 48)},
        {repeat("Ω", 47) + " ΨΨ", repeat("Ω", 47) + "_"}, // cut after the stripping, as it falls
    };
    for (const auto& [raw, cleaned] : cases) {
        EXPECT_EQ(KyvraAutomation::clean_name_piece(raw), cleaned) << raw;
    }
}

TEST_F(VerifiedPdfTest, baseNameFollowsTheParticulars) {
    // Latin letters keep the long names within every system's byte limit for a file name.
    const std::string long_tail = repeat("W", 48) + "_" + repeat("Y", 48) + "_ΘΕΩΡΗΤΙΚΑ_" + repeat("G", 40);
    // An empty piece brings no separator, and a document type other than theory or practice adds
    // nothing. In the long cases the two names, ΘΕΩΡΗΤΙΚΑ and the separators take 48+1+48+1+9+1 =
    // 108 characters, which leaves 42 for the category. The first keeps 40 "G" and "_.", and the
    // stripping after the cut removes those two; the second keeps 41 "G" and a dot, and loses the
    // dot.
    const std::vector<std::pair<Particulars, std::string>> cases = {
        {{"ΑΛΦΑ", "ΒΗΤΑ", "theory", "Β", "123/2024"}, "ΑΛΦΑ_ΒΗΤΑ_ΘΕΩΡΗΤΙΚΑ_Β_123_2024"},
        {{"ΠΑΠΑ/ΔΟΠΟΥΛΟΣ:Α", "ΝΙΚΟΣ", "practice", "Α1", ""}, "ΠΑΠΑ_ΔΟΠΟΥΛΟΣ_Α_ΝΙΚΟΣ_ΠΡΑΚΤΙΚΑ_Α1"},
        {{"...ΑΛΦΑ.. ", "\tΒΗΤΑ?", "other", "<Β>", "12*3"}, "ΑΛΦΑ_ΒΗΤΑ_Β_12_3"},
        {{"", "ΒΗΤΑ", "", "", ""}, "ΒΗΤΑ"},
        // Without a candidate the other particulars are not used.
        {{" ", "/", "theory", "Β", "123/2024"}, "kyvra_document"},
        {{"", "", "", "", ""}, "kyvra_document"},
        // 48-character pieces; the joined name is cut at 150 characters, where "_." would end it.
        {{repeat("W", 60), repeat("Y", 60), "theory", repeat("G", 40) + " ." + repeat("D", 10), "9/2024"}, long_tail},
        {{repeat("W", 60), repeat("Y", 60), "theory", repeat("G", 41) + "." + repeat("D", 10), ""},
         repeat("W", 48) + "_" + repeat("Y", 48) + "_ΘΕΩΡΗΤΙΚΑ_" + repeat("G", 41)},
    };
    for (const auto& [particulars, base] : cases) {
        EXPECT_EQ(make(particulars)->verified_pdf_base_name(), base) << particulars.surname;
    }
}

#ifndef _WIN32
// 150 Greek letters are 300 bytes, more than a file name may hold here: the name is cut further so
// that even the ten-thousandth copy can be created.
TEST_F(VerifiedPdfTest, longGreekNamesFitTheFileSystem) {
    const auto automation = make({repeat("Ω", 60), repeat("Ψ", 60), "theory", repeat("Γ", 48), "123/2024"});
    const std::string base = automation->verified_pdf_base_name();
    // The longest suffix, " (9999).pdf", takes 11 bytes, so the base may have at most 244 of the
    // 255.
    EXPECT_LE(base.size() + std::string(" (9999).pdf").size(), 255u);
    // The byte limit may only shorten the name from its end; what remains must be the start of the
    // uncut pieces.
    EXPECT_TRUE((repeat("Ω", 48) + "_" + repeat("Ψ", 48) + "_ΘΕΩΡΗΤΙΚΑ_" + repeat("Γ", 48)).starts_with(base)) << base;
    // Together with the upper bound this allows 231 to 244 bytes, so a cut that throws away far
    // more than needed fails too.
    EXPECT_GT(base.size(), 230u);
    const fs::path next = Access::download_next_path(*automation);
    test::TempHome::write(next, PDF);
    EXPECT_TRUE(fs::exists(next));
    fs::create_directories(downloads());
    // An output stream does not create folders, hence the line before. Opening the file shows that
    // the file system really takes the longest name, beyond the arithmetic above.
    EXPECT_TRUE(std::ofstream(downloads() / utf8_path(base + " (9999).pdf")).good());
}
#endif

TEST_F(VerifiedPdfTest, nextNameCountsPastExistingFiles) {
    for (const auto& [particulars, base] : std::vector<std::pair<Particulars, std::string>>{
             {{"ΑΛΦΑ", "ΒΗΤΑ", "theory", "Β", "123/2024"}, "ΑΛΦΑ_ΒΗΤΑ_ΘΕΩΡΗΤΙΚΑ_Β_123_2024"}, {{}, "kyvra_document"}}) {
        const auto automation = make(particulars);
        // Each round creates the file it was just offered, so the next call has to pass over it:
        // first no number, then (1), then (2).
        for (const std::string suffix : {".pdf", " (1).pdf", " (2).pdf"}) {
            const fs::path next = Access::download_next_path(*automation);
            EXPECT_EQ(next, downloads() / utf8_path(base + suffix));
            test::TempHome::write(next, PDF);
        }
    }
}

// The plain name and the numbers 1 to 9999 make ten thousand names. With all of them taken the
// search must end in an error instead of offering an existing file.
TEST_F(VerifiedPdfTest, noFreeNameAfterTenThousand) {
    const auto automation = make({});
    fs::create_directories(downloads());
    // The files stay empty: a name is taken because the file exists, whatever it holds.
    std::ofstream(downloads() / "kyvra_document.pdf");
    for (int i = 1; i <= 9999; ++i) {
        std::ofstream(downloads() / ("kyvra_document (" + std::to_string(i) + ").pdf"));
    }
    EXPECT_EQ(message_of([&] { Access::download_next_path(*automation); }),
              "Δεν βρέθηκε διαθέσιμο όνομα για το νέο ψηφιακά βεβαιωμένο PDF.");
}

TEST_F(VerifiedPdfTest, publishingMovesOnlySessionDownloads) {
    const auto automation = make();
    Access::download_session_folder(*automation, session_folder());
    // Its content differs from PDF, so the later read can tell an untouched file from an
    // overwritten one.
    test::TempHome::write(downloads() / std::filesystem::path(u8"ΑΛΦΑ_ΒΗΤΑ_ΘΕΩΡΗΤΙΚΑ_Β_123_2024.pdf"), "%PDF-earlier");

    // Out of the session folder, under the candidate's name, next to the earlier one.
    const fs::path downloaded = session_folder() / "certified.pdf";
    test::TempHome::write(downloaded, PDF);
    const fs::path published = Access::download_publish(*automation, downloaded);
    EXPECT_EQ(published, downloads() / std::filesystem::path(u8"ΑΛΦΑ_ΒΗΤΑ_ΘΕΩΡΗΤΙΚΑ_Β_123_2024 (1).pdf"));
    EXPECT_EQ(test::TempHome::read(published), PDF);
    EXPECT_FALSE(fs::exists(downloaded));
    EXPECT_EQ(test::TempHome::read(downloads() / std::filesystem::path(u8"ΑΛΦΑ_ΒΗΤΑ_ΘΕΩΡΗΤΙΚΑ_Β_123_2024.pdf")), "%PDF-earlier");

    // A file the user keeps elsewhere (or a direct download already in place) stays where it is.
    const fs::path elsewhere = home.path() / std::filesystem::path(u8"Έγγραφα") / "certified.pdf";
    test::TempHome::write(elsewhere, PDF);
    EXPECT_EQ(Access::download_publish(*automation, elsewhere), elsewhere);
    // The published file lies in the download folder but not in the session folder, so publishing
    // it again must not rename it to (2).
    EXPECT_EQ(Access::download_publish(*automation, published), published);
    EXPECT_TRUE(fs::exists(elsewhere));

    // Without a run's session folder nothing moves.
    const auto no_run = make();
    const fs::path in_session = session_folder() / "again.pdf";
    test::TempHome::write(in_session, PDF);
    EXPECT_EQ(Access::download_publish(*no_run, in_session), in_session);
    EXPECT_TRUE(fs::exists(in_session));

    // A session file that vanished before the move.
    EXPECT_EQ(message_of([&] { Access::download_publish(*automation, session_folder() / "gone.pdf"); }),
              "Το νέο ψηφιακά βεβαιωμένο PDF δεν μπόρεσε να μεταφερθεί στον φάκελο λήψεων.");
}

TEST_F(VerifiedPdfTest, snapshotHoldsThePdfFilesOfTheActiveFolder) {
    const auto automation = make();
    test::TempHome::write(downloads() / "kept.pdf", PDF);
    // PDF content under another extension, a PDF one folder deeper and a folder named like a PDF:
    // none of the three may enter the snapshot.
    test::TempHome::write(downloads() / "notes.txt", PDF);
    test::TempHome::write(downloads() / "inner" / "deeper.pdf", PDF);
    fs::create_directories(downloads() / "folder.pdf");

    const auto snapshot = Access::download_snapshot(*automation);
    // An assertion that stops the test, because begin() is dereferenced next and an empty snapshot
    // has no first entry.
    ASSERT_EQ(snapshot.size(), 1u);
    EXPECT_EQ(snapshot.begin()->first, downloads() / "kept.pdf");
    EXPECT_EQ(snapshot.begin()->second.first, PDF.size());

    // During a run the session folder is watched instead.
    Access::download_session_folder(*automation, session_folder());
    fs::create_directories(session_folder());
    // kept.pdf is still in the download folder, so an empty result shows that the session folder
    // replaces it and is not added to it.
    EXPECT_TRUE(Access::download_snapshot(*automation).empty());
}

TEST_F(VerifiedPdfTest, folderWatchTakesOnlyANewOrChangedPdf) {
    for (const bool change_existing : {false, true}) {
        SCOPED_TRACE(change_existing ? "changed" : "new");
        const auto automation = make();
        // Each round has a folder of its own; otherwise the files of the first round would be
        // found in the second.
        const fs::path folder = session_folder() / (change_existing ? "changed" : "new");
        Access::download_session_folder(*automation, folder);
        Access::download_timeout(*automation, 10s);
        test::TempHome::write(folder / "earlier.pdf", PDF);
        test::TempHome::write(folder / "page.pdf", "<html>not a PDF</html>");
        test::TempHome::write(folder / "tiny.pdf", "%PD");
        test::TempHome::write(folder / "certified.pdf.crdownload", PDF);
        // Taken after the files above are written, so the unchanged PDF, the page and the
        // four-byte file are already known, and the partial download has another extension. Only
        // the write that follows may be picked up.
        const auto snapshot = Access::download_snapshot(*automation);

        const fs::path expected = change_existing ? folder / "earlier.pdf" : folder / "certified.pdf";
        if (change_existing) {
            // Six bytes longer than before, so the change shows in the size and does not hang on
            // the precision of file times.
            test::TempHome::write(expected, PDF + "%%EOF\n");
        } else {
            test::TempHome::write(expected, PDF);
        }
        EXPECT_EQ(Access::download_wait(*automation, snapshot), expected);
    }
}

TEST_F(VerifiedPdfTest, folderWatchWaitsUntilTheFileStopsGrowing) {
    const auto automation = make();
    Access::download_session_folder(*automation, session_folder());
    // The writer needs at least 2 seconds (20 pauses of 100 ms), so the limit leaves ample room on
    // a slow machine.
    Access::download_timeout(*automation, 20s);
    fs::create_directories(session_folder());
    const auto snapshot = Access::download_snapshot(*automation);

    // Firefox writes the final name while the bytes arrive: a size that changes between polls
    // must not be taken.
    const fs::path growing = session_folder() / "certified.pdf";
    std::atomic<bool> finished = false;
    std::thread writer([&] {
        std::ofstream out(growing, std::ios::binary);
        // The signature is on disk from the first flush, so a look at the header alone would
        // accept the file at once; only the changing size can hold the watch back.
        out << PDF << std::flush;
        for (int i = 0; i < 20; ++i) {
            std::this_thread::sleep_for(100ms);
            out << "chunk " << i << '\n' << std::flush;
        }
        finished = true;
    });
    const fs::path found = Access::download_wait(*automation, snapshot);
    // Read before the join: afterwards the flag would be true in every case and would prove
    // nothing. It is atomic because the writer sets it from another thread.
    const bool finished_before = finished;
    writer.join();
    EXPECT_EQ(found, growing);
    EXPECT_TRUE(finished_before) << "taken while still growing";
}

TEST_F(VerifiedPdfTest, folderWatchGivesUpWithAMessage) {
    const auto automation = make();
    Access::download_session_folder(*automation, session_folder());
    Access::download_timeout(*automation, 1.2s);
    test::TempHome::write(session_folder() / "earlier.pdf", PDF);
    const auto snapshot = Access::download_snapshot(*automation);
    // A new file with the right extension but no PDF signature, beside an earlier PDF that has not
    // changed. Neither may be taken, so the wait has to run into its limit of 1.2 seconds.
    test::TempHome::write(session_folder() / "page.pdf", "<html>");
    EXPECT_EQ(message_of([&] { Access::download_wait(*automation, snapshot); }),
              "Δεν εντοπίστηκε αυτόματα το νέο ψηφιακά βεβαιωμένο PDF.");
}

TEST_F(VerifiedPdfTest, userPointsAtTheCertifiedPdf) {
    const auto automation = make();
    const fs::path picked = home.path() / std::filesystem::path(u8"Έγγραφα") / std::filesystem::path(u8"βεβαιωμένο.PDF");
    test::TempHome::write(picked, PDF);
    test::TempHome::write(home.path() / "notes.txt", PDF);
    test::TempHome::write(home.path() / "page.pdf", "<html>");
    // One byte short of the signature, which includes the dash.
    test::TempHome::write(home.path() / "short.pdf", "%PDF");
    fs::create_directories(home.path() / "folder.pdf");
#ifndef _WIN32
    // /proc/self/mem reads fail at offset 0: a regular .pdf that cannot be read, even as root.
    fs::create_symlink("/proc/self/mem", home.path() / "locked.pdf");
#endif

    const std::string invalid = "Το επιλεγμένο αρχείο δεν είναι έγκυρο PDF.";
    // A vector and not an array, so that the unreadable file can be added where such a link can be
    // made. The last message differs because that file passes the checks of name and kind and
    // fails only when read.
    std::vector<std::pair<std::optional<std::string>, std::string>> rejected = {
        {std::nullopt, "Δεν επιλέχθηκε το νέο ψηφιακά βεβαιωμένο PDF."},
        {"", "Δεν επιλέχθηκε το νέο ψηφιακά βεβαιωμένο PDF."},
        {path_utf8(home.path() / "missing.pdf"), invalid},
        {path_utf8(home.path() / "notes.txt"), invalid},
        {path_utf8(home.path() / "page.pdf"), invalid},
        {path_utf8(home.path() / "short.pdf"), invalid},
        {path_utf8(home.path() / "folder.pdf"), invalid},
    };
#ifndef _WIN32
    rejected.emplace_back(path_utf8(home.path() / "locked.pdf"), "Το επιλεγμένο PDF δεν μπορεί να διαβαστεί.");
#endif
    for (const auto& [given, message] : rejected) {
        answer = given;
        EXPECT_EQ(message_of([&] { Access::download_ask(*automation); }), message) << given.value_or("(none)");
    }

    // A PDF elsewhere comes back with its own path, with or without the tilde.
    for (const std::string& given : {path_utf8(picked), std::string("~/Έγγραφα/βεβαιωμένο.PDF")}) {
        answer = given;
        // The file lies outside the download folder and must come back under its own path, not a
        // copy's. Its upper-case extension is accepted, and "~" stands for the temporary home.
        EXPECT_EQ(Access::download_ask(*automation), picked) << given;
    }
    // Stops the test if nothing was asked, since front() on an empty vector is undefined.
    ASSERT_FALSE(prompts.empty());
    EXPECT_EQ(prompts.front()->kind, "file");
    EXPECT_EQ(prompts.front()->title, "Εντοπισμός βεβαιωμένου PDF");
    EXPECT_EQ(prompts.front()->message,
              "Δεν εντοπίστηκε αυτόματα η λήψη. Επιλέξτε χειροκίνητα το νέο ψηφιακά βεβαιωμένο PDF που αποθηκεύτηκε.");
}
