// The project as a whole: assembling it, the project file, a DEE read into a new project, and
// "Νέο".
#include "core/practice_programs.h"
#include "core/product_config.h"
#include "core/project_assembly.h"
#include "core/project_file.h"
#include "dee/dee_reader.h"
#include "storage/storage_error.h"
#include "storage/stored_files.h"
#include "ui/candidate_panel.h"
#include "ui/generated_documents.h"
#include "ui/lesson_table.h"
#include "ui/practice_lessons_window.h"
#include "ui/program_panel.h"
#include "ui/project_autosave.h"
#include "ui/project_file_guard.h"
#include "ui/school_register.h"
#include "ui/tavrin_app.h"
#include "ui/user_dialogs.h"

#include <QFileInfo>
#include <QLabel>

namespace korvel::ui {
namespace {

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

const QList<FileType> PROJECT_FILE_TYPES = {
    {QStringLiteral("Έργο ΔΕΕ"), QStringLiteral("*.dee.json")},
    {QStringLiteral("JSON"), QStringLiteral("*.json")},
};

// The candidate keys that opening a DEE or a project fills; the protocol fields come from the
// programs instead.
const std::vector<std::string>& filled_candidate_keys() {
    // Built on the first call and shared afterwards, so the returned reference stays valid.
    // source_pdf is added by hand, just as candidate_from_fields() reads it apart from
    // field_keys().
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> result;
        for (const std::string& key : CandidatePanel::field_keys()) {
            if (key != "protocol_number" && key != "requested_category") {
                result.push_back(key);
            }
        }
        result.emplace_back("source_pdf");
        return result;
    }();
    return keys;
}

} // namespace

// Stores what is on screen into the program at current_index_. The entry is replaced as a whole,
// from three candidate fields, the program panel and the lesson table. With no program shown (-1)
// nothing is stored.
void TavrinApp::write_back_current_program() {
    if (current_index_ < 0 || current_index_ >= program_count()) {
        return;
    }
    // Runs before lessons() is read, so the stored rows include the recalculated kinds.
    lesson_table_->recalculate_kinds_by_date();
    programs_[current_index_] = TheoryProgram::make(
        candidate_->value("protocol_number").toStdString(), candidate_->value("requested_category").toStdString(),
        candidate_->value("protocol_raw").toStdString(), program_panel_->category().toStdString(),
        program_panel_->default_instructor().toStdString(), program_panel_->same_instructor(),
        lesson_table_->lessons());
    // The indicator is worked out from programs_, so it is refreshed after the new entry is in
    // place.
    update_multi_category_indicator();
}

// More than a getter: the edits on screen are stored first, so saving, the suggested file name and
// the protocol summary all see them. The caller gets a list of its own and may change it without
// touching programs_.
std::vector<TheoryProgram> TavrinApp::all_theory_programs() {
    write_back_current_program();
    std::vector<TheoryProgram> copies;
    copies.reserve(programs_.size());
    for (const TheoryProgram& p : programs_) {
        copies.push_back(TheoryProgram::make(p.protocol_number, p.requested_category, p.protocol_raw,
                                             p.training_category, p.default_instructor, p.same_instructor, p.lessons));
    }
    return copies;
}

QString TavrinApp::protocol_summary() {
    return q(korvel::protocol_summary(all_theory_programs()));
}

Student TavrinApp::candidate_from_fields() const {
    Json fields = Json::object();
    for (const std::string& key : CandidatePanel::field_keys()) {
        fields[key] = candidate_->value(key).toStdString();
    }
    // load_theory_program() refills this field for each program, so the student carries the raw
    // protocol text of the program shown at the time.
    fields["protocol_raw"] = candidate_->value("protocol_raw").toStdString();
    fields["source_pdf"] = candidate_->value("source_pdf").toStdString();
    return Student::from_json(fields); // trims every value
}

// Besides returning the project, this updates members: programs_ through all_theory_programs(),
// and the practice data when an open practice window is included. With include_practice_window
// false, the practice data last held in the members is used, even if the window is open.
Project TavrinApp::collect_project(bool include_practice_window) {
    if (include_practice_window && practice_window_ != nullptr) {
        // While the practice window is open its programs are the practice data.
        practice_programs_ = practice_window_->collect_programs();
        // The flat lesson list is derived from the programs, so the two are renewed together;
        // otherwise the project would hold lessons that do not match its programs.
        practice_lessons_ = flatten_practice_lessons(practice_programs_, true);
    }
    WindowState state;
    state.theory_programs = all_theory_programs();
    state.candidate = candidate_from_fields();
    state.practice_programs = practice_programs_;
    state.practice_lessons = practice_lessons_;
    state.settings = settings_;
    state.generated_documents = documents_->registry().to_json();
    return assemble_project(state);
}

