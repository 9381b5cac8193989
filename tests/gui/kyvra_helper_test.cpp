// The helper window with a scripted run: the checks before a start, the credentials area, what a
// run gets, the end of a run (success and failure) and the differences between the editions.

#include "helper/browser_preference.h"
#include "helper/credential_store.h"
#include "helper/helper_errors.h"
#include "helper/webdriver/errors.h"
#include "helper_window_fixture.h"

#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>

#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

namespace korvel::testing {
namespace {

using helper::BASIC_EDITION;
using helper::PRO_EDITION;

const QString MISSING_CREDENTIALS =
    QStringLiteral("Συμπληρώστε χρήστη και κωδικό ή απενεργοποιήστε την αυτόματη συμπλήρωση.");

TEST_F(HelperWindowTest, OpensWithTitleAndDefaultsOfEachEdition) {
    open_window(BASIC_EDITION);
    EXPECT_EQ(app->root()->windowTitle(), QStringLiteral("Korvel Vazaro Dazav — BETA 2.0.9-suite-beta1"));
    EXPECT_GE(app->root()->minimumWidth(), 760);
    EXPECT_GE(app->root()->minimumHeight(), 690);
    EXPECT_EQ(app->status_text(), QStringLiteral("Επιλέξτε ένα PDF για να ξεκινήσετε."));
    EXPECT_EQ(find<QComboBox>(QStringLiteral("browser_list"))->currentText(), QStringLiteral("Firefox"));
    EXPECT_FALSE(button("close_browser")->isEnabled());
    EXPECT_FALSE(button("delete_credentials")->isEnabled());
    EXPECT_FALSE(button("open_verified")->isEnabled()); // nothing certified yet
    EXPECT_TRUE(has_button("downloads_folder"));
    EXPECT_FALSE(has_button("upload_only"));
    EXPECT_EQ(entry("password")->echoMode(), QLineEdit::Password);

    close_window(); // which saves its browser choice
    helper::save_default_browser(PRO_EDITION.product_id, "msedge");
    open_window(PRO_EDITION);
    EXPECT_EQ(app->root()->windowTitle(), QStringLiteral("Korvel Vazaro Dazav — BETA 1.0.10-suite-beta1"));
    EXPECT_EQ(find<QComboBox>(QStringLiteral("browser_list"))->currentText(), QStringLiteral("Microsoft Edge"));
    EXPECT_TRUE(button("upload_only")->isEnabled());
    EXPECT_FALSE(has_button("open_verified"));
    EXPECT_FALSE(has_button("downloads_folder"));
}

// Bad input is refused with a box and builds no run; credentials are needed only when the window
// is to type them.
TEST_F(HelperWindowTest, StartChecksThePdfAndTheCredentials) {
    open_window(BASIC_EDITION);
    const auto pdf = make_pdf(QStringLiteral("in/declaration.pdf"));
    const auto not_pdf = make_pdf(QStringLiteral("in/declaration_text.pdf"), "hello");
    struct Case {
        QString pdf_text;
        QString user;
        QString password;
        bool fill;
        QString title;
        QString message;
    };
    const QString pdf_text = QString::fromStdString(helper::path_utf8(pdf));
    const std::vector<Case> cases = {
        {QStringLiteral("  "), "u", "p", true, QStringLiteral("Μη έγκυρο αρχείο"),
         QStringLiteral("Επιλέξτε πρώτα ένα αρχείο PDF.")},
        {home_path(QStringLiteral("in/none.pdf")), "u", "p", true, QStringLiteral("Μη έγκυρο αρχείο"),
         QStringLiteral("Το επιλεγμένο αρχείο δεν υπάρχει.")},
        {QString::fromStdString(helper::path_utf8(not_pdf)), "u", "p", true, QStringLiteral("Μη έγκυρο αρχείο"),
         QStringLiteral("Το επιλεγμένο αρχείο δεν είναι έγκυρο PDF.")},
        {pdf_text, "", "p", true, QStringLiteral("Λείπουν στοιχεία"), MISSING_CREDENTIALS},
        {pdf_text, "   ", "p", true, QStringLiteral("Λείπουν στοιχεία"), MISSING_CREDENTIALS},
        {pdf_text, "u", "", true, QStringLiteral("Λείπουν στοιχεία"), MISSING_CREDENTIALS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pdf_text.toStdString() + " / " + c.message.toStdString());
        dialogs->shown.clear();
        entry("pdf_entry")->setText(c.pdf_text);
        entry("username")->setText(c.user);
        entry("password")->setText(c.password);
        checkbox("fill_credentials")->setChecked(c.fill);
        button("start")->click();
        ASSERT_EQ(dialogs->shown.size(), 1u);
        EXPECT_EQ(dialogs->shown[0].kind, QStringLiteral("error"));
        EXPECT_EQ(dialogs->shown[0].title, c.title);
        EXPECT_EQ(dialogs->shown[0].text, c.message);
        EXPECT_FALSE(app->running());
        EXPECT_EQ(entry("password")->text(), c.password); // a refused start keeps what was typed
    }
    EXPECT_TRUE(runs.built().empty());
    EXPECT_FALSE(std::filesystem::exists(helper::credentials_path()));

    // Without the fill box the empty pair is accepted and the run signs in by hand.
    checkbox("fill_credentials")->setChecked(false);
    EXPECT_FALSE(entry("username")->isEnabled());
    EXPECT_FALSE(entry("password")->isEnabled());
    EXPECT_FALSE(checkbox("remember_credentials")->isEnabled());
    fill_form(pdf, QString(), QString());
    run_to_end();
    ASSERT_EQ(runs.built().size(), 1u);
    EXPECT_FALSE(runs.built()[0].fill_credentials);
    EXPECT_EQ(runs.built()[0].username, "");
    EXPECT_EQ(runs.built()[0].password, "");
    EXPECT_EQ(runs.built()[0].pdf_path, std::filesystem::canonical(pdf));
}

TEST_F(HelperWindowTest, PasswordGoesToTheRunAloneAndIsTypedAgainForTheNextRun) {
    open_window(BASIC_EDITION);
    const auto pdf = make_pdf(QStringLiteral("in/declaration.pdf"));
    checkbox("remember_credentials")->setChecked(false);
    fill_form(pdf, QStringLiteral("  school-user "), QStringLiteral(" secret pass "));
    runs.script = [](helper::AutomationInputs& inputs) {
        inputs.status("Άνοιγμα ιδιωτικού παραθύρου Firefox…");
        inputs.status("Επιλογή PDF: declaration.pdf");
        return fake_result(inputs.pdf_path, false, "Το ψηφιακά βεβαιωμένο PDF αποθηκεύτηκε επιτυχώς.");
    };
    button("start")->click();
    EXPECT_TRUE(entry("password")->text().isEmpty());
    EXPECT_FALSE(button("start")->isEnabled());
    EXPECT_FALSE(find<QComboBox>(QStringLiteral("browser_list"))->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !app->running(); }, 5000));

