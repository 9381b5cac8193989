// Pro upload-only runs against the fake driving-school portal in headless Chromium: sign-in through
// TAXISnet, the candidate search with the user's answers, the attachment type and the drop zone.

#include "e2e/browser_fixture.h"
#include "fake_services/fake_services.h"
#include "helper/helper_errors.h"
#include "helper/helper_settings.h"
#include "helper/kyvra_automation.h"
#include "helper/webdriver/session.h"

#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace korvel::helper {

struct AutomationTestAccess {
    static void set_wait_scale(KyvraAutomation& run, double scale) { run.wait_scale_ = scale; }
};

} // namespace korvel::helper

using namespace korvel;
using namespace korvel::helper;

namespace {

// Also the texts that expect_no_secret_shown() looks for in what the user gets to see.
const std::string USERNAME = "school-user";
const std::string PASSWORD = "pa55-Secret!";

// The portal's own labels for the attachment types. The comparisons are exact, so they must match
// the fake portal's list letter by letter.
const std::string TYPE_KOK = "Βεβαίωση Παρακολούθησης Θεωρητικών Μαθημάτων ΚΟΚ";
const std::string TYPE_MOTO = "Βεβαίωση Παρακολούθησης Θεωρητικών Μαθημάτων ΜΟΤΟ";
const std::string TYPE_TWO_WHEELER = "Βεβαίωση Παρακολούθησης Πρακτικών Μαθημάτων Δικύκλου";

const std::string UPLOADED_ONLY = "Το ήδη ψηφιακά βεβαιωμένο PDF μεταφορτώθηκε επιτυχώς στον μαθητή.";

// A real one-page PDF padded with a comment to exactly `size` bytes. The padding goes before
// "startxref", so the cross-reference offsets stay right and readers find the trailer at the end.
std::string pdf_of_size(std::size_t size) {
    // For a bare PDF of 600 bytes and a size of 1000, 400 are missing: a percent sign, 398 times
    // "k" and a newline. The size must exceed the bare PDF by at least two bytes, because the
    // subtraction is unsigned and would wrap.
    std::string pdf = fake::make_pdf("Declaration");
    const std::size_t at = pdf.rfind("startxref");
    const std::size_t missing = size - pdf.size();
    std::string padding = "%" + std::string(missing - 2, 'k') + "\n";
    pdf.insert(at, padding);
    return pdf;
}

// A copy of one question as it was asked, so that tests can look at it after the run has ended.
struct SeenPrompt {
    std::string kind;
    std::string title;
    std::string message;
    std::string initial;
    std::vector<PromptOption> options;
};

// What a run left behind. A cancelled upload is a result with its own message and not an error;
// after an AutomationError the result is empty and the two texts are set.
struct Outcome {
    std::optional<AutomationResult> result;
    std::string error;   // the AutomationError's message when the run failed
    std::string summary; // and its point, as the window's status line shows it
};

class PortalUpload : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::chromium_available()) {
            GTEST_SKIP() << "Chromium and chromedriver are not installed";
        }
        ASSERT_TRUE(home_.isValid());
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "APPDATA"}) {
            // Saved before the lines below replace it. The optional keeps a variable that was not
            // set apart from one set to an empty text, and the copy is needed because setenv may
            // invalidate the pointer that getenv returned.
            const char* value = std::getenv(name);
            saved_env_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        ::setenv("HOME", home_.path().toStdString().c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home_.path().toStdString() + "/config").c_str(), 1);
        ::unsetenv("APPDATA");

        // Defaults for an upload-only run. Tests change inputs_ before they call run(), which
        // hands them to a new KyvraAutomation.
        inputs_.username = USERNAME;
        inputs_.password = PASSWORD;
        inputs_.fill_credentials = true;
        inputs_.browser_name = "Chrome";
        inputs_.edition = PRO_EDITION;
        inputs_.headless = true;
        inputs_.connected_action = "upload_only";
        inputs_.connected_document_type = "theory";
        inputs_.connected_requested_category = "Β";
        inputs_.services.certification_service = services_.certification_origin();
        // The origins on which credentials may be typed. It holds just the fake TAXISnet, which
        // the test for an unconfigured origin replaces.
        inputs_.services.taxisnet_sign_in = {services_.taxisnet_origin()};
        inputs_.services.driving_school_portal = services_.portal_origin();
        inputs_.services.drivers["Chrome"] = test::CHROMEDRIVER;
        inputs_.status = [this](const std::string& text) {
            // A test may read the statuses from a second thread while the run is adding to them.
            std::lock_guard lock(mutex_);
            statuses_.push_back(text);
        };
        inputs_.prompt = [this](const std::shared_ptr<UiPrompt>& prompt) -> std::optional<std::string> {
            // Held while the scripted answer below runs, too, so an Answer must not lock mutex_
            // itself.
            std::lock_guard lock(mutex_);
            prompts_.push_back({prompt->kind, prompt->title, prompt->message, prompt->initial, prompt->options});
            // A question that no answer was scripted for fails the test, and nullopt counts as a
            // cancel, so the run ends instead of waiting for a user.
            if (answers_.empty()) {
                ADD_FAILURE() << "unexpected question: " << prompt->title << " / " << prompt->message;
                return std::nullopt;
            }
            // Taken off the list before it is called; run() checks at the end that no answer is
            // left.
            auto answer = answers_.front();
            answers_.erase(answers_.begin());
            return answer(*prompt);
        };
        // Far below the limit of 3145728 bytes, so size plays no part unless a test writes a file
        // of its own.
        write_pdf(pdf_of_size(200000));
    }

    void TearDown() override {
        // Runs after a skipped SetUp as well; the list is empty then and the environment stays as
        // it was.
        for (const auto& [name, value] : saved_env_) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
    }

    void write_pdf(const std::string& bytes) {
        // Kept for comparison with the bytes that the portal receives. The name has a space and
        // Greek letters, which must reach the portal unchanged.
        pdf_bytes_ = bytes;
        inputs_.pdf_path = std::filesystem::path(home_.path().toStdString()) / "Δήλωση θεωρητικών.pdf";
        std::ofstream(inputs_.pdf_path, std::ios::binary | std::ios::trunc) << bytes;
    }

    // The scripted user: each question is answered by the next of these, in order.
    using Answer = std::function<std::optional<std::string>(const UiPrompt&)>;
    // nullopt stands for a user who cancels the question.
    static Answer reply(std::optional<std::string> text) {
        return [text](const UiPrompt&) { return text; };
    }
    // Picks the option whose label contains `part`.
    static Answer pick(std::string part) {
        // Answers with the option's value, not its label, as the window would. The first match in
        // the order shown wins, so the part should occur in one label only.
        return [part](const UiPrompt& prompt) -> std::optional<std::string> {
            for (const auto& option : prompt.options) {
                if (option.label.find(part) != std::string::npos) {
                    return option.value;
                }
            }
            ADD_FAILURE() << "no option with " << part;
            return std::nullopt;
        };
    }

    // One run, its browser closed afterwards with every process it started.
    // `wait_scale` shortens every wait of the run alike, for steps that wait out a full time-out.
    Outcome run(std::vector<Answer> answers, double wait_scale = 1.0) {
        answers_ = std::move(answers);
        Outcome outcome;
        auto automation = std::make_unique<KyvraAutomation>(inputs_);
        AutomationTestAccess::set_wait_scale(*automation, wait_scale);
        // An AutomationError is an outcome that tests compare; an exception of another type passes
        // through and fails the test.
        try {
            outcome.result.emplace(automation->run());
        } catch (const AutomationError& error) {
            outcome.error = error.what();
            outcome.summary = error.summary();
        }
        // A run that ended before it opened a browser has no driver, and then there is nothing to
        // look at or to close.
        if (const auto session = automation->driver()) {
            if (before_quit_) {
                before_quit_(*session);
            }
            // The browser processes are the driver's children; none may outlive the session.
            const long long driver_pid = session->driver_pid();
            // No command line contains this marker, so what is found are the driver's children.
            // They have to be listed before quit(), because afterwards nothing links them to the
            // driver.
            const auto children = test::processes_mentioning("\x01no marker\x01", driver_pid);
            session->quit();
            EXPECT_FALSE(alive(driver_pid));
            for (const auto& child : children) {
                // Each entry starts with the process id and a space, so "4242 chrome" gives 4242.
                EXPECT_FALSE(alive(std::stoll(child.substr(0, child.find(' '))))) << "left behind: " << child;
            }
        }
        // An answer left over means that the run asked fewer questions than the test expected.
        EXPECT_TRUE(answers_.empty()) << answers_.size() << " scripted answers were not asked for";
        return outcome;
    }

    // A process counts as alive unless it is gone or a zombie waiting for its parent.
    static bool alive(long long pid) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text{std::istreambuf_iterator<char>(stat), std::istreambuf_iterator<char>()};
        // The name in brackets may itself hold spaces and brackets, so the last ")" is taken; the
        // state letter stands two places after it. In "4242 (chrome) Z 1" the bracket is at 12 and
        // the letter at 14, and "Z" means not alive. For a process that is gone the text is empty
        // and no bracket is found.
        const auto close = text.rfind(')');
        return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
    }

    // Takes no lock. During a run another thread must hold mutex_ when it calls this; after run()
    // has returned no status is added any more.
    bool reported(const std::string& text) const {
        return std::find(statuses_.begin(), statuses_.end(), text) != statuses_.end();
    }

    // Searches the portal ran, without the empty ones the cleared field triggers and repeats.
    std::vector<std::string> searches() const {
        std::vector<std::string> kept;
        for (const auto& query : services_.received().searches) {
            // Empty queries are dropped before the comparison, so they do not separate repeats:
            // "Α", "", "Α", "Β" becomes "Α", "Β". A query that returns after a different one is
            // kept again.
            if (!query.empty() && (kept.empty() || kept.back() != query)) {
                kept.push_back(query);
            }
        }
        return kept;
    }

    // Statuses may show neither the password nor the user name; the error and the final message
    // are checked for the password.
    void expect_no_secret_shown(const Outcome& outcome) const {
        for (const auto& status : statuses_) {
            EXPECT_EQ(status.find(PASSWORD), std::string::npos) << status;
            EXPECT_EQ(status.find(USERNAME), std::string::npos) << status;
        }
        EXPECT_EQ(outcome.error.find(PASSWORD), std::string::npos);
        if (outcome.result) {
            EXPECT_EQ(outcome.result->message.find(PASSWORD), std::string::npos);
        }
    }

    QTemporaryDir home_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_env_;
    fake::FakeServices services_;
    AutomationInputs inputs_;
    std::string pdf_bytes_;
    // Guards statuses_, prompts_ and answers_ while a run is going on.
    std::mutex mutex_;
    std::vector<std::string> statuses_;
    std::vector<SeenPrompt> prompts_;
    std::vector<Answer> answers_;
    // Looks at the browser where the run left it, before it is closed.
    std::function<void(webdriver::Session&)> before_quit_;
};

} // namespace

