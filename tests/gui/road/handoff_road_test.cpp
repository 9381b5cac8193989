// The whole road of one candidate through the real windows: a DEE opened, the theory program
// filled with the picker and the time fields, the declaration generated, Basic chosen in the
// next-step dialog, "Έναρξη" pressed in the helper window, a real run in headless Chromium against
// the fake government services up to the SMS code and the saved certified PDF, and the list of
// declarations showing the declaration certified.
#include "e2e/browser_fixture.h"
#include "fake_services/fake_services.h"
#include "fixtures/dee_fixture.h"
#include "gui/main_window_fixture.h"
#include "helper/helper_settings.h"
#include "helper/kyvra_automation.h"
#include "ui/connected_handoff_dialog.h"
#include "ui/generated_documents.h"
#include "ui/kyvra_helper_app.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QPlainTextEdit>

#include <cstdlib>

using namespace korvel;

namespace {

fake::FakeServices& services() {
    static fake::FakeServices instance;
    return instance;
}

class HandoffRoadTest : public korvel::testing::MainWindowTest {
protected:
    void SetUp() override {
        if (!test::chromium_available()) {
            GTEST_SKIP() << "Chromium and chromedriver are not installed";
        }
        ASSERT_TRUE(home_.isValid());
        // The helper's folder, its services.json and credentials, and the download folder of the
        // certified PDFs all stay inside this test's own home.
        ::setenv("HOME", home_.path().toUtf8().constData(), 1);
        ::setenv("XDG_CONFIG_HOME", (home_.path() + QStringLiteral("/config")).toUtf8().constData(), 1);
        ::unsetenv("APPDATA");
        services().reset();
        fake::FakeConfig config;
        // Somebody presses «Συνέχεια» once the run has chosen SMS; the code itself is left to the
        // test, which completes it on the fake.
        config.user_confirms_sms_after_ms = 600000;
        services().set_config(config);
        services().write_services_json(helper::services_path());
        MainWindowTest::SetUp();
        helper_dialogs_ = std::make_shared<korvel::testing::ScriptedDialogs>();
        window_->set_helper_window_seams(
            [](helper::AutomationInputs inputs) {
                // The window's browser choice is the user's; here it is the browser this machine has.
                inputs.browser_name = "Chrome";
                inputs.headless = true;
                return helper::make_kyvra_automation(std::move(inputs));
            },
            helper_dialogs_);
        window_->documents().open_with_default_app = [](const QString&, QString*) { return true; };
    }