    ASSERT_EQ(runs.built().size(), 1u);
    EXPECT_EQ(runs.built()[0].username, "school-user");
    EXPECT_EQ(runs.built()[0].password, " secret pass ");
    EXPECT_TRUE(runs.built()[0].fill_credentials);
    EXPECT_EQ(runs.built()[0].browser_name, "Firefox");
    EXPECT_EQ(runs.built()[0].connected_action, "");
    // The statuses reach the log in order, and the run's end closes it; no credential does.
    EXPECT_EQ(app->status_text(), QStringLiteral("Το ψηφιακά βεβαιωμένο PDF αποθηκεύτηκε επιτυχώς."));
    const QString log = app->log_text();
    EXPECT_TRUE(log.contains(QStringLiteral("• Ξεκίνησε η διαδικασία.\n• Άνοιγμα ιδιωτικού παραθύρου Firefox…\n"
                                            "• Επιλογή PDF: declaration.pdf\n"
                                            "• Το ψηφιακά βεβαιωμένο PDF αποθηκεύτηκε επιτυχώς.")))
        << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("secret")));
    EXPECT_FALSE(log.contains(QStringLiteral("school-user")));
    EXPECT_TRUE(button("start")->isEnabled());
    EXPECT_TRUE(button("close_browser")->isEnabled());

    // The next run with the fill box on is refused until the password is typed again.
    dialogs->shown.clear();
    button("start")->click();
    ASSERT_EQ(dialogs->of_kind(QStringLiteral("error")).size(), 1u);
    EXPECT_EQ(dialogs->of_kind(QStringLiteral("error"))[0].title, QStringLiteral("Λείπουν στοιχεία"));
    EXPECT_EQ(runs.built().size(), 1u);
}