TEST_F(PortalUpload, theoryForCategoryBAttachesUnderKokWithoutAskingAndAcceptsExactlyThreeMebibytes) {
    // Exactly at the limit, 3 × 1024 × 1024 = 3145728 bytes, which must still be accepted. A later
    // test adds one byte and is refused.
    write_pdf(pdf_of_size(DRIVING_SCHOOL_MAX_PDF_BYTES));
    ASSERT_EQ(pdf_bytes_.size(), 3145728u);
    // The spaces around the surname must be gone from the pre-filled text of the question, as
    // checked below.
    inputs_.connected_surname = "  ΑΛΦΑ ";

    const Outcome outcome = run({reply("ΑΛΦΑ")});

    ASSERT_EQ(outcome.error, "");
    ASSERT_TRUE(outcome.result);
    EXPECT_TRUE(outcome.result->uploaded_to_student);
    EXPECT_EQ(outcome.result->message, UPLOADED_ONLY);
    EXPECT_EQ(outcome.result->verified_pdf, inputs_.pdf_path);

    // One question only: the surname, pre-filled with the lesson book's, trimmed.
    ASSERT_EQ(prompts_.size(), 1u);
    EXPECT_EQ(prompts_[0].kind, "text");
    EXPECT_EQ(prompts_[0].title, "Επιβεβαίωση επωνύμου");
    EXPECT_EQ(prompts_[0].initial, "ΑΛΦΑ");
    EXPECT_TRUE(reported("Αυτόματη επιλογή σωστού είδους επισυναπτόμενου για Β."));
    EXPECT_TRUE(reported("Η μεταφόρτωση στον μαθητή ολοκληρώθηκε."));

    const fake::FakeReceived received = services_.received();
    EXPECT_EQ(received.username, USERNAME);
    EXPECT_EQ(received.password, PASSWORD);
    EXPECT_EQ(received.attachment_candidate, "1003");
    EXPECT_EQ(received.attachment_type, TYPE_KOK);
    EXPECT_EQ(received.attachment_file_name, "Δήλωση θεωρητικών.pdf");
    EXPECT_EQ(received.attachment_bytes.size(), pdf_bytes_.size());
    // Compared inside EXPECT_TRUE so that a failure does not print two files of 3 MB.
    EXPECT_TRUE(received.attachment_bytes == pdf_bytes_);
    EXPECT_EQ(searches(), std::vector<std::string>({"ΑΛΦΑ"}));
    expect_no_secret_shown(outcome);
}

