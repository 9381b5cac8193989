// The practice window's exports (declarations and workbook) and its vehicle list.
#include "core/practice_rules.h"
#include "exporter/document_registry.h"
#include "exporter/practice_declarations.h"
#include "ui/declaration_writers.h"
#include "ui/practice_lessons_window.h"
#include "ui/practice_window_host.h"
#include "ui/user_dialogs.h"
#include "ui/vehicle_dialog.h"

#include <QComboBox>
#include <QDir>

#include <exception>

namespace korvel::ui {

namespace {

// Passes the length along because a string_view need not end in a null character.
QString qt(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

const QString DECLARATIONS_TITLE = QStringLiteral("Δημιουργία δηλώσεων");

} // namespace

// Returns true when the export must stop. validate(true) gathers the rows on screen first, so the
// check sees what the user has typed and not the last stored state. Unlike a double booking, a
// broken rule cannot be waved through.
bool PracticeLessonsWindow::refuse_broken_rules() {
    const std::vector<std::string> messages = validate(true);
    if (messages.empty()) {
        return false;
    }
    QStringList lines;
    // Caps the box at 20 lines to keep it on the screen: 35 messages show the first 20, and the
    // rest appear as these are corrected.
    for (std::size_t i = 0; i < messages.size() && i < 20; ++i) {
        lines << QStringLiteral("• ") + qt(messages[i]);
    }
    host_.dialogs().error(this, QStringLiteral("Έλεγχος πρακτικών"), lines.join(QLatin1Char('\n')));
    return true;
}

// Returns true when the user decides to stop. Without conflicts no question is asked.
bool PracticeLessonsWindow::stopped_by_double_bookings() {
    const std::vector<std::string> conflicts = host_.booking_conflicts(collect_programs(), true);
    if (conflicts.empty()) {
        return false;
    }
    QStringList lines;
    for (std::size_t i = 0; i < conflicts.size() && i < 20; ++i) {
        lines << QStringLiteral("• ") + qt(conflicts[i]);
    }
    // Going on is the user's call (a lesson may have been moved on paper already), so the
    // question defaults to stopping.
    return !host_.dialogs().question(this, QStringLiteral("Διπλή κράτηση"),
                                     QStringLiteral("Εκπαιδευτής ή όχημα αυτών των μαθημάτων είναι ήδη σε μάθημα "
                                                    "άλλου υποψηφίου την ίδια ώρα:\n") +
                                         lines.join(QLatin1Char('\n')) +
                                         QStringLiteral("\n\nΝα δημιουργηθούν οι δηλώσεις πρακτικών παρ' όλα αυτά;"),
                                     UserDialogs::Answer::No);
}

// Writes one PDF for each declaration. The checks run in this order because of the short circuit:
// the double-booking question comes up once the rules hold. Until the writing loop starts, each
// cancelled dialog leaves without having created a file.
void PracticeLessonsWindow::export_pdf() {
    if (refuse_broken_rules() || stopped_by_double_bookings()) {
        return;
    }
    const Project project = project_for_exports();
    const PracticeDeclarations declarations = practice_declarations(project);
    // A reference into the local declarations, which therefore has to live until the end of the
    // function.
    const std::vector<DocumentDescriptor>& descriptors = declarations.declared;
    // Two different causes share this exit: with nothing left out there was no practice program at
    // all, otherwise programs exist but none of them can be declared.
    if (descriptors.empty()) {
        host_.dialogs().error(this, DECLARATIONS_TITLE,
                              declarations.left_out.empty() ? QStringLiteral("Δεν βρέθηκε πρακτικό πρόγραμμα.")
                                                            : qt(no_practice_declaration_message()));
        return;
    }
    // Said before any file is asked for, so the user knows what the folder will hold.
    const QString left_out = qt(left_out_practice_message(declarations.left_out));
    if (!left_out.isEmpty()) {
        host_.dialogs().information(this, QStringLiteral("Δηλώσεις πρακτικών"), left_out);
    }
    const int n = static_cast<int>(descriptors.size());
    // paths runs parallel to descriptors, so paths[i] is the file for descriptors[i]; both
    // branches below must keep that order. stored collects what the host returns when it records
    // each file, and the handoff uses that value, not the path chosen.
    std::vector<QString> paths;
    std::vector<QString> stored;
    // A single declaration lets the user name the file, with a suggestion. Several ask for a
    // folder alone, and each name comes from declaration_filename().
    if (n == 1) {
        const QString path =
            host_.dialogs().save_file(this, QStringLiteral("Αποθήκευση δήλωσης πρακτικών"), QStringLiteral(".pdf"),
                                      {{QStringLiteral("PDF"), QStringLiteral("*.pdf")}},
                                      qt(declaration_filename(descriptors.front(), PRACTICE_DOCUMENT)));
        if (path.isEmpty()) {
            return;
        }
        paths.push_back(path);
    } else {
        // The number in this text includes the requests left out, while the folder question counts
        // the files: with 2 declared and 1 left out the user reads 3 here and 2 there.
        host_.dialogs().information(this, QStringLiteral("Δύο ξεχωριστές δηλώσεις"),
                                    QStringLiteral("Το ΔΕΕ περιέχει %1 αιτήματα.\n\nΗ εφαρμογή θα δημιουργήσει ένα "
                                                   "ξεχωριστό PDF πρακτικών για κάθε κατηγορία. Επιλέξτε μόνο τον "
                                                   "φάκελο αποθήκευσης.")
                                        .arg(n + static_cast<int>(declarations.left_out.size())));
        const QString folder =
            host_.dialogs().choose_folder(this, QStringLiteral("Επιλέξτε φάκελο για τις %1 δηλώσεις πρακτικών").arg(n));
        if (folder.isEmpty()) {
            return;
        }
        for (const DocumentDescriptor& descriptor : descriptors) {
            paths.push_back(QDir(folder).filePath(qt(declaration_filename(descriptor, PRACTICE_DOCUMENT))));
        }
    }

    for (std::size_t i = 0; i < descriptors.size(); ++i) {
        const DocumentDescriptor& d = descriptors[i];
        // Writing and recording share the try block, so a failure in either one ends the loop and
        // the later declarations are not attempted.
        try {
            declaration_writers().practice_pdf(paths[i], d.project);
            stored.push_back(host_.record_generated_document(paths[i], PRACTICE_DOCUMENT, d.project, d.key,
                                                             d.protocol_number, d.category, this));
        } catch (const std::exception& error) {
            // Declarations written before this one stay written and recorded.
            host_.dialogs().error(this, DECLARATIONS_TITLE,
                                  QStringLiteral("Δεν δημιουργήθηκε η δήλωση «%1»:\n%2")
                                      .arg(qt(d.label), QString::fromUtf8(error.what())));
            // Earlier passes may have recorded documents, so the buttons are brought up to date
            // before leaving; the status line and the handoff below are skipped.
            host_.update_generated_document_buttons();
            return;
        }
    }
    // Reached after every declaration was written, so n is also the number of files created. What
    // was left out is repeated here because its box has been closed by now.
    host_.set_status(QStringLiteral("Δημιουργήθηκαν %1 ξεχωριστές δηλώσεις πρακτικών.").arg(n) +
                     (left_out.isEmpty() ? QString() : QString(QLatin1Char(' ') + left_out)));
    // With one declaration the loop has stored exactly one entry, so front() is valid. With
    // several, the list dialog replaces the single offer.
    if (n == 1) {
        host_.offer_connected_handoff(stored.front(), PRACTICE_DOCUMENT, descriptors.front().project, this, true,
                                      descriptors.front().key);
    } else {
        host_.show_generated_documents_dialog(PRACTICE_DOCUMENT);
    }
}

// Needs the same complete, rule-abiding rows as the PDF export, but does not ask about double
// bookings.
void PracticeLessonsWindow::export_excel() {
    if (refuse_broken_rules()) {
        return;
    }
    const QString title = QStringLiteral("Excel πρακτικών");
    const QString path = host_.dialogs().save_file(this, title, QStringLiteral(".xlsx"),
                                                   {{QStringLiteral("Excel"), QStringLiteral("*.xlsx")}},
                                                   host_.suggested_filename(QStringLiteral("praktika.xlsx")));
    if (path.isEmpty()) {
        return;
    }
    // The project is gathered inside the try as well, so an exception while collecting it ends in
    // the same error box.
    try {
        declaration_writers().practice_xlsx(path, project_for_exports());
    } catch (const std::exception& error) {
        host_.dialogs().error(this, title, QStringLiteral("Αποτυχία εξαγωγής: ") + QString::fromUtf8(error.what()));
        return;
    }
    host_.dialogs().information(
        this, title, QStringLiteral("Το Excel πρακτικών δημιουργήθηκε με ξεχωριστό φύλλο για κάθε πρωτόκολλο."));
}

// The callback tells the dialog whether the list was saved. It holds the window through a
// QPointer, which turns null if the window is destroyed, and then reports false instead of
// touching it.
void PracticeLessonsWindow::open_vehicle_dialog() {
    QPointer<PracticeLessonsWindow> self(this);
    auto* dialog = new VehicleDialog(this, vehicles(), [self](const std::vector<Vehicle>& list) {
        if (!self || !self->host_.save_vehicles(vehicles_to_json(list))) {
            return false;
        }
        // Runs after a successful save because the plates offered are read back from the host's
        // settings.
        self->refresh_vehicles();
        return true;
    });
    // show() returns at once, so the outcome reaches this window through the callback and not
    // through this function.
    dialog->show();
}

} // namespace korvel::ui