// The pair is stored only when the window types it and the save box is on; a start with the save
// box off neither stores nor deletes a pair stored earlier.
TEST_F(HelperWindowTest, CredentialsAreStoredOnlyWithBothBoxesOn) {
    const auto pdf = make_pdf(QStringLiteral("in/declaration.pdf"));
    struct Case {
        bool fill;
        bool remember;
        bool stored;
    };
    for (const Case c : {Case{true, false, false}, Case{false, true, false}, Case{true, true, true}}) {
        SCOPED_TRACE(std::to_string(c.fill) + std::to_string(c.remember));
        open_window(BASIC_EDITION);
        fill_form(pdf, QStringLiteral("σχολή"), QStringLiteral("κωδικός 1"));
        checkbox("remember_credentials")->setChecked(c.remember);
        checkbox("fill_credentials")->setChecked(c.fill);
        run_to_end();
        ASSERT_EQ(std::filesystem::exists(helper::credentials_path()), c.stored);
        EXPECT_EQ(button("delete_credentials")->isEnabled(), c.stored);
        EXPECT_EQ(app->log_text().contains(QStringLiteral("Οι κωδικοί αποθηκεύτηκαν κρυπτογραφημένοι")), c.stored);
    }
    ASSERT_TRUE(helper::load_credentials().has_value());
    EXPECT_EQ(helper::load_credentials()->username, "σχολή");
    EXPECT_EQ(helper::load_credentials()->password, "κωδικός 1");

    // A later start with the save box off keeps the stored pair as it was.
    open_window(BASIC_EDITION);
    fill_form(pdf, QStringLiteral("other"), QStringLiteral("other pass"));
    checkbox("remember_credentials")->setChecked(false);
    run_to_end();
    EXPECT_EQ(helper::load_credentials()->username, "σχολή");

    // A new window loads the pair; deleting it asks first.
    open_window(BASIC_EDITION);
    EXPECT_EQ(entry("username")->text(), QStringLiteral("σχολή"));
    EXPECT_EQ(entry("password")->text(), QStringLiteral("κωδικός 1"));
    EXPECT_TRUE(checkbox("remember_credentials")->isChecked());
    EXPECT_TRUE(button("delete_credentials")->isEnabled());
    EXPECT_EQ(app->status_text(), QStringLiteral("Οι αποθηκευμένοι κωδικοί Taxisnet φορτώθηκαν με ασφάλεια."));
    EXPECT_TRUE(app->log_text().contains(QStringLiteral("• Φορτώθηκαν οι κρυπτογραφημένοι κωδικοί Taxisnet.")));

    dialogs->answer_no();
    button("delete_credentials")->click();
    EXPECT_TRUE(std::filesystem::exists(helper::credentials_path()));
    EXPECT_EQ(entry("username")->text(), QStringLiteral("σχολή"));

    dialogs->answer_yes();
    button("delete_credentials")->click();
    const auto questions = dialogs->of_kind(QStringLiteral("question"));
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[1].title, QStringLiteral("Διαγραφή κωδικών"));
    EXPECT_EQ(questions[1].default_button, QStringLiteral("Όχι"));
    EXPECT_EQ(questions[1].text,
              QStringLiteral("Να διαγραφούν οι αποθηκευμένοι κωδικοί Taxisnet από αυτόν τον υπολογιστή;"));
    EXPECT_FALSE(std::filesystem::exists(helper::credentials_path()));
    EXPECT_TRUE(entry("username")->text().isEmpty());
    EXPECT_TRUE(entry("password")->text().isEmpty());
    EXPECT_FALSE(button("delete_credentials")->isEnabled());
    EXPECT_EQ(app->status_text(), QStringLiteral("Οι αποθηκευμένοι κωδικοί διαγράφηκαν."));
}

TEST_F(HelperWindowTest, DamagedCredentialsFileIsReportedAndTheWindowStaysUsable) {
    std::filesystem::create_directories(helper::credentials_path().parent_path());
    std::ofstream(helper::credentials_path(), std::ios::binary) << "not a protected blob";
    open_window(BASIC_EDITION);
    EXPECT_TRUE(app->status_text().startsWith(QStringLiteral("Οι αποθηκευμένοι κωδικοί")));
    EXPECT_TRUE(entry("username")->text().isEmpty());
    EXPECT_TRUE(app->log_text().contains(app->status_text()));
    EXPECT_TRUE(button("start")->isEnabled());
}