TEST_F(PortalUpload, practiceForA2ChoosesAmongThreeRowsAndTheTwoWheelerTypeChosenAgain) {
    fake::FakeConfig config;
    // Three rows share the surname and the fourth does not, so the question must offer three
    // options and not four.
    config.candidates = {{"2001", "ΙΩΑΝΝΟΥ", "ΜΑΡΙΑ", "100000001"},
                         {"2002", "ΙΩΑΝΝΟΥ", "ΕΛΕΝΗ", "100000002"},
                         {"2003", "ΙΩΑΝΝΟΥ", "ΣΟΦΙΑ", "100000003"},
                         {"2004", "ΑΛΛΟΣ", "ΚΑΠΟΙΟΣ", "100000004"}};
    // Makes the portal want the attachment type a second time before its button works; the status
    // about confirming the type again shows that the run went through this.
    config.add_button_needs_reselect = true;
    services_.set_config(config);
    inputs_.connected_document_type = "practice";
    inputs_.connected_requested_category = "Α2";

    // The surname is typed in mixed case with an accent, while the rows have it in plain capitals,
    // and must still find them.
    const Outcome outcome = run({reply("Ιωάννου"), pick("ΕΛΕΝΗ")});

    ASSERT_EQ(outcome.error, "");
    ASSERT_TRUE(outcome.result);
    EXPECT_TRUE(outcome.result->uploaded_to_student);
    ASSERT_EQ(prompts_.size(), 2u);
    const SeenPrompt& choice = prompts_[1];
    EXPECT_EQ(choice.kind, "choice");
    EXPECT_EQ(choice.title, "Επιλογή μαθητή");
    EXPECT_EQ(choice.message, "Βρέθηκαν περισσότερες από μία εγγραφές. Επιλέξτε τον σωστό μαθητή:");
    // One option per row, labelled by the row's text with its spaces collapsed, valued by the address.
    ASSERT_EQ(choice.options.size(), 3u);
    EXPECT_EQ(choice.options[0].label, "ΙΩΑΝΝΟΥ ΜΑΡΙΑ 100000001");
    EXPECT_EQ(choice.options[1].label, "ΙΩΑΝΝΟΥ ΕΛΕΝΗ 100000002");
    EXPECT_EQ(choice.options[2].label, "ΙΩΑΝΝΟΥ ΣΟΦΙΑ 100000003");
    // The value is the address of the candidate's page, so the answer names one row even where two
    // labels read alike.
    EXPECT_EQ(choice.options[1].value, services_.portal_origin() + "/driving-school/candidates/2002/view");

    EXPECT_TRUE(reported("Αυτόματη επιλογή σωστού είδους επισυναπτόμενου για Α2."));
    EXPECT_TRUE(reported("Επαναβεβαίωση είδους επισυναπτόμενου…"));
    const fake::FakeReceived received = services_.received();
    EXPECT_EQ(received.attachment_candidate, "2002");
    EXPECT_EQ(received.attachment_type, TYPE_TWO_WHEELER);
    EXPECT_TRUE(received.attachment_bytes == pdf_bytes_);
}

