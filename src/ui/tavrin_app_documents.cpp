// The main window's side of the practice window: opening it, taking its data back, and the
// school's vehicle list it edits.
#include "core/practice_programs.h"
#include "storage/settings_store.h"
#include "ui/generated_documents.h"
#include "ui/practice_lessons_window.h"
#include "ui/school_register.h"
#include "ui/tavrin_app.h"
#include "ui/tavrin_services.h"
#include "ui/user_dialogs.h"

namespace korvel::ui {

void TavrinApp::open_practice_lessons() {
    all_theory_programs(); // the shown theory table is written back first
    if (practice_window_ != nullptr) {
        practice_window_->show();
        practice_window_->raise();
        practice_window_->activateWindow();
        practice_window_->setFocus(Qt::OtherFocusReason);
        return;
    }
    practice_window_ = new PracticeLessonsWindow(*services_, practice_programs_, practice_lessons_, this);
    practice_window_->show();
    // The other candidates' bookings, for the double-booking check; the check line shows them once
    // the register has been brought up to date.
    register_->set_folder(school_projects_folder());
    register_->refresh();
}

PracticeLessonsWindow* TavrinApp::practice_window() const {
    return practice_window_;
}

void TavrinApp::keep_practice_data(std::vector<PracticeProgram> programs, std::vector<FlatPracticeLesson> lessons) {
    practice_programs_ = std::move(programs);
    practice_lessons_ = std::move(lessons);
}

void TavrinApp::practice_window_closed() {
    practice_window_ = nullptr;
    schedule_generated_document_update();
}

void TavrinApp::close_practice_window_unread() {
    if (practice_window_ != nullptr) {
        PracticeLessonsWindow* window = practice_window_;
        practice_window_ = nullptr;
        window->hide();
        window->deleteLater();
    }
}

bool TavrinApp::save_vehicles(const Json& vehicles) {
    Settings updated = settings_;
    updated.vehicles = vehicles;
    try {
        save_settings(updated);
    } catch (const std::exception& error) {
        // The list stays in the dialog, which stays open, so nothing typed is lost.
        dialogs_->error(
            practice_window_ != nullptr ? static_cast<QWidget*>(practice_window_) : this, QStringLiteral("Οχήματα"),
            QStringLiteral("Δεν ήταν δυνατό να αποθηκευτούν οι ρυθμίσεις: ") + QString::fromUtf8(error.what()));
        return false;
    }
    settings_ = updated;
    if (practice_window_ != nullptr) {
        practice_window_->refresh_vehicles();
    }
    set_status(QStringLiteral("Η λίστα οχημάτων αποθηκεύτηκε τοπικά."));
    return true;
}

} // namespace korvel::ui