// The helper's folder cannot be written (a file stands where it should be): a start that must
// store the pair stops with a box; the browser choice that cannot be stored is only reported.
TEST_F(HelperWindowTest, StoreFailuresStopOnlyTheStartThatMustStoreCredentials) {
    const std::filesystem::path folder = helper::helper_folder();
    std::filesystem::remove_all(folder); // the fixture's services.json with it
    std::filesystem::create_directories(folder.parent_path());
    std::ofstream(folder) << "not a folder";
    open_window(BASIC_EDITION);
    fill_form(make_pdf(QStringLiteral("in/declaration.pdf")));
    button("start")->click();
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].title, QStringLiteral("Αποτυχία ασφαλούς αποθήκευσης"));
    EXPECT_FALSE(dialogs->shown[0].text.isEmpty());
    EXPECT_TRUE(runs.built().empty());
    EXPECT_FALSE(app->running());

    checkbox("remember_credentials")->setChecked(false);
    run_to_end();
    EXPECT_EQ(runs.built().size(), 1u);
    EXPECT_TRUE(app->log_text().contains(QStringLiteral("• Δεν αποθηκεύτηκε η προεπιλογή browser: ")));

    QComboBox* browsers = find<QComboBox>(QStringLiteral("browser_list"));
    browsers->setCurrentIndex(1);
    Q_EMIT browsers->activated(1);
    EXPECT_TRUE(app->status_text().startsWith(QStringLiteral("Δεν αποθηκεύτηκε η προεπιλογή browser: ")));
    EXPECT_TRUE(app->log_text().endsWith(app->status_text()));

    // Deleting a pair that cannot be removed says so and keeps the fields.
    std::filesystem::remove(folder);
    std::filesystem::create_directories(helper::credentials_path() / "blocked");
    open_window(BASIC_EDITION);
    entry("username")->setText(QStringLiteral("kept"));
    dialogs->answer_yes();
    button("delete_credentials")->click();
    const auto errors = dialogs->of_kind(QStringLiteral("error"));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].title, QStringLiteral("Αποτυχία διαγραφής"));
    EXPECT_EQ(errors[0].text, QStringLiteral("Δεν ήταν δυνατή η διαγραφή των αποθηκευμένων κωδικών."));
    EXPECT_EQ(entry("username")->text(), QStringLiteral("kept"));
}

TEST_F(HelperWindowTest, PickedBrowserIsSavedAsDefault) {
    open_window(PRO_EDITION);
    QComboBox* browsers = find<QComboBox>(QStringLiteral("browser_list"));
    ASSERT_EQ(browsers->count(), 3);
    EXPECT_EQ(browsers->itemText(2), QStringLiteral("Microsoft Edge"));
    browsers->setCurrentIndex(1);
    Q_EMIT browsers->activated(1);
    EXPECT_EQ(helper::load_default_browser(PRO_EDITION.product_id), "Chrome");
    EXPECT_EQ(app->status_text(), QStringLiteral("Ο Chrome αποθηκεύτηκε ως προεπιλεγμένος browser."));
    EXPECT_TRUE(app->log_text().endsWith(QStringLiteral("• Προεπιλεγμένος browser: Chrome.")));

    // The run gets the chosen browser, and closing the window saves the list's value.
    fill_form(make_pdf(QStringLiteral("in/declaration.pdf")));
    run_to_end();
    EXPECT_EQ(runs.built().back().browser_name, "Chrome");
    browsers->setCurrentIndex(2);
    close_window();
    EXPECT_EQ(helper::load_default_browser(PRO_EDITION.product_id), "Microsoft Edge");
}

// Basic: a six-line box brought to the front; Pro: a plain four-line box. Either way the callback
// runs only once the box has been closed, after every completed run.
TEST_F(HelperWindowTest, CompletionCallbackRunsAfterTheReadyBoxIsClosed) {
    const auto pdf = make_pdf(QStringLiteral("in/declaration.pdf"));
    const auto certified = make_pdf(QStringLiteral("Downloads/KyvraPdfHelper/ΠΑΠΑΔΟΠΟΥΛΟΣ.pdf"));
    runs.script = [certified](helper::AutomationInputs&) {
        return fake_result(certified, false, "Το ψηφιακά βεβαιωμένο PDF αποθηκεύτηκε επιτυχώς.");
    };
    open_window(BASIC_EDITION);
    fill_form(pdf);
    run_to_end();
    const QString certified_text = QDir::toNativeSeparators(QString::fromStdString(helper::path_utf8(certified)));
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].kind, QStringLiteral("information"));
    EXPECT_EQ(dialogs->shown[0].title, QStringLiteral("Έτοιμο"));
    EXPECT_EQ(dialogs->shown[0].text, QStringLiteral("Το ψηφιακά βεβαιωμένο PDF αποθηκεύτηκε επιτυχώς.\n\nΑρχείο:\n") +
                                          certified_text +
                                          QStringLiteral("\n\nΜπορείτε να το ανοίξετε από το κουμπί «Άνοιγμα "
                                                         "βεβαιωμένου PDF»."));
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(shown_before_completion[0], 1u);
    EXPECT_EQ(completed[0], certified);
    EXPECT_EQ(app->last_verified_pdf(), certified);
    EXPECT_TRUE(button("open_verified")->isEnabled());

    // The open button opens that PDF.
    button("open_verified")->click();
    ASSERT_EQ(opened_urls.size(), 1u);
    EXPECT_EQ(opened_urls[0].toLocalFile(), QString::fromStdString(helper::path_utf8(certified)));
    EXPECT_EQ(app->status_text(), QStringLiteral("Άνοιξε το βεβαιωμένο PDF: ΠΑΠΑΔΟΠΟΥΛΟΣ.pdf"));

    // A second run of the same window calls the callback again.
    fill_form(pdf);
    run_to_end();
    EXPECT_EQ(completed.size(), 2u);
    EXPECT_EQ(shown_before_completion[1], 2u);

    runs.script = [certified](helper::AutomationInputs&) {
        return fake_result(certified, true,
                           "Το ψηφιακά βεβαιωμένο PDF αποθηκεύτηκε και μεταφορτώθηκε επιτυχώς στον μαθητή.");
    };
    completed.clear();
    shown_before_completion.clear();
    open_window(PRO_EDITION);
    fill_form(pdf);
    run_to_end();
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].title, QStringLiteral("Έτοιμο"));
    EXPECT_EQ(
        dialogs->shown[0].text,
        QStringLiteral("Το ψηφιακά βεβαιωμένο PDF αποθηκεύτηκε και μεταφορτώθηκε επιτυχώς στον μαθητή.\n\nΑρχείο:\n") +
            certified_text);
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(shown_before_completion[0], 1u);
}