TEST_F(PortalUpload, otherCategoryAsksForTheTypeOnAPortalThatNeitherMirrorsTheFilterNorOffersDevTools) {
    fake::FakeConfig config;
    // These settings take away help that the run has on the default portal, so it has to reach the
    // same upload by its other ways.
    config.mirror_filter = false;
    config.dropzone_id_without_prefix = true;
    // "Καρα Γιαννη" matches the first row and not "ΚΑΡΑΣ". A single row is opened without a
    // question, so the second question is already the one about the type.
    config.candidates = {{"3001", "ΚΑΡΑ ΓΙΑΝΝΗ", "ΑΝΝΑ", "200000001"}, {"3002", "ΚΑΡΑΣ", "ΠΕΤΡΟΣ", "200000002"}};
    services_.set_config(config);
    // With this category no type is chosen automatically: both theory types remain and the user
    // decides.
    inputs_.connected_requested_category = "Γ";

    const Outcome outcome = run({reply("Καρα Γιαννη"), pick("ΜΟΤΟ")});

    ASSERT_EQ(outcome.error, "");
    ASSERT_TRUE(outcome.result);
    EXPECT_TRUE(outcome.result->uploaded_to_student);
    ASSERT_EQ(prompts_.size(), 2u);
    const SeenPrompt& type = prompts_[1];
    EXPECT_EQ(type.title, "Είδος επισυναπτόμενου αρχείου");
    EXPECT_EQ(type.message, "Εμφανίζονται περισσότερες από μία κατάλληλες επιλογές. Επιλέξτε ποια θα χρησιμοποιηθεί:");
    ASSERT_EQ(type.options.size(), 2u);
    EXPECT_EQ(type.options[0].label, TYPE_KOK);
    // Here the value is the position among the options offered, counted from 0, and not an address
    // as with the candidates.
    EXPECT_EQ(type.options[0].value, "0");
    EXPECT_EQ(type.options[1].label, TYPE_MOTO);
    EXPECT_EQ(type.options[1].value, "1");
    EXPECT_FALSE(reported("Αυτόματη επιλογή σωστού είδους επισυναπτόμενου για Γ."));

    // The candidates page was opened by its address, form-encoded, on the portal's own port.
    const auto requests = services_.received().portal_requests;
    // The typed name in a query: each Greek letter is two escaped UTF-8 bytes, so Κ becomes
    // %CE%9A, and the space becomes a plus sign.
    const std::string filtered =
        "/driving-school/candidates?name=%CE%9A%CE%B1%CF%81%CE%B1+%CE%93%CE%B9%CE%B1%CE%BD%CE%BD%CE%B7";
    EXPECT_NE(std::find(requests.begin(), requests.end(), filtered), requests.end()) << Json(requests).dump();
    const fake::FakeReceived received = services_.received();
    EXPECT_EQ(received.attachment_candidate, "3001");
    EXPECT_EQ(received.attachment_type, TYPE_MOTO);
    EXPECT_TRUE(received.attachment_bytes == pdf_bytes_);
}

TEST_F(PortalUpload, noResultTriesTheTaxNumberThenTwoCorrectedQueriesThenFails) {
    inputs_.connected_surname = "ΑΓΝΩΣΤΟΣ";
    inputs_.connected_tax_id = "555555555";

    // The answers in order: the surname, yes to a search by tax number, and two corrected queries.
    // After the second of these finds nothing the run gives up and does not ask a fifth time.
    const Outcome outcome = run({reply("ΑΓΝΩΣΤΟΣ"), reply(PROMPT_YES), reply("  ΚΑΝΕΙΣ "), reply("ΟΥΔΕΙΣ")});

    EXPECT_FALSE(outcome.result);
    EXPECT_EQ(outcome.error, "Δεν βρέθηκε μαθητής με τα στοιχεία αναζήτησης.");
    ASSERT_EQ(prompts_.size(), 4u);
    EXPECT_EQ(prompts_[1].kind, "yes_no");
    EXPECT_EQ(prompts_[1].title, "Εναλλακτική αναζήτηση με Α.Φ.Μ.");
    EXPECT_EQ(prompts_[1].message, "Δεν βρέθηκε αποτέλεσμα με το επώνυμο. Στο PDF αναγνωρίστηκε το Α.Φ.Μ. 555555555. "
                                   "Θέλετε να γίνει αναζήτηση με αυτό;");
    for (const std::size_t i : {2u, 3u}) {
        EXPECT_EQ(prompts_[i].kind, "text");
        EXPECT_EQ(prompts_[i].title, "Δεν βρέθηκε μαθητής");
        EXPECT_EQ(prompts_[i].message,
                  "Δεν βρέθηκε αποτέλεσμα. Πληκτρολογήστε ξανά επώνυμο ή Α.Φ.Μ. για νέα αναζήτηση:");
    }
    // Each corrected query starts from the last one tried.
    EXPECT_EQ(prompts_[2].initial, "555555555");
    // The answer was "  ΚΑΝΕΙΣ " with spaces; trimmed, it is both the query sent and the text
    // offered next.
    EXPECT_EQ(prompts_[3].initial, "ΚΑΝΕΙΣ");
    EXPECT_TRUE(reported("Δοκιμή αναζήτησης με το επιβεβαιωμένο Α.Φ.Μ.…"));
    EXPECT_EQ(searches(), std::vector<std::string>({"ΑΓΝΩΣΤΟΣ", "555555555", "ΚΑΝΕΙΣ", "ΟΥΔΕΙΣ"}));
    EXPECT_TRUE(services_.received().attachment_candidate.empty());
}

