// View states (help panel, focus mode, the pane divider), the DEE button, the user guide, and the
// school and instructor dialogs with the first-run prompt.
#include "storage/settings_store.h"
#include "ui/candidate_panel.h"
#include "ui/instructor_dialog.h"
#include "ui/lesson_table.h"
#include "ui/main_toolbar.h"
#include "ui/practice_lessons_window.h"
#include "ui/program_panel.h"
#include "ui/school_register.h"
#include "ui/school_settings_dialog.h"
#include "ui/scrollable_frame.h"
#include "ui/tavrin_app.h"
#include "ui/user_dialogs.h"
#include "ui/user_guide.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace korvel::ui {
namespace {

// Each text names what the next press does, not the state the window is in.
const QString FOCUS_ENTER_TEXT = QStringLiteral("Μεγέθυνση πίνακα ⛶");
const QString FOCUS_LEAVE_TEXT = QStringLiteral("Κανονική προβολή ↩");

// The lesson table never gets less than this height while the window can give it, and gets
// room for this many rows when the candidate particulars can scroll instead.
constexpr int MIN_TABLE_HEIGHT = 230;
constexpr int TABLE_ROWS_IN_SIGHT = 14;

// A stored path with a leading "~" taken as the user's home folder.
QString expanded_path(const QString& stored) {
    // Only a "~" alone or before a slash of either kind counts: "~/a.pdf" becomes the home folder
    // plus "/a.pdf", since mid(1) keeps the slash, while "~name/a.pdf" stays as it is. Blank text
    // gives an empty path, which the callers test for.
    QString path = stored.trimmed();
    if (path == QStringLiteral("~") || path.startsWith(QStringLiteral("~/")) ||
        path.startsWith(QStringLiteral("~\\"))) {
        path = QDir::homePath() + path.mid(1);
    }
    return path;
}

} // namespace

// Shares the height between the top pane and the lesson table. It measures widgets that are
// already laid out, so the toggles below call it through a timer and not directly. While the top
// pane is hidden there is nothing to share.
void TavrinApp::place_divider() {
    if (focus_mode_ || top_pane_->isHidden()) {
        return;
    }
    // The handle's own width is taken off first, so that the two sizes set below add up to the
    // space the panes really have.
    const int area = splitter_->height() - splitter_->handleWidth();
    const int wanted = top_pane_->widget()->sizeHint().height() + 4;
    // The lesson table keeps room for its first rows, up to TABLE_ROWS_IN_SIGHT, when the
    // window is tall enough. The candidate particulars give way first: the top pane scrolls to
    // its end and keeps the program's choices in sight.
    QWidget* bottom = splitter_->widget(1);
    // What the bottom pane spends on anything but rows: its whole height less the visible part of
    // the table.
    const int table_chrome = std::max(0, bottom->height() - lesson_table_->scroll_area()->viewport()->height());
    const int rows = std::min(lesson_table_->row_count(), TABLE_ROWS_IN_SIGHT);
    const int table_room = std::max(MIN_TABLE_HEIGHT, table_chrome + lesson_table_->height_for_rows(rows));
    const int essential = program_panel_->sizeHint().height() + 16;
    // With area 800, wanted 500, essential 200 and table_room 420, top is 380 and the table gets
    // its 420. With area 400 the essential 200 wins here, and the next line cuts it to 170 so that
    // the table keeps 230. With area 200 that limit is negative, and top ends at 0.
    int top = std::min(wanted, std::max(essential, area - table_room));
    top = std::max(0, std::min(top, area - MIN_TABLE_HEIGHT));
    splitter_->setSizes({top, std::max(0, area - top)});
    // The pane is now shorter than its content. The scroll waits for the next turn of the event
    // loop, because the bar's maximum is right only after the new sizes are laid out.
    if (top < wanted) {
        QTimer::singleShot(
            0, this, [this] { top_pane_->verticalScrollBar()->setValue(top_pane_->verticalScrollBar()->maximum()); });
    }
}

// Changes only what is on the screen. The user's choice lives in help_shown_, which lets focus
// mode hide the panel without forgetting it.
void TavrinApp::set_help_visible(bool visible) {
    help_panel_->setVisible(visible);
}