QString TavrinApp::suggested_filename(const QString& extension) {
    return q(korvel::suggested_filename(candidate_->value("last_name").toStdString(), all_theory_programs(),
                                        extension.toStdString()));
}

// A project with a path is checked by the guard and written there; one without a path, or sent to
// "save as" by the guard, goes through the file dialog and a claim on the chosen name. A cancelled
// or failed save leaves project_path_ and the autosave untouched.
void TavrinApp::save_project_action() {
    const QString title = QStringLiteral("Αποθήκευση");
    const std::vector<TheoryProgram> programs = all_theory_programs();
    const bool any_category = std::any_of(programs.begin(), programs.end(),
                                          [](const TheoryProgram& p) { return !p.training_category.empty(); });
    // One program with a category is enough; the others may still be without.
    if (!any_category) {
        dialogs_->warning(this, title, QStringLiteral("Επιλέξτε πρώτα είδος εκπαίδευσης."));
        return;
    }
    // A working copy: project_path_ changes after the write has succeeded, so giving up in the
    // dialog keeps the project tied to its old file.
    QString path = project_path_;
    if (!path.isEmpty()) {
        // Another office computer may have written the file since it was opened here.
        switch (file_guard_->check_before_saving(this, path, title)) {
        case ProjectFileGuard::SaveDecision::WRITE:
            break;
        case ProjectFileGuard::SaveDecision::SAVE_AS:
            // An empty path leads into the same branch below as a project that was never saved.
            path.clear();
            break;
        case ProjectFileGuard::SaveDecision::CANCEL:
            set_status(QStringLiteral("Η αποθήκευση ακυρώθηκε."));
            return;
        }
    }
    // Stays empty when the project is written over its own file; it is filled when a name was
    // picked in the dialog.
    std::optional<ProjectFileClaim> claim;
    if (path.isEmpty()) {
        path = dialogs_->save_file(this, QStringLiteral("Αποθήκευση έργου"), QStringLiteral(".dee.json"),
                                   PROJECT_FILE_TYPES, suggested_filename(QStringLiteral("dee.json")));
        if (path.isEmpty()) {
            return;
        }
        claim = file_guard_->claim_for_saving(this, path, title);
        if (!claim) {
            set_status(QStringLiteral("Η αποθήκευση ακυρώθηκε."));
            return;
        }
    }
    QByteArray written;
    try {
        // Collecting happens inside the try as well, so an error while assembling the project is
        // reported like a failed write.
        written = save_project(path, collect_project());
    } catch (const std::exception& error) {
        dialogs_->error(this, title, QString::fromUtf8(error.what()));
        return; // a lock taken for a new name goes with the claim
    }
    file_guard_->saved(path, written, std::move(claim));
    // Set before the title is renewed, since update_window_title() takes the file name from it
    // when the project is read-only.
    project_path_ = path;
    update_window_title();
    // Reached after a successful write, so the autosave is kept for as long as the work is in no
    // project file.
    autosave_->discard();
    remember_project_folder(path);
    register_->file_saved(path);
    set_status(QStringLiteral("Το έργο αποθηκεύτηκε: ") + path);
}