// The portal refuses the file in a notice of its own, or inside the upload dialog with its rules
// for files after the refusal: either way the run ends at once, its message holds the portal's
// whole text and its point is the sentence that refuses the file.
TEST_F(PortalUpload, aRejectedFileEndsTheRunAtOnceWithTheNotice) {
    const std::string prefix = "Η υπηρεσία απέρριψε το PDF: ";
    const std::string point = prefix + "Το αρχείο Δήλωση θεωρητικών.pdf είναι ΜΗ ΑΠΟΔΕΚΤΟ.";
    for (const bool in_dialog : {false, true}) {
        SCOPED_TRACE(in_dialog ? "in the dialog" : "a notice of its own");
        fake::FakeConfig config;
        config.reject_file = !in_dialog;
        config.reject_file_in_dialog = in_dialog;
        // Both cases share one fake portal, so what it received in the first must not count in the
        // second. The statuses are cleared for the same reason, as one of them must be absent
        // below.
        services_.reset();
        services_.set_config(config);
        statuses_.clear();
        inputs_.connected_surname = "ΑΛΦΑ";

        const Outcome outcome = run({reply("ΑΛΦΑ")});

        EXPECT_FALSE(outcome.result);
        // The short form is the same in both cases. The full error differs: in the dialog it also
        // holds the dialog's title, labels and rules.
        EXPECT_EQ(outcome.summary, point);
        if (in_dialog) {
            // The whole dialog, its title, labels and rules included, in one line.
            EXPECT_EQ(outcome.error.rfind(prefix + "Προσθήκη Επισυναπτόμενου Αρχείου ", 0), 0u) << outcome.error;
            for (const char* part : {"Το αρχείο Δήλωση θεωρητικών.pdf είναι ΜΗ ΑΠΟΔΕΚΤΟ. Επιτρέπονται",
                                     "μεγέθους έως 3 MB", "από τη λίστα των επισυναπτόμενων αρχείων.", "Ακύρωση"}) {
                EXPECT_NE(outcome.error.find(part), std::string::npos) << part << " in " << outcome.error;
            }
            // The dialog's text spans several elements and must arrive joined by spaces, ready for
            // a message of one line.
            EXPECT_EQ(outcome.error.find('\n'), std::string::npos) << outcome.error;
        } else {
            EXPECT_EQ(outcome.error, point);
        }
        EXPECT_FALSE(reported("Το PDF εμφανίστηκε στη μεταφόρτωση: Δήλωση θεωρητικών.pdf"));
        EXPECT_TRUE(services_.received().attachment_candidate.empty());
    }
}

TEST_F(PortalUpload, anErrorNoticeAfterTheDialogClosedIsAFailure) {
    fake::FakeConfig config;
    config.upload_error_notice = true;
    services_.set_config(config);
    inputs_.connected_surname = "ΑΛΦΑ";

    const Outcome outcome = run({reply("ΑΛΦΑ")});

    EXPECT_FALSE(outcome.result);
    EXPECT_EQ(outcome.error, "Η υπηρεσία σχολών οδηγών ανέφερε αποτυχία μεταφόρτωσης.");
    // The file had been taken by the drop zone, so the failure comes from the notice afterwards. A
    // closed dialog alone must not count as success.
    EXPECT_TRUE(reported("Το PDF εμφανίστηκε στη μεταφόρτωση: Δήλωση θεωρητικών.pdf"));
    EXPECT_FALSE(reported("Η μεταφόρτωση στον μαθητή ολοκληρώθηκε."));
}

TEST_F(PortalUpload, aPdfOneByteOverTheLimitIsRefusedBeforeTheIdentityOrThePortal) {
    // 3145729 bytes, one more than the largest size accepted.
    write_pdf(pdf_of_size(DRIVING_SCHOOL_MAX_PDF_BYTES + 1));
    inputs_.connected_surname = "ΑΛΦΑ";

    // No answers are scripted, so a question of any kind would fail the test: the size must be
    // checked before the run asks for anything.
    const Outcome outcome = run({});

    EXPECT_FALSE(outcome.result);
    EXPECT_EQ(outcome.error,
              "Το ψηφιακά βεβαιωμένο PDF είναι μεγαλύτερο από το όριο των 3 MB της υπηρεσίας σχολών οδηγών.");
    EXPECT_TRUE(prompts_.empty());
    EXPECT_FALSE(reported("Ανάγνωση στοιχείων μαθητή από το PDF…"));
    EXPECT_TRUE(services_.received().portal_requests.empty());
}