TEST_F(HelperWindowTest, FailuresAreWordedForTheUserAndSkipTheCallback) {
    const auto pdf = make_pdf(QStringLiteral("in/declaration.pdf"));
    struct Case {
        std::function<void()> fail;
        QString message;
    };
    const QString unexpected = QStringLiteral(
        "Παρουσιάστηκε απρόβλεπτο σφάλμα. Ο browser έμεινε ανοιχτός στο σημείο όπου σταμάτησε η διαδικασία.");
    const std::vector<Case> cases = {
        {[] { throw helper::AutomationError("Το στοιχείο «Συνέχεια» δεν βρέθηκε."); },
         QStringLiteral("Το στοιχείο «Συνέχεια» δεν βρέθηκε.")},
        {[] { throw webdriver::TimeoutError("timeout", "page load"); },
         QStringLiteral("Η σελίδα άργησε να ανταποκριθεί. Ελέγξτε τον ανοιχτό browser και δοκιμάστε ξανά.")},
        {[] { throw webdriver::WebDriverError("unknown error", "session deleted"); }, unexpected},
        {[] { throw std::runtime_error("boom"); }, unexpected},
    };
    for (const auto& edition : {BASIC_EDITION, PRO_EDITION}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.message.toStdString());
            open_window(edition);
            runs.script = [fail = c.fail](helper::AutomationInputs&) -> helper::AutomationResult {
                fail();
                throw std::logic_error("unreachable");
            };
            fill_form(pdf);
            run_to_end();
            EXPECT_EQ(app->status_text(), c.message);
            EXPECT_TRUE(app->log_text().endsWith(QStringLiteral("• Σφάλμα: ") + c.message));
            ASSERT_EQ(dialogs->shown.size(), 1u);
            EXPECT_EQ(dialogs->shown[0].kind, QStringLiteral("error"));
            EXPECT_EQ(dialogs->shown[0].title, QStringLiteral("Η διαδικασία σταμάτησε"));
            EXPECT_EQ(dialogs->shown[0].text, c.message);
            // The browser never opened in these runs, so there is nothing to close.
            EXPECT_FALSE(button("close_browser")->isEnabled());
            EXPECT_TRUE(button("start")->isEnabled());
            EXPECT_TRUE(find<QComboBox>(QStringLiteral("browser_list"))->isEnabled());
        }
    }
    EXPECT_TRUE(completed.empty());
}