void TavrinApp::toggle_theory_help() {
    help_shown_ = !help_shown_;
    set_help_visible(help_shown_);
    toolbar_->help_toggle->setText(help_shown_ ? QStringLiteral("Απόκρυψη οδηγιών θεωρητικών ▲")
                                               : QStringLiteral("Οδηγίες θεωρητικών ▼"));
    // The guide takes its height from the panes: the divider moves so the table keeps its room.
    QTimer::singleShot(0, this, &TavrinApp::place_divider);
}

// Two buttons switch the same mode, so both get their text here and cannot disagree.
void TavrinApp::set_focus_texts(const QString& text) {
    toolbar_->focus_toggle->setText(text);
    pane_focus_toggle_->setText(text);
}

// Switches both ways: in focus mode it hands over to exit_theory_focus(), otherwise it writes back
// the current program and then hides everything above the table.
void TavrinApp::toggle_theory_focus() {
    if (focus_mode_) {
        exit_theory_focus();
        return;
    }
    write_back_current_program();
    // Remembered before the panel is hidden, for exit_theory_focus() to decide whether to bring it
    // back.
    help_shown_at_focus_ = help_shown_;
    set_help_visible(false);
    top_pane_->hide();
    focus_mode_ = true;
    // Enabled on entering and disabled on leaving, so Esc is not taken from the window in the
    // normal view.
    escape_->setEnabled(true);
    set_focus_texts(FOCUS_LEAVE_TEXT);
    set_status(QStringLiteral("Μεγεθυμένη προβολή θεωρητικών μαθημάτων — πατήστε Esc για επιστροφή."));
    QTimer::singleShot(0, this, [this] { lesson_table_->scroll_area()->setFocus(Qt::OtherFocusReason); });
}

// Does nothing outside focus mode, so a second call cannot show the pane or change the status text
// again.
void TavrinApp::exit_theory_focus() {
    if (!focus_mode_) {
        return;
    }
    top_pane_->show();
    splitter_->setStretchFactor(0, 4);
    // Both must hold: the help was open on entering and was not switched off since. If it was open
    // and the user closed it during focus mode, help_shown_ is false and it stays closed. Help
    // opened during focus mode is already visible.
    if (help_shown_at_focus_ && help_shown_) {
        set_help_visible(true);
    }
    // Must be false before the timer below fires, since place_divider() returns at once in focus
    // mode. The 80 ms give the pane shown again time to be laid out before it is measured.
    focus_mode_ = false;
    escape_->setEnabled(false);
    set_focus_texts(FOCUS_ENTER_TEXT);
    set_status(QStringLiteral("Επαναφέρθηκε η κανονική προβολή."));
    QTimer::singleShot(80, this, &TavrinApp::place_divider);
}

// The button works only for a path that names an existing file; a folder does not count. The state
// is a snapshot, to be set again whenever the stored path or the file changes.
void TavrinApp::update_source_pdf_button() {
    const QString path = expanded_path(candidate_->value("source_pdf"));
    candidate_->source_pdf_button()->setEnabled(!path.isEmpty() && QFileInfo(path).isFile());
}

void TavrinApp::open_saved_source_pdf() {
    const QString title = QStringLiteral("Προβολή ΔΕΕ");
    const QString path = expanded_path(candidate_->value("source_pdf"));
    if (path.isEmpty()) {
        dialogs_->information(this, title, QStringLiteral("Δεν υπάρχει αποθηκευμένο αρχικό PDF για αυτή την καρτέλα."));
        return;
    }
    if (!QFileInfo(path).isFile()) {
        dialogs_->warning(this, title,
                          QStringLiteral("Το αποθηκευμένο PDF δεν βρέθηκε στον υπολογιστή. Ανοίξτε ξανά το αρχικό "
                                         "ψηφιακό ΔΕΕ για να αποθηκευτεί νέο αντίγραφο."));
        // The file has gone since the button was last set, so the button is brought into line with
        // the disk.
        update_source_pdf_button();
        return;
    }
    // openUrl() reports only whether the request was taken, so a viewer that fails later goes
    // unnoticed here. The path is made absolute because the URL must not depend on the working
    // folder.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()))) {
        dialogs_->error(this, title,
                        QStringLiteral("Δεν ήταν δυνατό να ανοίξει το PDF: ") +
                            QStringLiteral("δεν βρέθηκε εφαρμογή για το αρχείο."));
    }
}