TEST_F(PortalUpload, aCancelledSurnameLeavesThePortalAlone) {
    inputs_.connected_surname = "ΑΛΦΑ";

    const Outcome outcome = run({reply(std::nullopt)});

    // Cancelling is the user's decision and not a failure: there is a result with a message, no
    // error, and the portal was not opened.
    ASSERT_EQ(outcome.error, "");
    ASSERT_TRUE(outcome.result);
    EXPECT_FALSE(outcome.result->uploaded_to_student);
    EXPECT_EQ(outcome.result->message, "Η μεταφόρτωση ακυρώθηκε.");
    EXPECT_TRUE(services_.received().portal_requests.empty());
}

TEST_F(PortalUpload, credentialsAreNeverTypedOnAnUnconfiguredSignInOrigin) {
    // The sign-in form the portal leads to is not on the one TAXISnet origin the settings allow.
    inputs_.services.taxisnet_sign_in = {"https://login.example.gr"};
    inputs_.connected_surname = "ΑΛΦΑ";
    // Differs from an empty field, so the checks below also prove that the hook ran and read both
    // fields.
    std::string user_field = "(not read)";
    std::string password_field = "(not read)";
    // Called inside run(), while the two texts captured by reference still exist and the browser
    // still shows the sign-in form. The property holds what is in the field now, whereas the
    // attribute would hold what the page was delivered with.
    before_quit_ = [&](webdriver::Session& session) {
        user_field = session.find_element(webdriver::By::Id, "j_username").property("value").get<std::string>();
        password_field = session.find_element(webdriver::By::Id, "j_password").property("value").get<std::string>();
    };

    const Outcome outcome = run({reply("ΑΛΦΑ")});

    EXPECT_EQ(user_field, "");
    EXPECT_EQ(password_field, "");
    EXPECT_FALSE(outcome.result);
    // The message must begin with the origin where the form was found, so the user can see which
    // address the settings lack.
    EXPECT_EQ(
        outcome.error.rfind("Η φόρμα σύνδεσης της σχολής οδηγών δεν βρίσκεται σε ρυθμισμένη διεύθυνση Taxisnet (" +
                                services_.taxisnet_origin() + ")",
                            0),
        0u)
        << outcome.error;
    const fake::FakeReceived received = services_.received();
    EXPECT_FALSE(received.credentials_received);
    EXPECT_TRUE(received.username.empty());
    EXPECT_TRUE(received.password.empty());
    expect_no_secret_shown(outcome);
}

TEST_F(PortalUpload, signingInByHandTypesNothing) {
    fake::FakeConfig config;
    // The fake's person fills in the form after 0.8 s, well within the five minutes that the run
    // allows for signing in by hand.
    config.user_signs_in_after_ms = 800;
    services_.set_config(config);
    inputs_.fill_credentials = false;
    inputs_.connected_surname = "ΑΛΦΑ";

    const Outcome outcome = run({reply("ΑΛΦΑ")});

    ASSERT_EQ(outcome.error, "");
    ASSERT_TRUE(outcome.result);
    EXPECT_TRUE(outcome.result->uploaded_to_student);
    EXPECT_TRUE(reported("Συνδεθείτε χειροκίνητα στο Taxisnet για τη σχολή οδηγών. Η εφαρμογή περιμένει έως 5 λεπτά…"));
    // The person's typing alone reached TAXISnet: the helper added nothing to the fields.
    const fake::FakeReceived received = services_.received();
    // Other values than USERNAME and PASSWORD, which are still in the inputs: had the run typed
    // them, they would show up here.
    EXPECT_EQ(received.username, "hand-user");
    EXPECT_EQ(received.password, "hand-pass");
    EXPECT_EQ(received.attachment_candidate, "1003");
}

TEST_F(PortalUpload, aHandedOverDeclarationIsCertifiedThenAttachedWithTheSameTaxisnetSignIn) {
    fake::FakeConfig config;
    config.user_confirms_sms_after_ms = 300;
    services_.set_config(config);
    // One run that does both parts, first the certification and then the upload of the file it
    // saved.
    inputs_.connected_action = "certify_upload";
    inputs_.connected_surname = "ΑΛΦΑ";
    inputs_.connected_first_name = "ΒΗΤΑ";

    // The certification steps wait out a cookie notice that never comes back: shorten that.
    const Outcome outcome = run({reply("ΑΛΦΑ")}, 0.2);

    ASSERT_EQ(outcome.error, "");
    ASSERT_TRUE(outcome.result);
    EXPECT_TRUE(outcome.result->uploaded_to_student);
    EXPECT_EQ(outcome.result->message,
              "Το ψηφιακά βεβαιωμένο PDF αποθηκεύτηκε και μεταφορτώθηκε επιτυχώς στον μαθητή.");
    // The portal sent the browser through TAXISnet's authorisation only: the credentials were
    // typed once, on the certification service's sign-in.
    const fake::FakeReceived received = services_.received();
    EXPECT_EQ(received.sign_ins, 1);
    EXPECT_TRUE(reported("Αποστολή εξουσιοδότησης Taxisnet…"));
    EXPECT_FALSE(reported("Συμπλήρωση κωδικών στην επίσημη σελίδα Taxisnet…"));
    // What reached the candidate is the certified PDF that was saved.
    std::ifstream saved(outcome.result->verified_pdf, std::ios::binary);
    const std::string certified{std::istreambuf_iterator<char>(saved), std::istreambuf_iterator<char>()};
    // Without this check, two empty texts would pass the comparison that follows.
    EXPECT_FALSE(certified.empty());
    EXPECT_TRUE(received.attachment_bytes == certified);
    EXPECT_EQ(received.attachment_file_name, outcome.result->verified_pdf.filename().string());
    EXPECT_EQ(received.attachment_type, TYPE_KOK);
}