// Basic: a run that stops after the certified PDF was saved still offers it, found as the newest
// real PDF of the download folder.
TEST_F(HelperWindowTest, BasicFindsTheNewestCertifiedPdfAfterAFailure) {
    const auto pdf = make_pdf(QStringLiteral("in/declaration.pdf"));
    open_window(BASIC_EDITION);
    EXPECT_FALSE(button("open_verified")->isEnabled());
    const std::filesystem::path folder = download_dir(BASIC_EDITION);
    runs.script = [this](helper::AutomationInputs&) -> helper::AutomationResult {
        using namespace std::chrono_literals;
        const auto now = std::filesystem::file_time_type::clock::now();
        const auto older = make_pdf(QStringLiteral("Downloads/KyvraPdfHelper/ΑΛΦΑ.pdf"));
        const auto newest_real = make_pdf(QStringLiteral("Downloads/KyvraPdfHelper/ΒΗΤΑ.PDF"));
        const auto newer_fake = make_pdf(QStringLiteral("Downloads/KyvraPdfHelper/broken.pdf"), "<html>");
        const auto in_sub = make_pdf(QStringLiteral("Downloads/KyvraPdfHelper/.kyvra-session-1/late.pdf"));
        std::filesystem::last_write_time(older, now - 30s);
        std::filesystem::last_write_time(newest_real, now - 20s);
        std::filesystem::last_write_time(newer_fake, now - 10s);
        std::filesystem::last_write_time(in_sub, now);
        throw helper::AutomationError("Δεν εμφανίστηκε η σελίδα «Αποθήκευση».");
    };
    fill_form(pdf);
    run_to_end();
    ASSERT_TRUE(app->last_verified_pdf().has_value());
    EXPECT_EQ(app->last_verified_pdf()->filename(), helper::utf8_path("ΒΗΤΑ.PDF"));
    EXPECT_TRUE(app->last_verified_pdf()->is_absolute());
    EXPECT_TRUE(button("open_verified")->isEnabled());

    EXPECT_EQ(ui::KyvraHelperApp::latest_verified_pdf(folder / "missing"), std::nullopt);
    std::filesystem::remove(folder / helper::utf8_path("ΒΗΤΑ.PDF"));
    std::filesystem::remove(folder / helper::utf8_path("ΑΛΦΑ.pdf"));
    EXPECT_EQ(ui::KyvraHelperApp::latest_verified_pdf(folder), std::nullopt);

    // The PDF it held is gone and no other qualifies: the button says so and turns off.
    dialogs->shown.clear();
    button("open_verified")->click();
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].title, QStringLiteral("Βεβαιωμένο PDF"));
    EXPECT_EQ(dialogs->shown[0].text, QStringLiteral("Δεν βρέθηκε αποθηκευμένο βεβαιωμένο PDF."));
    EXPECT_FALSE(button("open_verified")->isEnabled());
    EXPECT_TRUE(opened_urls.empty());
}

TEST_F(HelperWindowTest, FolderButtonsCreateAndOpenTheEditionsDownloadFolder) {
    open_window(BASIC_EDITION);
    const std::filesystem::path folder = download_dir(BASIC_EDITION);
    ASSERT_FALSE(std::filesystem::exists(folder));
    button("verified_folder")->click();
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    ASSERT_EQ(opened_urls.size(), 1u);
    EXPECT_EQ(opened_urls[0].toLocalFile(), QString::fromStdString(helper::path_utf8(folder)));

    open_succeeds = false;
    const QString folder_text = QDir::toNativeSeparators(QString::fromStdString(helper::path_utf8(folder)));
    button("verified_folder")->click();
    button("downloads_folder")->click();
    const auto errors = dialogs->of_kind(QStringLiteral("error"));
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].title, QStringLiteral("Βεβαιωμένα PDF"));
    EXPECT_TRUE(errors[0].text.startsWith(QStringLiteral("Δεν ήταν δυνατό να ανοίξει ο φάκελος:\n\n") + folder_text +
                                          QStringLiteral("\n\n")));
    EXPECT_EQ(errors[1].title, QStringLiteral("Φάκελος λήψεων"));
    EXPECT_TRUE(errors[1].text.startsWith(QStringLiteral("Δεν ήταν δυνατό να ανοίξει ο φάκελος:\n") + folder_text +
                                          QStringLiteral("\n\n")));

    open_window(PRO_EDITION);
    button("verified_folder")->click();
    EXPECT_TRUE(std::filesystem::is_directory(download_dir(PRO_EDITION)));
    EXPECT_NE(download_dir(PRO_EDITION), folder);
}

TEST_F(HelperWindowTest, ChoosingAPdfFillsTheField) {
    open_window(BASIC_EDITION);
    dialogs->answer_path(QString());
    button("choose_pdf")->click();
    EXPECT_TRUE(entry("pdf_entry")->text().isEmpty());
    dialogs->answer_path(home_path(QStringLiteral("a.pdf")));
    button("choose_pdf")->click();
    EXPECT_EQ(entry("pdf_entry")->text(), QDir::toNativeSeparators(home_path(QStringLiteral("a.pdf"))));
    EXPECT_EQ(dialogs->shown[0].title, QStringLiteral("Επιλέξτε το PDF για βεβαίωση"));
}

