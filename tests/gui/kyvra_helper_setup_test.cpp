// What a school office meets before its first run: the services' addresses set up in the window,
// the browsers that are really installed, the texts of the credentials area on this system, and a
// status line that stays readable however long the log grows.

#include "helper/browser_preference.h"
#include "helper/credential_store.h"
#include "helper/helper_errors.h"
#include "helper/service_settings.h"
#include "helper_window_fixture.h"
#include "ui/service_settings_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>

#include <fstream>
#include <iterator>

namespace korvel::testing {
namespace {

using helper::BASIC_EDITION;
using helper::PRO_EDITION;

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class HelperSetupTest : public HelperWindowTest {
protected:
    ui::ServiceSettingsDialog* services_dialog() {
        ui::ServiceSettingsDialog* dialog = nullptr;
        static_cast<void>(QTest::qWaitFor(
            [&] {
                dialog = app->findChild<ui::ServiceSettingsDialog*>();
                return dialog != nullptr && dialog->isVisible();
            },
            2000));
        return dialog;
    }

    // Types into the focused widget, then moves on with Tab.
    static void type_and_tab(QWidget* dialog, const QString& text) {
        QWidget* focused = QApplication::focusWidget();
        EXPECT_TRUE(focused != nullptr && dialog->isAncestorOf(focused));
        if (auto* line = qobject_cast<QLineEdit*>(focused)) {
            line->selectAll();
        } else if (auto* area = qobject_cast<QPlainTextEdit*>(focused)) {
            area->selectAll();
        }
        const QStringList lines = text.split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0) {
                QTest::keyClick(focused, Qt::Key_Return);
            }
            QTest::keyClicks(focused, lines[i]);
        }
        QTest::keyClick(focused, Qt::Key_Tab);
    }
};

TEST_F(HelperSetupTest, MissingServicesAreOfferedAtOnceAndWrittenFromTheDialog) {
    std::filesystem::remove(helper::services_path());
    open_window(BASIC_EDITION);
    const QString missing = QStringLiteral("Λείπει το αρχείο ρυθμίσεων υπηρεσιών «") +
                            QString::fromStdString(helper::path_utf8(helper::services_path())) + QStringLiteral("»");
    EXPECT_TRUE(app->status_text().startsWith(missing)) << app->status_text().toStdString();
    ui::ServiceSettingsDialog* dialog = services_dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Ρυθμίσεις υπηρεσιών"));
    EXPECT_TRUE(dialog->findChild<QLabel*>(QStringLiteral("services_problem"))->text().startsWith(missing));
    dialog->activateWindow();
    dialog->findChild<QLineEdit*>(QStringLiteral("certification_service"))->setFocus();

    // Plain http off the loopback interface is refused, with the field named; nothing is written
    // and what was typed stays.
    type_and_tab(dialog, QStringLiteral("http://docs.example.gr"));
    type_and_tab(dialog, QStringLiteral("https://login.example.gr\nhttps://login2.example.gr:8443"));
    type_and_tab(dialog, QStringLiteral("https://portal.example.gr"));
    dialog->findChild<QPushButton*>(QStringLiteral("save"))->click();
    ASSERT_EQ(dialogs->of_kind(QStringLiteral("warning")).size(), 1u);
    EXPECT_EQ(dialogs->shown.back().title, QStringLiteral("Ρυθμίσεις υπηρεσιών"));
    EXPECT_EQ(dialogs->shown.back().text,
              QStringLiteral("Οι ρυθμίσεις δεν αποθηκεύτηκαν: «Υπηρεσία ψηφιακής βεβαίωσης»: η διεύθυνση "
                             "«http://docs.example.gr» πρέπει να χρησιμοποιεί https."));
    EXPECT_FALSE(std::filesystem::exists(helper::services_path()));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("driving_school_portal"))->text(),
              QStringLiteral("https://portal.example.gr"));

    dialog->findChild<QLineEdit*>(QStringLiteral("certification_service"))->setFocus();
    type_and_tab(dialog, QStringLiteral("https://Docs.Example.gr/"));
    dialog->findChild<QPushButton*>(QStringLiteral("save"))->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(app->findChild<ui::ServiceSettingsDialog*>(), nullptr);
    EXPECT_EQ(app->status_text(), QStringLiteral("Οι ρυθμίσεις υπηρεσιών αποθηκεύτηκαν."));

    // The file in the format a school's IT deploys, and the run reads it back.
    const Json written = Json::parse(read_file(helper::services_path()));
    EXPECT_EQ(written, Json::parse(R"({"certification_service": "https://Docs.Example.gr/",
                                      "taxisnet_sign_in": ["https://login.example.gr", "https://login2.example.gr:8443"],
                                      "driving_school_portal": "https://portal.example.gr"})"));
    const helper::ServiceSettings settings = helper::load_service_settings();
    EXPECT_EQ(settings.start_url(), "https://docs.example.gr/start/");
    EXPECT_TRUE(settings.is_taxisnet_sign_in_origin("https://login2.example.gr:8443/oauth2/login"));
}

