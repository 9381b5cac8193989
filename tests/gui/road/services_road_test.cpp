// A new office's first run, without touching a file: the helper opens with no services.json, the
// user types the services' addresses into "Ρυθμίσεις υπηρεσιών", and a run against the fake
// government services goes through to the certified PDF in headless Chromium.
#include "e2e/browser_fixture.h"
#include "fake_services/fake_services.h"
#include "helper/helper_settings.h"
#include "helper/kyvra_automation.h"
#include "gui/scripted_dialogs.h"
#include "ui/kyvra_helper_app.h"
#include "ui/service_settings_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace korvel;

namespace {

// Plays the user's part on the helper's real window, finding the widgets by object name, while
// fake services answer in place of the government ones. SetUp points the home and configuration
// variables into a temporary directory before a settings path is asked for, so the run starts
// unconfigured. The test body then saves the addresses, starts the automation, waits for the SMS
// request, confirms it and waits for the run to stop. TearDown closes the window and expects that
// no process still mentions the temporary directory.
class ServicesRoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip here leaves out the test body, but TearDown still runs, so it has to cope with a
        // window that was never created.
        if (!test::chromium_available()) {
            GTEST_SKIP() << "Chromium and chromedriver are not installed";
        }
        ASSERT_TRUE(home_.isValid());
        ::setenv("HOME", home_.path().toUtf8().constData(), 1);
        ::setenv("XDG_CONFIG_HOME", (home_.path() + QStringLiteral("/config")).toUtf8().constData(), 1);
        ::unsetenv("APPDATA");
        fake::FakeConfig config;
        // Ten minutes, against waits of one minute in the test, so the confirmation comes from
        // complete_sms() and not from this delay.
        config.user_confirms_sms_after_ms = 600000;
        services_.set_config(config);
    }

    void TearDown() override {
        if (root_) {
            root_->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        // Browser processes can outlive the window for a moment, so this polls for up to five
        // seconds. The wait's result is dropped because EXPECT_EQ reads the list once more and
        // prints whatever is left.
        const auto left = [this] { return test::processes_mentioning(home_.path().toStdString(), ::getpid()); };
        static_cast<void>(QTest::qWaitFor([&] { return left().empty(); }, 5000));
        EXPECT_EQ(left(), std::vector<std::string>());
    }

    // Types as a keyboard does, Greek letters included (QTest types only ASCII keys), and leaves.
    static void type_into(QWidget* field, const QString& text) {
        field->setFocus();
        for (const QChar c : text) {
            // Key code 0 is enough, since the fields insert the event's text. sendEvent delivers
            // at once, so the field is complete before the Tab goes out.
            QKeyEvent down(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(field, &down);
            QKeyEvent up(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(field, &up);
        }
        QTest::keyClick(field, Qt::Key_Tab);
    }

    QTemporaryDir home_;
    fake::FakeServices services_;
    QPointer<QWidget> root_;
};

} // namespace

TEST_F(ServicesRoadTest, FirstRunFromTheSettingsDialogToTheCertifiedPdf) {
    // The later check that this file exists proves a save only because the file is absent here.
    ASSERT_FALSE(std::filesystem::exists(helper::services_path()));
    // The Greek name must survive the path, the entry field and the upload, and is compared at the
    // end. The temporary stream closes with its statement, so the PDF is complete on disk before
    // it is used.
    const std::filesystem::path pdf = std::filesystem::path(home_.path().toStdString()) / "δήλωση.pdf";
    std::ofstream(pdf, std::ios::binary) << fake::make_pdf("Declaration");

    auto dialogs = std::make_shared<korvel::testing::ScriptedDialogs>();
    root_ = new QWidget;
    auto* helper_window = new ui::KyvraHelperApp(
        root_, helper::BASIC_EDITION, std::nullopt, {},
        [](helper::AutomationInputs inputs) {
            inputs.headless = true;
            return helper::make_kyvra_automation(std::move(inputs));
        },
        dialogs);
    root_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(root_));

    // The settings dialog comes at once; the user types the three addresses and saves.
    ui::ServiceSettingsDialog* dialog = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            dialog = helper_window->findChild<ui::ServiceSettingsDialog*>();
            return dialog != nullptr && dialog->isVisible();
        },
        2000));
    type_into(dialog->findChild<QLineEdit*>(QStringLiteral("certification_service")),
              QString::fromStdString(services_.certification_origin()));
    type_into(dialog->findChild<QPlainTextEdit*>(QStringLiteral("taxisnet_sign_in")),
              QString::fromStdString(services_.taxisnet_origin()));
    type_into(dialog->findChild<QLineEdit*>(QStringLiteral("driving_school_portal")),
              QString::fromStdString(services_.portal_origin()));
    dialog->findChild<QPushButton*>(QStringLiteral("save"))->click();
    ASSERT_TRUE(dialogs->shown.empty()) << dialogs->shown.back().text.toStdString();
    ASSERT_TRUE(std::filesystem::exists(helper::services_path()));

    // Chromium is the browser this machine has; the list offers it as Chrome.
    auto* browsers = helper_window->findChild<QComboBox*>(QStringLiteral("browser_list"));
    browsers->setCurrentIndex(browsers->findData(QStringLiteral("Chrome")));
    // setCurrentIndex() does not emit activated, which Qt keeps for a user's choice, so the signal
    // is sent by hand.
    Q_EMIT browsers->activated(browsers->currentIndex());
    type_into(helper_window->findChild<QLineEdit*>(QStringLiteral("pdf_entry")),
              QString::fromStdString(helper::path_utf8(pdf)));
    type_into(helper_window->findChild<QLineEdit*>(QStringLiteral("username")), QStringLiteral("school-user"));
    type_into(helper_window->findChild<QLineEdit*>(QStringLiteral("password")), QStringLiteral("school-pass"));
    helper_window->findChild<QCheckBox*>(QStringLiteral("remember_credentials"))->setChecked(false);
    helper_window->findChild<QPushButton*>(QStringLiteral("start"))->click();

    // The confirmation may come only after the services have recorded the SMS channel, or there
    // would be no request to confirm.
    ASSERT_TRUE(QTest::qWaitFor([&] { return services_.received().channel == "sms"; }, 60000))
        << helper_window->log_text().toStdString();
    services_.complete_sms();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !helper_window->running(); }, 60000))
        << helper_window->log_text().toStdString();
    ASSERT_FALSE(dialogs->shown.empty());
    EXPECT_EQ(dialogs->shown.back().title, QStringLiteral("Έτοιμο")) << dialogs->shown.back().text.toStdString();
    EXPECT_EQ(services_.received().username, "school-user");
    EXPECT_EQ(services_.received().uploaded_file_name, "δήλωση.pdf");
    ASSERT_TRUE(helper_window->last_verified_pdf().has_value());
    EXPECT_TRUE(std::filesystem::exists(*helper_window->last_verified_pdf()));
}