TEST_F(HelperWindowTest, ConnectedJobPrefillsTheWindowAndEveryRun) {
    const auto pdf = make_pdf(QStringLiteral("store/theory_B.pdf"));
    helper::ConnectedJob job;
    job.target = "pro";
    job.action = "certify_upload";
    job.document_type = "theory";
    job.pdf_path = helper::path_utf8(pdf);
    job.surname = "ΠΑΠΑΔΟΠΟΥΛΟΣ";
    job.first_name = "ΝΙΚΟΣ";
    job.tax_id = "123456789";
    job.protocol_number = "4521";
    job.requested_category = "Β";
    open_window(PRO_EDITION, job);
    checkbox("remember_credentials")->setChecked(false);
    EXPECT_EQ(app->root()->windowTitle(),
              QStringLiteral("Korvel Vazaro Dazav — BETA 1.0.10-suite-beta1 — Vazaro Dazav"));
    EXPECT_EQ(entry("pdf_entry")->text(), QString::fromStdString(job.pdf_path));
    EXPECT_EQ(app->status_text(), QStringLiteral("Το Tavrin παρέδωσε PDF θεωρητικών (Β — 4521) για βεβαίωση και "
                                                 "μεταφόρτωση. Πατήστε «Έναρξη»."));
    EXPECT_TRUE(app->log_text().contains(QStringLiteral("• Παραλήφθηκε από το Tavrin: theory_B.pdf")));
    EXPECT_TRUE(runs.built().empty()); // the user starts the run

    fill_form(pdf);
    run_to_end();
    ASSERT_EQ(runs.built().size(), 1u);
    const RecordedInputs run = runs.built()[0];
    EXPECT_TRUE(run.pro);
    EXPECT_EQ(run.connected_action, "certify_upload");
    EXPECT_EQ(run.connected_document_type, "theory");
    EXPECT_EQ(run.connected_surname, "ΠΑΠΑΔΟΠΟΥΛΟΣ");
    EXPECT_EQ(run.connected_first_name, "ΝΙΚΟΣ");
    EXPECT_EQ(run.connected_tax_id, "123456789");
    EXPECT_EQ(run.connected_protocol_number, "4521");
    EXPECT_EQ(run.connected_requested_category, "Β");

    // A job without a PDF changes nothing visible, yet its values still reach the run.
    job.pdf_path = "  ";
    job.action = "certify";
    job.document_type = "practice";
    open_window(BASIC_EDITION, job);
    EXPECT_EQ(app->root()->windowTitle(), QStringLiteral("Korvel Vazaro Dazav — BETA 2.0.9-suite-beta1"));
    EXPECT_EQ(app->status_text(), QStringLiteral("Επιλέξτε ένα PDF για να ξεκινήσετε."));
    EXPECT_TRUE(entry("pdf_entry")->text().isEmpty());
    fill_form(pdf);
    run_to_end();
    EXPECT_FALSE(runs.built().back().pro);
    EXPECT_EQ(runs.built().back().connected_action, "certify");
    EXPECT_EQ(runs.built().back().connected_document_type, "practice");
    EXPECT_EQ(runs.built().back().connected_surname, "ΠΑΠΑΔΟΠΟΥΛΟΣ");
}

TEST_F(HelperWindowTest, ProUploadOnlyAsksFirstAndStartsWithItsAction) {
    const auto pdf = make_pdf(QStringLiteral("in/certified.pdf"));
    open_window(PRO_EDITION);
    fill_form(pdf);
    dialogs->answer_no();
    button("upload_only")->click();
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].kind, QStringLiteral("question"));
    EXPECT_EQ(dialogs->shown[0].title, QStringLiteral("Μόνο μεταφόρτωση"));
    EXPECT_EQ(dialogs->shown[0].text,
              QStringLiteral("Το επιλεγμένο PDF πρέπει να είναι ήδη ψηφιακά βεβαιωμένο μέσω Kyvra.\n\n"
                             "Η εφαρμογή θα παραλείψει ολόκληρη τη διαδικασία βεβαίωσης και θα συνδεθεί απευθείας "
                             "στην υπηρεσία σχολών οδηγών για τη μεταφόρτωση.\n\nΘέλετε να συνεχίσετε;"));
    EXPECT_TRUE(runs.built().empty());
    EXPECT_EQ(entry("password")->text(), QStringLiteral("pa55 word"));

    // The same checks as any start apply.
    dialogs->answer_yes();
    entry("password")->clear();
    button("upload_only")->click();
    EXPECT_EQ(dialogs->of_kind(QStringLiteral("error")).back().title, QStringLiteral("Λείπουν στοιχεία"));
    EXPECT_TRUE(runs.built().empty());

    dialogs->answer_yes();
    fill_form(pdf);
    runs.script = [](helper::AutomationInputs& inputs) {
        return fake_result(inputs.pdf_path, true, "Το ήδη ψηφιακά βεβαιωμένο PDF μεταφορτώθηκε επιτυχώς στον μαθητή.");
    };
    button("upload_only")->click();
    EXPECT_EQ(app->status_text(), QStringLiteral("Εκκίνηση μόνο μεταφόρτωσης…"));
    EXPECT_FALSE(button("upload_only")->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !app->running(); }, 5000));
    EXPECT_TRUE(app->log_text().contains(QStringLiteral("• Ξεκίνησε μόνο μεταφόρτωση ήδη ψηφιακά βεβαιωμένου PDF.")));
    ASSERT_EQ(runs.built().size(), 1u);
    EXPECT_EQ(runs.built()[0].connected_action, "upload_only");
    EXPECT_TRUE(button("upload_only")->isEnabled());
    EXPECT_EQ(completed.size(), 1u);
}