    void TearDown() override {
        // Closing the helper windows quits the browser sessions their runs left open.
        if (window_ != nullptr) {
            for (const auto& pair : window_->helper_windows()) {
                if (!pair.root.isNull()) {
                    pair.root->close();
                }
            }
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        MainWindowTest::TearDown();
        // No driver or browser of this test is left: none is a child of this process any more, and
        // the browser's crash handler, which names this home, goes within moments of its browser.
        const auto left = [this] { return test::processes_mentioning(home_.path().toStdString(), ::getpid()); };
        // The assertion below reports what is left, so the wait itself is not checked.
        static_cast<void>(QTest::qWaitFor([&] { return left().empty(); }, 5000));
        EXPECT_EQ(left(), std::vector<std::string>());
    }

    QString path(const QString& name) const { return QDir(home_.path()).filePath(name); }

    static void save_screenshot(QWidget* widget, const char* name) {
        const QString folder = QStringLiteral(KORVEL_BINARY_DIR "/screenshots");
        QDir().mkpath(folder);
        widget->grab().save(QDir(folder).filePath(QString::fromLatin1(name)));
    }

    QTemporaryDir home_;
    std::shared_ptr<korvel::testing::ScriptedDialogs> helper_dialogs_;
};

} // namespace

TEST_F(HandoffRoadTest, DeclarationCertifiedThroughTheBasicHelper) {
    // The DEE, and the theory program of its one protocol filled in three lesson days.
    const QString dee = path(QStringLiteral("dee_b.pdf"));
    fixtures::write_dee_pdf(dee.toStdString(), fixtures::dee_b());
    dialogs_->answer_path(dee);
    find<QPushButton>(QStringLiteral("open_pdf"))->click();
    ASSERT_EQ(window_->program_count(), 1);
    choose_instructor(QStringLiteral("12 / Ιωάννου Ιωάννης / ΙΚΑ"));
    ASSERT_EQ(table()->row_count(), 10);
    fill_day(0, 19, 4);
    fill_day(4, 20, 4);
    fill_day(8, 21, 2);

    // One declaration: the next-step dialog comes at once.
    dialogs_->answer_path(path(QStringLiteral("δήλωση.pdf")));
    find<QPushButton>(QStringLiteral("theory_declarations"))->click();
    ASSERT_TRUE(dialogs_->of_kind(QStringLiteral("error")).empty()) << dialogs_->shown.back().text.toStdString();
    auto* handoff = window_->findChild<ui::ConnectedHandoffDialog*>();
    ASSERT_NE(handoff, nullptr);
    save_screenshot(handoff, "handoff_dialog.png");
    handoff->basic_button()->click();
    ASSERT_EQ(window_->helper_windows().size(), 1u);
    ui::KyvraHelperApp* helper = window_->helper_windows().front().helper;
    ASSERT_NE(helper, nullptr);
    const GeneratedDocumentRecord recorded = window_->documents().registry().records(THEORY_DOCUMENT).front();
    EXPECT_EQ(helper->findChild<QLineEdit*>(QStringLiteral("pdf_entry"))->text(),
              QString::fromStdString(recorded.path));
    EXPECT_EQ(helper->connected_job().document_key, recorded.document_key);

    // The run: credentials typed by the helper on the fake TAXISnet page.
    helper->findChild<QLineEdit*>(QStringLiteral("username"))->setText(QStringLiteral("school-user"));
    helper->findChild<QLineEdit*>(QStringLiteral("password"))->setText(QStringLiteral("school-pass"));
    helper->findChild<QCheckBox*>(QStringLiteral("remember_credentials"))->setChecked(false);
    helper->findChild<QPushButton*>(QStringLiteral("start"))->click();
    ASSERT_TRUE(QTest::qWaitFor([] { return services().received().channel == "sms"; }, 60000))
        << helper->log_text().toStdString();
    QTest::qWait(300); // the status line catches up with the run
    save_screenshot(helper->root(), "helper_window_sms.png");
    EXPECT_TRUE(helper->running());
    EXPECT_EQ(window_->documents().registry().records(THEORY_DOCUMENT).front().workflow_status, "");
    services().complete_sms();

    ASSERT_TRUE(QTest::qWaitFor([&] { return !helper->running(); }, 60000)) << helper->log_text().toStdString();
    save_screenshot(helper->root(), "helper_window_done.png");
    const auto shown = helper_dialogs_->shown;
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().title, QStringLiteral("Έτοιμο")) << shown.back().text.toStdString();
    EXPECT_EQ(services().received().username, "school-user");
    EXPECT_EQ(services().received().uploaded_file_name,
              QFileInfo(QString::fromStdString(recorded.path)).fileName().toStdString());

    // The declaration's entry knows it was certified, and where the certified PDF is.
    const GeneratedDocumentRecord done = window_->documents().registry().records(THEORY_DOCUMENT).front();
    EXPECT_EQ(done.workflow_status, "certified");
    EXPECT_EQ(done.workflow_completed_at, "2025-05-14T09:30:00");
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(done.verified_pdf))) << done.verified_pdf;
    EXPECT_EQ(window_->status_text(), QStringLiteral("Η δήλωση B βεβαιώθηκε ψηφιακά."));

    window_->documents().show_documents_dialog(THEORY_DOCUMENT);
    QCoreApplication::processEvents();
    auto* list = window_->findChild<QDialog*>(QStringLiteral("generated_documents_dialog"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->findChild<QLabel*>(QStringLiteral("document_status"))->text(),
              QStringLiteral("Ολοκληρώθηκε — Ψηφιακά βεβαιωμένη"));
    save_screenshot(list, "documents_after_certification.png");
    list->close();
}
