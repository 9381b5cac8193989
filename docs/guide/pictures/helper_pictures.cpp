// The helper's own pictures, taken from the standalone Basic program as the office starts it: the
// first run (the services dialog that opens by itself, then the window ready for work) and a run
// stopped by a service that does not answer.

#include "guide_dialogs.h"
#include "helper/browser_detection.h"
#include "helper/helper_errors.h"
#include "helper/kyvra_automation.h"
#include "helper/product_config.h"
#include "pictures.h"
#include "sample_office.h"
#include "scene_tools.h"
#include "ui/kyvra_helper_app.h"

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QPlainTextEdit>
#include <QPointer>

namespace korvel::guide {
namespace {

// A run whose certification service does not answer: the run's first step, then its message,
// worded as the run words it for an address that does not answer.
class UnansweredRun : public helper::AutomationRun {
public:
    explicit UnansweredRun(helper::AutomationInputs inputs) : inputs_(std::move(inputs)) {}
    helper::AutomationResult run() override {
        inputs_.status("Άνοιγμα της υπηρεσίας Kyvra Docs…");
        throw helper::ServiceUnreachable("Η υπηρεσία ψηφιακής βεβαίωσης (" + CERTIFICATION_SERVICE.toStdString() +
                                         ") δεν απαντά. Ελέγξτε τη σύνδεση στο διαδίκτυο ή τις «Ρυθμίσεις "
                                         "υπηρεσιών…».");
    }
    std::shared_ptr<webdriver::Session> driver() const override { return nullptr; }

private:
    helper::AutomationInputs inputs_;
};

} // namespace

void take_helper_pictures(const SampleOffice& office, PictureTaker& pictures) {
    auto dialogs = std::make_shared<GuideDialogs>(pictures);
    helper::BrowserSearch browsers;
    browsers.path_list = office.programs_folder().toStdString();
    browsers.usual_locations = false;
    const helper::AutomationFactory unanswered = [](helper::AutomationInputs inputs) {
        return std::make_unique<UnansweredRun>(std::move(inputs));
    };

    // The window deletes its root when it is closed.
    QPointer<QWidget> root = new QWidget;
    auto* helper = new ui::KyvraHelperApp(root, helper::BASIC_EDITION, std::nullopt, {}, unanswered, dialogs, browsers);
    root->show();
    if (!QTest::qWaitForWindowExposed(root)) {
        pictures.fail(QStringLiteral("the helper's window did not show"));
        return;
    }

    // No services yet: their dialog comes by itself.
    if (auto* services = wait_for<QDialog>(root, "service_settings_dialog", pictures)) {
        services->findChild<QLineEdit*>(QStringLiteral("certification_service"))->setText(CERTIFICATION_SERVICE);
        services->findChild<QPlainTextEdit*>(QStringLiteral("taxisnet_sign_in"))->setPlainText(TAXISNET_SIGN_IN);
        services->findChild<QLineEdit*>(QStringLiteral("driving_school_portal"))->setText(DRIVING_SCHOOL_PORTAL);
        pictures.take(services, QStringLiteral("service-settings.png"));
        click(services, "save", pictures);
        settle();
    }
    if (helper->status_text() != QStringLiteral("Οι ρυθμίσεις υπηρεσιών αποθηκεύτηκαν.")) {
        pictures.fail(QStringLiteral("the services were not saved: ") + helper->status_text());
    }
    helper->findChild<QLineEdit*>(QStringLiteral("username"))->setText(QStringLiteral("sxoli.dokimi"));
    helper->findChild<QLineEdit*>(QStringLiteral("password"))->setText(QStringLiteral("paradeigma"));
    pictures.take(root, QStringLiteral("helper-basic.png"));

    // A run on a declaration, whose service does not answer.
    helper->findChild<QLineEdit*>(QStringLiteral("pdf_entry"))
        ->setText(QDir::toNativeSeparators(office.write_card(sample_candidates().front())));
    helper->findChild<QCheckBox*>(QStringLiteral("remember_credentials"))->setChecked(false);
    dialogs->expect_problem(QStringLiteral("Η διαδικασία σταμάτησε"));
    click(helper, "start", pictures);
    if (!QTest::qWaitFor([helper] { return !helper->running(); }, 5000)) {
        pictures.fail(QStringLiteral("the helper's run did not end"));
    }
    settle();
    pictures.take(root, QStringLiteral("service-down.png"));
    root->close();
    settle();
}

} // namespace korvel::guide