// The window in the middle of a run, in both editions: every control fits inside the minimum size
// in the order of its rows, the log takes the rest of the height, and a picture is left in the
// build tree for a look.
TEST_F(HelperWindowTest, LayoutDuringARunFitsTheMinimumSize) {
    for (const auto& edition : {BASIC_EDITION, PRO_EDITION}) {
        SCOPED_TRACE(edition.pro_build ? "pro" : "basic");
        helper::ConnectedJob job;
        job.action = edition.pro_build ? "certify_upload" : "certify";
        job.document_type = "theory";
        job.pdf_path = helper::path_utf8(make_pdf(QStringLiteral("store/Δήλωση θεωρητικών Β 4521.pdf")));
        job.requested_category = "Β";
        job.protocol_number = "4521";
        open_window(edition, job);
        app->root()->resize(app->root()->minimumSize());
        auto gate = std::make_shared<std::promise<void>>();
        std::shared_future<void> released = gate->get_future().share();
        runs.script = [released](helper::AutomationInputs& inputs) {
            inputs.status("Άνοιγμα ιδιωτικού παραθύρου Firefox…");
            inputs.status("Μετάβαση στην επιλογή φορέα σύνδεσης…");
            inputs.status("Επιλέχθηκε SMS. Πατήστε «Συνέχεια», πληκτρολογήστε τον κωδικό που λάβατε και "
                          "συνεχίστε. Η εφαρμογή περιμένει τη σελίδα «Αποθήκευση»…");
            released.wait();
            return fake_result(inputs.pdf_path, false, "Το ψηφιακά βεβαιωμένο PDF αποθηκεύτηκε επιτυχώς.");
        };
        entry("username")->setText(QStringLiteral("school"));
        entry("password")->setText(QStringLiteral("secret"));
        button("start")->click();
        ASSERT_TRUE(
            QTest::qWaitFor([this] { return app->status_text().startsWith(QStringLiteral("Επιλέχθηκε SMS")); }, 5000));
        QTest::qWait(50);

        QWidget* root = app->root();
        EXPECT_EQ(root->size(), root->minimumSize());
        const auto frame_in_root = [root](QWidget* widget) {
            return QRect(widget->mapTo(root, QPoint(0, 0)), widget->size());
        };
        const QRect inside = root->rect();
        std::vector<QWidget*> row_order = {find<QWidget>(QStringLiteral("helper_heading")),
                                           entry("pdf_entry"),
                                           find<QWidget>(QStringLiteral("browser_list")),
                                           checkbox("fill_credentials"),
                                           entry("username"),
                                           entry("password"),
                                           checkbox("remember_credentials"),
                                           find<QWidget>(QStringLiteral("credentials_note")),
                                           button("start"),
                                           find<QWidget>(QStringLiteral("status_line")),
                                           find<QWidget>(QStringLiteral("log"))};
        for (std::size_t i = 0; i < row_order.size(); ++i) {
            const QRect rect = frame_in_root(row_order[i]);
            EXPECT_TRUE(inside.contains(rect)) << row_order[i]->objectName().toStdString();
            if (i > 0) {
                EXPECT_GE(rect.top(), frame_in_root(row_order[i - 1]).bottom())
                    << row_order[i]->objectName().toStdString();
            }
        }
        for (QPushButton* each : app->findChildren<QPushButton*>()) {
            EXPECT_TRUE(inside.contains(frame_in_root(each))) << each->text().toStdString();
            EXPECT_GE(each->width(), each->sizeHint().width()) << each->text().toStdString();
        }
        // Wrapped texts get the height their lines need.
        for (const char* name : {"credentials_note", "status_line"}) {
            const QLabel* label = find<QLabel>(QString::fromLatin1(name));
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << name;
            EXPECT_GT(label->width(), 400) << name;
        }
        const QRect log = frame_in_root(find<QWidget>(QStringLiteral("log")));
        EXPECT_GE(log.bottom(), inside.bottom() - 18 - 2);
        EXPECT_GE(find<QPlainTextEdit>(QStringLiteral("log"))->viewport()->height(),
                  find<QPlainTextEdit>(QStringLiteral("log"))->fontMetrics().lineSpacing() * 10);

        const QString folder = QStringLiteral(KORVEL_BINARY_DIR "/screenshots");
        QDir().mkpath(folder);
        const QString file = folder + (edition.pro_build ? QStringLiteral("/kyvra_pro_run.png")
                                                         : QStringLiteral("/kyvra_basic_run.png"));
        EXPECT_TRUE(root->grab().save(file));

        gate->set_value();
        ASSERT_TRUE(QTest::qWaitFor([this] { return !app->running(); }, 5000));
    }
}

} // namespace
} // namespace korvel::testing