// With the candidate's tax number known, the row that shows it comes first, marked, and the
// question says so; the upload goes to the row the user picked.
TEST_F(PortalUpload, theRowWithTheKnownTaxNumberComesFirstAndMarked) {
    fake::FakeConfig config;
    config.candidates = {{"2001", "ΙΩΑΝΝΟΥ", "ΜΑΡΙΑ", "100000001"},
                         {"2002", "ΙΩΑΝΝΟΥ", "ΕΛΕΝΗ", "100000002"},
                         {"2003", "ΙΩΑΝΝΟΥ", "ΣΟΦΙΑ", "100000003"}};
    services_.set_config(config);
    inputs_.connected_surname = "ΙΩΑΝΝΟΥ";
    inputs_.connected_tax_id = "100000003";

    // The mark stands in one label only, so this picks the row with the known tax number wherever
    // it is listed.
    const Outcome outcome = run({reply("ΙΩΑΝΝΟΥ"), pick("✓")});

    ASSERT_EQ(outcome.error, "");
    ASSERT_TRUE(outcome.result);
    EXPECT_TRUE(outcome.result->uploaded_to_student);
    ASSERT_EQ(prompts_.size(), 2u);
    const SeenPrompt& choice = prompts_[1];
    EXPECT_EQ(choice.message, "Βρέθηκαν περισσότερες από μία εγγραφές. Πρώτη, με «✓», είναι η εγγραφή με το Α.Φ.Μ. "
                              "100000003 του μαθητή. Επιλέξτε τον σωστό μαθητή:");
    ASSERT_EQ(choice.options.size(), 3u);
    EXPECT_EQ(choice.options[0].label, "✓ Ίδιο Α.Φ.Μ. — ΙΩΑΝΝΟΥ ΣΟΦΙΑ 100000003");
    // The other rows keep the portal's order behind the marked one.
    EXPECT_EQ(choice.options[1].label, "ΙΩΑΝΝΟΥ ΜΑΡΙΑ 100000001");
    EXPECT_EQ(choice.options[2].label, "ΙΩΑΝΝΟΥ ΕΛΕΝΗ 100000002");
    EXPECT_EQ(services_.received().attachment_candidate, "2003");
}

// No row shows the known tax number: the question says so before the user chooses, and even a
// single result is not taken without the user.
TEST_F(PortalUpload, noRowWithTheKnownTaxNumberIsSaidAndNothingIsChosenAlone) {
    struct Case {
        std::vector<fake::FakeCandidate> candidates;
        std::string message;
    };
    // The same tax number, shown by no row, with two results and with one. The wording differs,
    // but the user is asked in both cases.
    const Case cases[] = {
        {{{"2001", "ΙΩΑΝΝΟΥ", "ΜΑΡΙΑ", "100000001"}, {"2002", "ΙΩΑΝΝΟΥ", "ΕΛΕΝΗ", "100000002"}},
         "Βρέθηκαν περισσότερες από μία εγγραφές, αλλά καμία δεν έχει το Α.Φ.Μ. 999999999 του μαθητή. Ελέγξτε τα "
         "στοιχεία πριν επιλέξετε· αν κανένα δεν ταιριάζει, πατήστε «Ακύρωση»:"},
        {{{"2001", "ΙΩΑΝΝΟΥ", "ΜΑΡΙΑ", "100000001"}},
         "Βρέθηκε μία εγγραφή, αλλά δεν έχει το Α.Φ.Μ. 999999999 του μαθητή. Ελέγξτε τα στοιχεία πριν επιλέξετε· αν "
         "κανένα δεν ταιριάζει, πατήστε «Ακύρωση»:"},
    };
    for (const Case& c : cases) {
        fake::FakeConfig config;
        config.candidates = c.candidates;
        services_.set_config(config);
        services_.reset();
        // The questions are counted for each case, so those of the case before have to go.
        prompts_.clear();
        inputs_.connected_surname = "ΙΩΑΝΝΟΥ";
        inputs_.connected_tax_id = "999999999";

        // The second answer cancels the choice. Nothing may then be attached, not even in the case
        // where a single row was found.
        const Outcome outcome = run({reply("ΙΩΑΝΝΟΥ"), reply(std::nullopt)});

        ASSERT_EQ(outcome.error, "");
        ASSERT_TRUE(outcome.result);
        EXPECT_FALSE(outcome.result->uploaded_to_student);
        EXPECT_EQ(outcome.result->message, "Η μεταφόρτωση ακυρώθηκε.");
        ASSERT_EQ(prompts_.size(), 2u);
        EXPECT_EQ(prompts_[1].kind, "choice");
        EXPECT_EQ(prompts_[1].message, c.message);
        // A lone result is offered as a question with one option instead of being opened, as it
        // would be if its tax number were not in doubt.
        EXPECT_EQ(prompts_[1].options.size(), c.candidates.size());
        EXPECT_EQ(services_.received().attachment_candidate, "");
    }
}