void TavrinApp::show_user_guide() {
    if (open_user_guide(this, *dialogs_)) {
        set_status(QStringLiteral("Ο οδηγός χρήσης άνοιξε στο πρόγραμμα περιήγησης."));
    }
}

// While the recovery question is open it puts itself off by 250 ms, again and again, until the
// flag is down.
void TavrinApp::first_run_school_prompt() {
    if (recovery_question_open_) {
        QTimer::singleShot(250, this, &TavrinApp::first_run_school_prompt); // one box at a time
        return;
    }
    dialogs_->information(this, QStringLiteral("Αρχική ρύθμιση"),
                          QStringLiteral("Συμπληρώστε τα στοιχεία της σχολής που θα εμφανίζονται στα PDF και Excel."));
    edit_school_settings();
}

void TavrinApp::edit_school_settings() {
    if (auto* open = findChild<SchoolSettingsDialog*>()) {
        open->raise();
        return;
    }
    // The dialog gets the folder as stored, which may be empty, and also the folder in effect,
    // which school_projects_folder() works out from the fallbacks.
    auto* dialog = new SchoolSettingsDialog(
        this, settings_, *dialogs_, {}, QString::fromStdString(json_text(settings_.extra, "school_projects_folder")),
        school_projects_folder());
    // Set after construction because the action needs the dialog itself: it reads the projects
    // folder at the moment of saving.
    dialog->set_save_action(
        [this, dialog](const SchoolFields& school) { return save_school_settings(school, dialog->projects_folder()); });
    dialog->show();
}

// Saves a copy first and adopts it only on success. False means that the error was shown and
// nothing changed, in memory included.
bool TavrinApp::save_school_settings(const SchoolFields& school, const QString& projects_folder) {
    Settings updated = settings_;
    updated.school = school;
    updated.extra["school_projects_folder"] = projects_folder.toStdString();
    updated.has_school_owner = true;
    try {
        save_settings(updated);
    } catch (const std::exception& error) {
        dialogs_->error(this, QStringLiteral("Ρυθμίσεις σχολής"),
                        QStringLiteral("Δεν ήταν δυνατό να αποθηκευτούν οι ρυθμίσεις: ") +
                            QString::fromUtf8(error.what()));
        return false;
    }
    settings_ = updated;
    // A register without a folder has not been used yet and gets one when it is opened or a full
    // check runs. The folder is worked out anew, so clearing the setting moves the register to the
    // fallback folder.
    if (!register_->folder().isEmpty()) {
        register_->set_folder(school_projects_folder());
    }
    schedule_generated_document_update();
    set_status(QStringLiteral("Οι ρυθμίσεις της σχολής αποθηκεύτηκαν τοπικά."));
    return true;
}

void TavrinApp::edit_instructors() {
    if (auto* open = findChild<InstructorDialog*>()) {
        open->raise();
        return;
    }
    auto* dialog = new InstructorDialog(
        this, settings_.instructors, [this](const std::vector<std::string>& names) { return save_instructors(names); });
    dialog->show();
}

// The panels get the new list only after the save, so a failed write leaves them all with the old
// one. The practice window is refreshed only if it exists.
bool TavrinApp::save_instructors(const std::vector<std::string>& instructors) {
    Settings updated = settings_;
    updated.instructors = instructors;
    try {
        save_settings(updated);
    } catch (const std::exception& error) {
        dialogs_->error(this, QStringLiteral("Διδάσκοντες"),
                        QStringLiteral("Δεν ήταν δυνατό να αποθηκευτούν οι ρυθμίσεις: ") +
                            QString::fromUtf8(error.what()));
        return false;
    }
    settings_ = updated;
    program_panel_->set_instructor_list(instructor_list());
    lesson_table_->set_instructor_list(instructor_list());
    if (practice_window_ != nullptr) {
        practice_window_->refresh_instructors();
    }
    set_status(QStringLiteral("Η λίστα διδασκόντων αποθηκεύτηκε τοπικά."));
    return true;
}

} // namespace korvel::ui
