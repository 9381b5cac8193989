// The credentials area: the stored TAXISnet pair loaded at opening, the fill check box and deleting
// the stored pair.

#include "helper/credential_store.h"
#include "ui/kyvra_helper_app.h"
#include "ui/kyvra_helper_events.h"
#include "ui/user_dialogs.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace korvel::ui {

// Ties the credential store to the two entry fields. Loading copies a stored pair into them and
// enables the delete button; deleting asks first, then empties both once the store call has
// returned without throwing. The fill check box greys the fields without touching their text. The
// widgets from build_layout must exist before any of this runs.
void KyvraHelperApp::load_stored_credentials() {
    std::optional<helper::Credentials> stored;
    try {
        stored = helper::load_credentials();
    } catch (const std::exception& error) {
        set_status(QString::fromUtf8(error.what()));
        append_log(QString::fromUtf8(error.what()));
        return;
    }
    // Having nothing stored is an ordinary start, so it leaves the fields and the status line
    // alone.
    if (!stored) {
        return;
    }
    username_->setText(text_of(stored->username));
    password_->setText(text_of(stored->password));
    remember_credentials_->setChecked(true);
    set_status(QStringLiteral("Οι αποθηκευμένοι κωδικοί Taxisnet φορτώθηκαν με ασφάλεια."));
    append_log(QStringLiteral("Φορτώθηκαν οι κρυπτογραφημένοι κωδικοί Taxisnet."));
    delete_credentials_->setEnabled(true);
}

void KyvraHelperApp::fill_credentials_toggled(bool on) {
    username_->setEnabled(on);
    password_->setEnabled(on);
    remember_credentials_->setEnabled(on);
}

void KyvraHelperApp::delete_stored_credentials() {
    if (!dialogs_->question(this, QStringLiteral("Διαγραφή κωδικών"),
                            QStringLiteral("Να διαγραφούν οι αποθηκευμένοι κωδικοί Taxisnet από αυτόν τον υπολογιστή;"),
                            UserDialogs::Answer::No)) {
        return;
    }
    try {
        helper::delete_credentials();
    } catch (const std::exception& error) {
        // After a failed delete the fields and the button stay as they were, so the user can try
        // again.
        dialogs_->error(this, QStringLiteral("Αποτυχία διαγραφής"), QString::fromUtf8(error.what()));
        return;
    }
    username_->clear();
    password_->clear();
    delete_credentials_->setEnabled(false);
    set_status(QStringLiteral("Οι αποθηκευμένοι κωδικοί διαγράφηκαν."));
    append_log(QStringLiteral("Διαγράφηκαν οι αποθηκευμένοι κωδικοί Taxisnet."));
}

} // namespace korvel::ui