// An invalid file is offered for correction with its reason; the dialog starts from what the file
// holds, refuses what the file would refuse, and keeps the file's other members when it writes.
TEST_F(HelperSetupTest, InvalidServicesAreCorrectedAndOtherMembersKept) {
    const std::filesystem::path path = helper::services_path();
    std::ofstream(path, std::ios::binary) << R"({"certification_service": "https://docs.example.gr/start/",
        "taxisnet_sign_in": ["https://login.example.gr"], "driving_school_portal": "https://portal.example.gr",
        "drivers": {"Chrome": "/opt/chromedriver"}})";
    const std::string before = read_file(path);
    open_window(PRO_EDITION);
    EXPECT_NE(app->status_text().indexOf(QStringLiteral("δεν είναι έγκυρο")), -1) << app->status_text().toStdString();
    ui::ServiceSettingsDialog* dialog = services_dialog();
    ASSERT_NE(dialog, nullptr);
    auto* certification = dialog->findChild<QLineEdit*>(QStringLiteral("certification_service"));
    EXPECT_EQ(certification->text(), QStringLiteral("https://docs.example.gr/start/"));
    EXPECT_EQ(dialog->findChild<QPlainTextEdit*>(QStringLiteral("taxisnet_sign_in"))->toPlainText(),
              QStringLiteral("https://login.example.gr"));

    const std::pair<QString, QString> refused[] = {
        {QStringLiteral("https://docs.example.gr/start/"), QStringLiteral("πρέπει να έχει μόνο σχήμα, όνομα και θύρα")},
        {QStringLiteral("https://user@docs.example.gr"), QStringLiteral("πρέπει να έχει μόνο σχήμα, όνομα και θύρα")},
        {QStringLiteral("https://docs.example.gr?x=1"), QStringLiteral("πρέπει να έχει μόνο σχήμα, όνομα και θύρα")},
        {QStringLiteral("docs.example.gr"), QStringLiteral("δεν είναι έγκυρη διεύθυνση https")},
        {QString(), QStringLiteral("συμπληρώστε τη διεύθυνση «Υπηρεσία ψηφιακής βεβαίωσης»")},
    };
    for (const auto& [typed, reason] : refused) {
        certification->setFocus();
        type_and_tab(dialog, typed);
        if (typed.isEmpty()) {
            certification->clear();
        }
        dialog->findChild<QPushButton*>(QStringLiteral("save"))->click();
        ASSERT_FALSE(dialogs->shown.empty());
        EXPECT_NE(dialogs->shown.back().text.indexOf(reason), -1) << dialogs->shown.back().text.toStdString();
        EXPECT_EQ(read_file(path), before) << typed.toStdString();
        EXPECT_TRUE(dialog->isVisible());
    }

    certification->setFocus();
    type_and_tab(dialog, QStringLiteral("http://127.0.0.1:8001"));
    dialog->findChild<QPushButton*>(QStringLiteral("save"))->click();
    const Json written = Json::parse(read_file(path));
    EXPECT_EQ(written["certification_service"], "http://127.0.0.1:8001");
    EXPECT_EQ(written["drivers"], Json::parse(R"({"Chrome": "/opt/chromedriver"})"));
    EXPECT_NO_THROW(helper::load_service_settings());

    // Opened again from the window, it starts from the saved addresses, without a problem shown.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    button("service_settings")->click();
    dialog = services_dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("services_problem")), nullptr);
    EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("certification_service"))->text(),
              QStringLiteral("http://127.0.0.1:8001"));
    dialog->findChild<QPushButton*>(QStringLiteral("cancel"))->click();
}