// Saves without opening a dialog here and returns the reason if it could not. An empty result
// means either that the file was written or that the project has no file yet; a caller that must
// tell these apart has to look at the path itself.
QString TavrinApp::save_project_unasked() {
    if (project_path_.isEmpty()) {
        return {};
    }
    if (const QString obstacle = file_guard_->unasked_save_obstacle(project_path_); !obstacle.isEmpty()) {
        return obstacle;
    }
    try {
        // save_project() is evaluated first, as an argument: if it throws, the guard is not told
        // of a save that did not happen.
        file_guard_->saved(project_path_, save_project(project_path_, collect_project()));
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
    project_file_written();
    return {};
}

bool TavrinApp::project_read_only() const {
    return file_guard_->read_only();
}

// Reads the guard's state and project_path_, so it has to be called after both have been changed,
// as the open, save and clear paths do.
void TavrinApp::update_window_title() {
    QString title = QString::fromUtf8(product_config::PRODUCT_NAME) + QStringLiteral(" — ") +
                    QString::fromUtf8(product_config::APP_VERSION);
    if (file_guard_->read_only()) {
        title += QStringLiteral(" — μόνο για ανάγνωση: ") + QFileInfo(project_path_).fileName();
    }
    setWindowTitle(title);
}

void TavrinApp::load_project_action() {
    const QString path = dialogs_->open_file(this, QStringLiteral("Άνοιγμα έργου"), PROJECT_FILE_TYPES);
    if (!path.isEmpty()) {
        open_project_at(path);
    }
}

void TavrinApp::open_project_file(const QString& path) {
    open_project_at(path);
}

// Claims the file, reads it, installs it, and hands the claim to the guard last. Until
// install_project() has succeeded the claim is a local, so a file that cannot be read or is
// refused leaves the open project and the guard's hold on it in place.
bool TavrinApp::open_project_at(const QString& path) {
    const QString title = QStringLiteral("Άνοιγμα έργου");
    std::optional<ProjectFileClaim> claim = file_guard_->claim_for_opening(this, path, title);
    if (!claim) {
        set_status(QStringLiteral("Το άνοιγμα του έργου ακυρώθηκε."));
        return false;
    }
    Json file;
    try {
        file = read_project_file(path);
    } catch (const std::exception& error) {
        dialogs_->error(this, title,
                        QStringLiteral("Δεν ήταν δυνατό να ανοίξει το έργο: ") + QString::fromUtf8(error.what()));
        return false;
    }
    if (!install_project(file, path, title)) {
        return false;
    }
    // Copied out now, because the claim is moved into the guard on adoption and must not be read
    // afterwards.
    const bool read_only = claim->read_only;
    const QString lock_problem = claim->lock_problem;
    file_guard_->adopt(std::move(*claim));
    // Follows the adoption, since the read-only mark in the title comes from the guard.
    update_window_title();
    autosave_->discard();
    QString status = read_only ? QStringLiteral("Άνοιξε μόνο για ανάγνωση το έργο με %1 πρόγραμμα/προγράμματα: %2")
                               : QStringLiteral("Άνοιξε το έργο με %1 πρόγραμμα/προγράμματα: %2");
    // The path goes in last, so a "%1" inside a file name is not taken for a placeholder.
    status = status.arg(program_count()).arg(path);
    if (!lock_problem.isEmpty()) {
        status += QStringLiteral(" — ") + lock_problem;
    }
    set_status(status);
    return true;
}

// Shared by opening a file and by recovery. False means that a box has told the user why and the
// window is unchanged. Claim, title and autosave are left to the caller, because the two callers
// treat them differently. The path may be empty, for recovered work that never had a file.
bool TavrinApp::install_project(const Json& file, const QString& path, const QString& title) {
    Project project;
    std::vector<TheoryProgram> programs;
    try {
        project = Project::from_json(file);
        programs = opened_theory_programs(file);
    } catch (const std::exception& error) {
        dialogs_->error(this, title,
                        QStringLiteral("Δεν ήταν δυνατό να ανοίξει το έργο: ") + QString::fromUtf8(error.what()));
        return false;
    }
    // Every category is checked before anything in the window changes.
    const std::vector<std::string> unknown = unknown_training_categories(file, catalogue_);
    if (!unknown.empty()) {
        QStringList names;
        for (const std::string& name : unknown) {
            names << q(name);
        }
        dialogs_->error(this, title,
                        QStringLiteral("Το έργο περιέχει άγνωστο είδος εκπαίδευσης: ") +
                            names.join(QStringLiteral(", ")));
        return false;
    }

    const Json student = project.student.to_json();
    // The protocol fields are not among these keys; set_theory_programs() below fills them from
    // the first program.
    for (const std::string& key : filled_candidate_keys()) {
        candidate_->set_value(key, q(json_text(student, key)));
    }
    documents_->load_records(project);
    set_theory_programs(std::move(programs), 0);
    update_source_pdf_button();
    // Closed before the practice data is replaced: collect_project() prefers the programs of an
    // open window, so the old ones would otherwise displace those just loaded.
    close_practice_window_unread();
    practice_programs_ = project.practice_programs;
    practice_lessons_ = project.practice_lessons;
    project_path_ = path;
    update_generated_document_buttons();
    update_multi_category_indicator();
    return true;
}

// Offers work left in the autosave. Unreadable work is reported and discarded, "no" discards it,
// and "yes" installs it as a project that still counts as unsaved.
void TavrinApp::offer_recovery() {
    if (!autosave_->has_leftover()) {
        return;
    }
    const QString title = QStringLiteral("Επαναφορά εργασίας");
    AutosavedWork work;
    Student student;
    try {
        work = ProjectAutosave::read(autosave_->file_path());
        // Needed for the name in the question, but it also finds unusable project data before the
        // user is asked; install_project() parses the file again.
        student = Project::from_json(work.project_file).student;
    } catch (const std::exception& error) {
        dialogs_->error(this, title,
                        QStringLiteral("Βρέθηκε μη αποθηκευμένη εργασία από προηγούμενη χρήση της εφαρμογής, αλλά δεν "
                                       "ήταν δυνατό να διαβαστεί: ") +
                            QString::fromUtf8(error.what()));
        autosave_->discard();
        return;
    }
    // Trimming removes the joining blank when one name is missing; with both missing the text is
    // empty and the question names no candidate.
    const QString candidate = QString(q(student.last_name) + QLatin1Char(' ') + q(student.first_name)).trimmed();
    QString text = work.left_by_close
                       ? QStringLiteral("Βρέθηκε εργασία που δεν είχε αποθηκευτεί σε αρχείο έργου όταν έκλεισε η "
                                        "εφαρμογή")
                       : QStringLiteral("Βρέθηκε μη αποθηκευμένη εργασία από την προηγούμενη χρήση της εφαρμογής, "
                                        "που δεν τερματίστηκε κανονικά");
    if (!candidate.isEmpty()) {
        text += QStringLiteral(" (υποψήφιος: %1)").arg(candidate);
    }
    if (work.saved_at.isValid()) {
        const QString at = work.saved_at.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
        text += work.left_by_close ? QStringLiteral(", κρατημένη αυτόματα στο κλείσιμο στις %1").arg(at)
                                   : QStringLiteral(", με τελευταία αυτόματη αποθήκευση στις %1").arg(at);
    }
    text += QStringLiteral(". Να επαναφερθεί;\n\nΜε «Όχι» η εργασία αυτή διαγράφεται οριστικά.");
    // "Ναι" loses nothing here, so it is the default.
    recovery_question_open_ = true;
    const bool restore = dialogs_->question(this, title, text, UserDialogs::Answer::Yes);
    recovery_question_open_ = false;
    if (!restore) {
        autosave_->discard();
        set_status(QStringLiteral("Η μη αποθηκευμένη εργασία διαγράφηκε."));
        return;
    }
    if (!install_project(work.project_file, work.project_path, title)) {
        return; // the box said why; the file goes like any autosave, with a save or a normal close
    }
    // Work that had a file gets a claim on it again, although its content came from the autosave.
    // Without a path there is nothing to claim, and the first save asks for a name.
    if (!work.project_path.isEmpty()) {
        file_guard_->adopt(file_guard_->claim_quietly(work.project_path));
        update_window_title();
    }
    // Still unsaved: the autosave stays until the user saves.
    autosave_->note_edit();
    set_status(QStringLiteral("Επαναφέρθηκε η μη αποθηκευμένη εργασία. Αποθηκεύστε το έργο για να τη διατηρήσετε."));
}

// Reads the PDF before changing anything, so a file that cannot be read leaves the current project
// as it was. After that the candidate, programs, documents and practice data are all replaced, and
// the result is a project without a file.
void TavrinApp::open_pdf() {
    const QString path = dialogs_->open_file(this, QStringLiteral("Επιλογή πιστοποιημένου PDF ΔΕΕ"),
                                             {{QStringLiteral("PDF"), QStringLiteral("*.pdf")}});
    if (path.isEmpty()) {
        return;
    }
    set_status(QStringLiteral("Διαβάζεται το PDF..."));
    // Reading blocks the event loop, so without an immediate repaint the message above would not
    // appear until the reading was over.
    repaint();

    DeeData dee;
    try {
        dee = read_dee_pdf(path.toStdString());
    } catch (const std::exception& error) {
        // DeeReadError carries the reader's Greek message; anything else is shown the same way
        // so that a bad file never takes the window down.
        dialogs_->error(this, QStringLiteral("Αδυναμία ανάγνωσης"), QString::fromUtf8(error.what()));
        set_status(QStringLiteral("Αποτυχία ανάγνωσης PDF."));
        return;
    }

    documents_->clear();
    QString source_pdf;
    try {
        source_pdf = store_source_pdf(path, dee.document_code, dee.last_name + "_" + dee.first_name);
    } catch (const std::exception& error) {
        // A failed copy does not stop the import: the project then refers to the PDF where the
        // user picked it, so moving that file breaks the reference.
        source_pdf = QFileInfo(path).absoluteFilePath();
        dialogs_->warning(this, QStringLiteral("Αποθήκευση αρχικού ΔΕΕ"),
                          QStringLiteral("Το PDF διαβάστηκε, αλλά δεν ήταν δυνατό να αποθηκευτεί αντίγραφο στον "
                                         "φάκελο της εφαρμογής:\n") +
                              QString::fromUtf8(error.what()));
    }

    Json record = dee.to_dict();
    // Added to the record because source_pdf is one of the keys copied into the fields next.
    record["source_pdf"] = source_pdf.toStdString();
    for (const std::string& key : filled_candidate_keys()) {
        candidate_->set_value(key, q(json_text(record, key)));
    }

    std::vector<TheoryProgram> programs;
    // Each protocol entry becomes a program of its own, in the order of the DEE: two entries give
    // programs 1 and 2 in the selector. Lessons are not passed, so the rows are generated when a
    // program is shown.
    for (const DeeProtocolEntry& entry : dee.protocol_entries) {
        programs.push_back(TheoryProgram::make(entry.protocol_number, entry.requested_category, entry.protocol_raw,
                                               entry.inferred_training_type));
    }
    // Without separate entries, one program is made from the protocol fields of the DEE itself.
    if (programs.empty()) {
        programs.push_back(TheoryProgram::make(dee.protocol_number, dee.requested_category, dee.protocol_raw,
                                               dee.inferred_training_type));
    }
    set_theory_programs(std::move(programs), 0);
    update_source_pdf_button();
    update_multi_category_indicator();

    // The new project must not keep the old path, or the next save would go to the previous
    // candidate's file. The title follows once path and guard are both cleared.
    project_path_.clear();
    file_guard_->close_project();
    update_window_title();
    documents_->clear();
    close_practice_window_unread();
    practice_programs_.clear();
    practice_lessons_.clear();
    update_generated_document_buttons();

    const int n = program_count();
    const QString count =
        n > 1 ? QStringLiteral("%1 προγράμματα/πρωτόκολλα").arg(n) : QStringLiteral("1 πρόγραμμα/πρωτόκολλο");
    // The four texts are filled in by a single arg() call, so a percent sign in a name is not
    // replaced by a later text.
    set_status(QStringLiteral("Διαβάστηκε: %1 %2 - %3: %4. Η εγκυρότητα δεν ελέγχεται online από την εφαρμογή.")
                   .arg(q(dee.last_name), q(dee.first_name), count, protocol_summary()));
}

void TavrinApp::clear_all() {
    // The question defaults to "no", because agreeing throws away the work on screen.
    if (!dialogs_->question(this, QStringLiteral("Νέο"),
                            QStringLiteral("Να καθαριστούν όλα τα στοιχεία και οι γραμμές;"),
                            UserDialogs::Answer::No)) {
        return;
    }
    candidate_->clear_all();
    program_panel_->set_category({});
    program_panel_->set_default_instructor({});
    project_path_.clear();
    file_guard_->close_project();
    update_window_title();
    documents_->clear();
    // As in install_project(), the window goes before the data, so its programs cannot come back
    // through collect_project().
    close_practice_window_unread();
    practice_programs_.clear();
    practice_lessons_.clear();
    // An empty list turns into one blank program, so the window still has a program to edit.
    // Loading it also resets the same-instructor option and the protocol fields.
    set_theory_programs({});
    update_source_pdf_button();
    update_generated_document_buttons();
    update_multi_category_indicator();
    // The user has agreed to drop the work, so offer_recovery() should find nothing of it at a
    // later start.
    autosave_->discard();
    set_status(QStringLiteral("Νέο κενό έργο."));
}

} // namespace korvel::ui
