/*
 * Shows the service addresses stored in a JSON file and writes the edited ones back through the
 * helper functions. Loading is tolerant: a missing entry or one of the wrong type becomes an empty
 * field, so the user can repair it here. Saving is strict: save() trims the input and refuses
 * blanks itself, then leaves the remaining rules to helper::save_service_settings(), which reports
 * a refusal by throwing. Every failure handled in save() shows a message and returns before
 * accept(), so the fields keep their text.
 */
#include "ui/service_settings_dialog.h"

#include "helper/helper_errors.h"
#include "helper/helper_settings.h"
#include "helper/service_settings.h"
#include "ui/user_dialogs.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <system_error>

namespace korvel::ui {

namespace {

const QString TITLE = QStringLiteral("Ρυθμίσεις υπηρεσιών");

// These captions serve the form, the message about a blank field and field_name(), so a refusal
// uses the same words the user sees beside the field.
const char* const CERTIFICATION_LABEL = "Υπηρεσία ψηφιακής βεβαίωσης";
const char* const SIGN_IN_LABEL = "Σύνδεση Taxisnet";
const char* const PORTAL_LABEL = "Υπηρεσία σχολών οδηγών";

// The refusal names the field the user sees, not the file's member.
std::string field_name(std::string_view key) {
    // The comparisons are by content, since key is a string_view. For example, "taxisnet_sign_in"
    // gives «Σύνδεση Taxisnet», while a key without a field here falls through to the helper's own
    // quoting.
    const char* label = key == "certification_service"   ? CERTIFICATION_LABEL
                        : key == "taxisnet_sign_in"      ? SIGN_IN_LABEL
                        : key == "driving_school_portal" ? PORTAL_LABEL
                                                         : nullptr;
    return label != nullptr ? "«" + std::string(label) + "»" : helper::quoted_service_key(key);
}

// Null, a number or an object gives an empty text instead of a type error, which lets the dialog
// open on a file with wrong values.
QString text_of(const Json& value) {
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

QLabel* wrapped(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

ServiceSettingsDialog::ServiceSettingsDialog(QWidget* parent, std::filesystem::path file, UserDialogs& dialogs,
                                             const QString& problem)
    : QDialog(parent), file_(std::move(file)), dialogs_(dialogs) {
    setObjectName(QStringLiteral("service_settings_dialog"));
    setWindowTitle(TITLE);
    // Blocks the parent window rather than the whole application. As the dialog also deletes
    // itself on closing, it has to be created with new.
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumWidth(620);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);
    grid->setColumnStretch(1, 1);
    int row = 0;
    if (!problem.isEmpty()) {
        auto* shown = wrapped(problem, this);
        shown->setObjectName(QStringLiteral("services_problem"));
        shown->setStyleSheet(QStringLiteral("color: #b91c1c;"));
        grid->addWidget(shown, row++, 0, 1, 2);
    }
    grid->addWidget(wrapped(QStringLiteral("Συμπληρώστε τις διευθύνσεις των υπηρεσιών μόνο με σχήμα, όνομα και "
                                           "θύρα, π.χ. https://www.example.gr. Οι κωδικοί Taxisnet "
                                           "πληκτρολογούνται μόνο σε σελίδες των διευθύνσεων «Σύνδεση Taxisnet»."),
                            this),
                    row++, 0, 1, 2);

    // Reads through file_, because the constructor's file parameter has already been moved from.
    const Json stored = helper::read_service_settings_document(file_);
    // Captures row by reference and uses up one grid row per call, so the order of the calls is
    // the order on the screen.
    const auto line = [&](const char* caption, const char* name, const Json& value) {
        auto* entry = new QLineEdit(this);
        entry->setObjectName(QString::fromLatin1(name));
        // Only a hint, not text: a field left untouched still counts as empty in save().
        entry->setPlaceholderText(QStringLiteral("https://"));
        entry->setText(text_of(value));
        grid->addWidget(new QLabel(QString::fromUtf8(caption), this), row, 0);
        grid->addWidget(entry, row++, 1);
        return entry;
    };
    // A missing key yields a null value, which text_of() turns into an empty field.
    certification_ = line(CERTIFICATION_LABEL, "certification_service", stored.value("certification_service", Json()));

    sign_in_ = new QPlainTextEdit(this);
    sign_in_->setObjectName(QStringLiteral("taxisnet_sign_in"));
    // Tab moves on to the next field, as in the one-line fields around it.
    sign_in_->setTabChangesFocus(true);
    sign_in_->setMaximumHeight(sign_in_->fontMetrics().lineSpacing() * 4 + 12);
    QStringList origins;
    // Anything other than an array leaves the box empty, and items that are not strings are
    // skipped.
    if (const auto found = stored.find("taxisnet_sign_in"); found != stored.end() && found->is_array()) {
        for (const Json& item : *found) {
            if (item.is_string()) {
                origins << text_of(item);
            }
        }
    }
    sign_in_->setPlainText(origins.join(u'\n'));
    grid->addWidget(
        wrapped(QStringLiteral("%1\n(μία διεύθυνση ανά γραμμή)").arg(QString::fromUtf8(SIGN_IN_LABEL)), this), row, 0,
        Qt::AlignTop);
    grid->addWidget(sign_in_, row++, 1);

    portal_ = line(PORTAL_LABEL, "driving_school_portal", stored.value("driving_school_portal", Json()));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* save_button = new QPushButton(QStringLiteral("Αποθήκευση"), this);
    save_button->setObjectName(QStringLiteral("save"));
    // Return in a one-line field therefore saves, while in the sign-in box it starts a new line.
    // Cancel is not auto-default, so it does not take over this role when it gets the focus.
    save_button->setDefault(true);
    auto* cancel_button = new QPushButton(QStringLiteral("Ακύρωση"), this);
    cancel_button->setObjectName(QStringLiteral("cancel"));
    cancel_button->setAutoDefault(false);
    buttons->addWidget(save_button);
    buttons->addWidget(cancel_button);
    grid->addLayout(buttons, row, 0, 1, 2);
    connect(save_button, &QPushButton::clicked, this, &ServiceSettingsDialog::save);
    connect(cancel_button, &QPushButton::clicked, this, &QDialog::reject);
    certification_->setFocus();
}

void ServiceSettingsDialog::save() {
    const QString certification = certification_->text().trimmed();
    const QString portal = portal_->text().trimmed();
    std::vector<std::string> sign_in;
    // One address per line; blank lines are dropped, so two addresses with an empty line between
    // them give two entries, and a box holding only spaces gives none.
    for (const QString& origin : sign_in_->toPlainText().split(u'\n')) {
        if (!origin.trimmed().isEmpty()) {
            sign_in.push_back(origin.trimmed().toStdString());
        }
    }
    // The sentence supplies the final full stop, so a reason is passed without one.
    const auto refuse = [this](const QString& reason) {
        dialogs_.warning(this, TITLE, QStringLiteral("Οι ρυθμίσεις δεν αποθηκεύτηκαν: %1.").arg(reason));
    };
    // Checked in screen order, and only the first blank field is reported.
    for (const auto& [empty, label] :
         {std::pair{certification.isEmpty(), CERTIFICATION_LABEL}, std::pair{sign_in.empty(), SIGN_IN_LABEL},
          std::pair{portal.isEmpty(), PORTAL_LABEL}}) {
        if (empty) {
            refuse(QStringLiteral("συμπληρώστε τη διεύθυνση «%1»").arg(QString::fromUtf8(label)));
            return;
        }
    }
    try {
        // field_name is handed over so that the helper's messages can name the fields by their
        // captions.
        helper::save_service_settings(file_, certification.toStdString(), sign_in, portal.toStdString(), field_name);
    } catch (const helper::AutomationError& error) {
        // A broken rule is the user's to correct, so it is a warning in the same form as a blank
        // field.
        refuse(QString::fromUtf8(error.what()));
        return;
    } catch (const std::exception& error) {
        // Other failures, such as a file that cannot be written, are errors. Both arguments go
        // into a single arg() call, so a "%2" inside the path is not taken for a placeholder.
        dialogs_.error(
            this, TITLE,
            QStringLiteral("Δεν ήταν δυνατή η εγγραφή του αρχείου «%1»: %2")
                .arg(QString::fromStdString(helper::path_utf8(file_)), QString::fromLocal8Bit(error.what())));
        return;
    }
    accept();
}

} // namespace korvel::ui