// Browsers not installed are marked in the list; with no stored choice and no Firefox, the first
// installed browser is chosen. On Linux "Chrome" says that it drives Chromium as well.
TEST_F(HelperSetupTest, BrowserListMarksWhatIsNotInstalled) {
    browser_search.path_list = stand_in_programs({"chromium", "chromedriver", "firefox"}, QStringLiteral("bin2"));
    open_window(BASIC_EDITION);
    auto* browsers = find<QComboBox>(QStringLiteral("browser_list"));
    ASSERT_EQ(browsers->count(), 3);
    EXPECT_EQ(browsers->itemText(0), QStringLiteral("Firefox — δεν βρέθηκε")); // no geckodriver
    EXPECT_EQ(browsers->itemText(1), QStringLiteral("Chrome/Chromium"));
    EXPECT_EQ(browsers->itemText(2), QStringLiteral("Microsoft Edge — δεν βρέθηκε"));
    EXPECT_EQ(app->chosen_browser(), "Chrome");
    EXPECT_EQ(helper::load_stored_browser(BASIC_EDITION.product_id), std::nullopt);

    // The run gets the browser's own name.
    fill_form(make_pdf(QStringLiteral("in/declaration.pdf")));
    run_to_end();
    EXPECT_EQ(runs.built().back().browser_name, "Chrome");

    // A stored choice stays the user's, installed or not.
    close_window();
    helper::save_default_browser(BASIC_EDITION.product_id, "Firefox");
    open_window(BASIC_EDITION);
    EXPECT_EQ(find<QComboBox>(QStringLiteral("browser_list"))->currentText(), QStringLiteral("Firefox — δεν βρέθηκε"));
    EXPECT_EQ(app->chosen_browser(), "Firefox");

    // Nothing installed at all: Firefox stays the choice.
    close_window();
    std::filesystem::remove(helper::browser_preferences_path());
    browser_search.path_list = stand_in_programs({}, QStringLiteral("empty"));
    open_window(BASIC_EDITION);
    EXPECT_EQ(app->chosen_browser(), "Firefox");
}

#ifndef _WIN32
// Off Windows the key is the user account's own key file: the texts say so.
TEST_F(HelperSetupTest, CredentialTextsNameTheUserAccount) {
    open_window(BASIC_EDITION);
    EXPECT_EQ(checkbox("remember_credentials")->text(),
              QStringLiteral("Αποθήκευση με κρυπτογράφηση λογαριασμού χρήστη"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("credentials_note"))->text(),
              QStringLiteral("Οι κωδικοί δεν εμφανίζονται στο αρχείο καταγραφής. Αν επιλεγεί αποθήκευση, "
                             "κρυπτογραφούνται για τον τρέχοντα λογαριασμό χρήστη."));
    fill_form(make_pdf(QStringLiteral("in/declaration.pdf")));
    run_to_end();
    EXPECT_TRUE(app->log_text().contains(
        QStringLiteral("• Οι κωδικοί αποθηκεύτηκαν κρυπτογραφημένοι για τον τρέχοντα λογαριασμό χρήστη.")));
    EXPECT_FALSE(app->log_text().contains(QStringLiteral("Windows")));
}
#endif

// At the window's smallest size, a long log does not squeeze a two-line status line.
TEST_F(HelperSetupTest, StatusLineKeepsTheHeightOfItsTextUnderALongLog) {
    for (const auto& edition : {BASIC_EDITION, PRO_EDITION}) {
        SCOPED_TRACE(edition.pro_build ? "pro" : "basic");
        open_window(edition);
        app->root()->resize(760, 690);
        runs.script = [](helper::AutomationInputs& inputs) -> helper::AutomationResult {
            for (int i = 0; i < 300; ++i) {
                inputs.status("Μετάβαση στο επόμενο βήμα (" + std::to_string(i) + ")…");
            }
            inputs.status("Επιλέχθηκε SMS. Πατήστε «Συνέχεια», πληκτρολογήστε τον κωδικό που λάβατε και συνεχίστε. Η "
                          "εφαρμογή περιμένει τη σελίδα «Αποθήκευση»…");
            throw helper::AutomationError("Η επόμενη σελίδα του Kyvra δεν ολοκλήρωσε τη φόρτωσή της (πεδία PDF: 0, "
                                          "ενεργά «Συνέχεια»: 2). Ελέγξτε τον ανοιχτό browser και δοκιμάστε ξανά.");
        };
        fill_form(make_pdf(QStringLiteral("in/declaration.pdf")));
        run_to_end();
        QTest::qWait(50);
        const QLabel* status = find<QLabel>(QStringLiteral("status_line"));
        EXPECT_EQ(app->root()->size(), QSize(760, 690));
        EXPECT_GE(status->fontMetrics()
                      .boundingRect(QRect(0, 0, status->width(), 10000), Qt::TextWordWrap, status->text())
                      .height(),
                  2 * status->fontMetrics().lineSpacing());
        EXPECT_GE(status->height(), status->heightForWidth(status->width()));
        EXPECT_GE(status->height(),
                  status->fontMetrics()
                      .boundingRect(QRect(0, 0, status->width(), 10000), Qt::TextWordWrap, status->text())
                      .height());
        close_window();
    }
}

} // namespace
} // namespace korvel::testing