// The row the user chose is gone from the list by the time the answer comes.
TEST_F(PortalUpload, aChosenRowThatVanishedEndsTheRun) {
    fake::FakeConfig config;
    config.vanishing_candidate = "1002";
    services_.set_config(config);
    inputs_.connected_surname = "ΠΑΠΑΔΟΠΟΥΛΟΣ";
    // Waits 3.5 s before answering, so that the row disappears from the portal's list while the
    // question is open. The options were collected earlier, so the answer still holds the address
    // of a row that is gone.
    const Answer slow_pick = [](const UiPrompt& prompt) -> std::optional<std::string> {
        std::this_thread::sleep_for(std::chrono::milliseconds(3500));
        for (const auto& option : prompt.options) {
            if (option.label.find("ΝΙΚΟΣ") != std::string::npos) {
                return option.value;
            }
        }
        return std::nullopt;
    };

    const Outcome outcome = run({reply("ΠΑΠΑΔΟΠΟΥΛΟΣ"), slow_pick});

    EXPECT_EQ(outcome.error, "Η επιλεγμένη εγγραφή μαθητή δεν είναι πλέον διαθέσιμη.");
    ASSERT_EQ(prompts_.size(), 2u);
    // Both rows were there when the question was asked; the run must look again after the answer
    // and not trust the earlier list.
    EXPECT_EQ(prompts_[1].options.size(), 2u);
    EXPECT_EQ(services_.received().attachment_candidate, "");
}

// The user presses "Διακοπή" during the portal's candidate search, or after "Προσθήκη αρχείου"
// was pressed and before the portal confirmed the attachment: the run ends at once, and its
// message says what reached the candidate's record and what did not.
TEST_F(PortalUpload, aStopSaysWhatWasSentToTheCandidate) {
    struct Case {
        const char* name;
        std::function<void(fake::FakeConfig&)> change;
        // Tells when the run has reached the step at which the user stops it. It is polled from
        // the user's thread, so it has to lock mutex_ for what the run writes.
        std::function<bool()> moment;
        std::string message;
        bool attachment_posted;
    };
    const std::vector<Case> cases = {
        {"during the search", [](fake::FakeConfig& c) { c.search_hangs = true; },
         [this] {
             // Needed here because reported() does not lock and the run is adding statuses at the
             // same time.
             std::lock_guard lock(mutex_);
             return reported("Αναζήτηση μαθητή στη σχολή οδηγών…");
         },
         "Η εργασία διακόπηκε από τον χρήστη. Δεν στάλθηκε κανένα αρχείο στον μαθητή.", false},
        {"before the portal confirmed the attachment", [](fake::FakeConfig& c) { c.upload_hangs = true; },
         [this] { return !services_.received().attachment_candidate.empty(); },
         "Η εργασία διακόπηκε από τον χρήστη. Το «Προσθήκη αρχείου» είχε ήδη πατηθεί, αλλά η υπηρεσία σχολών "
         "οδηγών δεν επιβεβαίωσε την καταχώριση: ελέγξτε τα συνημμένα του μαθητή στην υπηρεσία πριν στείλετε ξανά "
         "το PDF.",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        services_.reset();
        fake::FakeConfig config;
        c.change(config);
        services_.set_config(config);
        {
            std::lock_guard lock(mutex_);
            statuses_.clear();
        }
        inputs_.connected_surname = "ΑΛΦΑ";
        // A new flag for each case, as the old one stays true. It must exist before run() passes
        // the inputs on: the run and the user's thread share this one flag through the pointer.
        inputs_.stop = std::make_shared<std::atomic<bool>>(false);
        std::chrono::steady_clock::time_point pressed;
        std::thread user([&] {
            // If the step is never reached, the user presses stop after 90 s anyway, so the thread
            // ends and can be joined, and the message check shows what went wrong.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
            while (!c.moment() && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            // Gives the run a second to settle into the wait that the stop is meant to interrupt.
            std::this_thread::sleep_for(std::chrono::seconds(1));
            pressed = std::chrono::steady_clock::now();
            inputs_.stop->store(true);
        });
        const Outcome outcome = run({reply("ΑΛΦΑ")});
        const auto ended = std::chrono::steady_clock::now();
        // pressed is written by the other thread, so it may be read only after the join. The end
        // of the run was noted before, so waiting here does not lengthen the time measured.
        user.join();
        EXPECT_FALSE(outcome.result);
        EXPECT_EQ(outcome.error, c.message);
        // At the next poll, where the waits it was in run for 15 and 45 s; the time also holds the
        // closing of the browser, which the fixture does before it answers.
        EXPECT_LT(ended - pressed, std::chrono::seconds(5));
        // Ties the message to the facts: the portal has a candidate on record in the case where
        // the button had been pressed, and none in the case stopped during the search.
        EXPECT_EQ(!services_.received().attachment_candidate.empty(), c.attachment_posted);
        EXPECT_FALSE(reported("Η μεταφόρτωση στον μαθητή ολοκληρώθηκε."));
    }
}
