/*
 * Keeps the declaration buttons, the record registry and the user's open and export actions in
 * step with the project. Each action collects the project from the host, derives its descriptors
 * and compares them with the registry, so edits show up without being tracked one by one. An
 * export writes a PDF, records it, and then hands over the stored copy or lists the declarations;
 * opening leads to the same handoff once the state and the practice checks allow it. Recording
 * refreshes the buttons and saves the project, while plain edits reach the buttons through a
 * coalesced timer.
 */
#include "ui/generated_documents.h"

#include "core/project_file.h"
#include "core/theory_rules.h"
#include "exporter/practice_declarations.h"
#include "ui/app_style.h"
#include "ui/clock.h"
#include "ui/declaration_writers.h"
#include "ui/generated_documents_dialog.h"
#include "ui/user_dialogs.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QUrl>

#include <exception>

namespace korvel::ui {

namespace {

QString qt(std::string_view text) {
    // A string_view need not end in a null character, so the length is passed along.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Plain leaves the switch and yields the empty name. With no default label, a compiler can warn
// when a new style is not handled here.
const char* style_name(DocumentButtonStyle style) {
    switch (style) {
    case DocumentButtonStyle::Ready:
        return "Ready";
    case DocumentButtonStyle::Warning:
        return "Warning";
    case DocumentButtonStyle::Plain:
        break;
    }
    return "";
}

// The initial value of open_with_default_app. True means the system accepted the request, not that
// the document is on screen. The path is made absolute first because a file URL built from a
// relative path would not name the file; `error` may be null.
bool open_with_system(const QString& path, QString* error) {
    // On Windows the shell opens the file itself; elsewhere the desktop's handler for its URI,
    // which is the web browser where nothing else claims PDFs.
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()))) {
        return true;
    }
    if (error != nullptr) {
        *error = QStringLiteral("Δεν βρέθηκε εφαρμογή για το αρχείο.");
    }
    return false;
}

// Replaces a leading "~" by the home directory: "~/a.pdf" keeps "/a.pdf" from mid(1) and gets the
// home path before it. Forms such as "~name/a.pdf" are returned unchanged.
QString expanded(const QString& path) {
    if (path == QStringLiteral("~") || path.startsWith(QStringLiteral("~/")) ||
        path.startsWith(QStringLiteral("~\\"))) {
        return QDir::homePath() + path.mid(1);
    }
    return path;
}

} // namespace

// The host is held by reference and must outlive this object. Refreshes start out suppressed, so
// schedule_update does nothing until set_refresh_suppressed(false) is called.
GeneratedDocuments::GeneratedDocuments(DocumentsHost& host, QObject* parent)
    : QObject(parent), open_with_default_app(open_with_system), host_(host) {}

void GeneratedDocuments::load_records(const Project& project) {
    // Neither this nor clear touches the buttons; they show the former registry until the next
    // refresh.
    registry_ = GeneratedDocumentRegistry::from_json(project.generated_documents);
}

void GeneratedDocuments::clear() {
    registry_.clear();
}

// --- Refreshing the buttons -----------------------------------------------------------------------

void GeneratedDocuments::schedule_update() {
    // A request made while suppressed is dropped, not remembered, so whoever lifts the suppression
    // has to ask for a refresh. One made while another is pending is covered by that one, since
    // the project is collected only when the timer fires.
    if (suppressed_ || pending_ || host_.document_button(THEORY_DOCUMENT) == nullptr) {
        return;
    }
    pending_ = true;
    // A zero timer runs once the event queue is empty: one refresh for a burst of edits.
    QTimer::singleShot(0, this, [this] {
        // Cleared before the refresh, so that an edit arriving during it can schedule another, and
        // an exception cannot leave the flag set and block later requests.
        pending_ = false;
        update_buttons();
    });
}

void GeneratedDocuments::update_buttons() {
    QPushButton* theory_button = host_.document_button(THEORY_DOCUMENT);
    QPushButton* practice_button = host_.document_button(PRACTICE_DOCUMENT);
    if (theory_button == nullptr || practice_button == nullptr) {
        return;
    }
    Project project;
    try {
        project = host_.collect_project();
    } catch (const std::exception&) {
        return; // the window is being torn down
    }
    // Counted only once the buttons exist and the project could be collected; calls that returned
    // earlier do not show up in refresh_count.
    ++refresh_count_;
    for (const std::string_view type : {THEORY_DOCUMENT, PRACTICE_DOCUMENT}) {
        // When this list is empty, the view is built from one None state per descriptor of the
        // project: two protocols without anything declarable give two None states. Otherwise the
        // states come from the registry.
        const auto list = declarable_descriptors(project, type);
        const bool check_fails = type == PRACTICE_DOCUMENT && !practice_document_errors(project).empty();
        // Nothing to declare yet: the caption alone, named for the protocols there are.
        const DocumentButtonView view =
            list.empty()
                ? document_button_view(
                      type, std::vector<DocumentState>(document_descriptors(project, type).size(), DocumentState::None),
                      false)
                : document_button_view(type, listed_document_states(registry_, type, list, check_fails),
                                       registry_.has_records(type));
        QPushButton* button = type == THEORY_DOCUMENT ? theory_button : practice_button;
        button->setText(qt(view.text));
        button->setEnabled(view.enabled);
        set_style_name(button, style_name(view.style));
        // Qt matches style sheet rules when a widget is polished, so a changed style name takes
        // effect only after this unpolish and polish.
        button->style()->unpolish(button);
        button->style()->polish(button);
    }
}

// --- Registry operations --------------------------------------------------------------------------

std::vector<DocumentDescriptor> GeneratedDocuments::descriptors(std::string_view document_type,
                                                                const std::optional<Project>& project) {
    return declarable_descriptors(project ? *project : host_.collect_project(), document_type);
}

QString GeneratedDocuments::record(const QString& written_pdf, std::string_view document_type,
                                   const DocumentProject& project, const std::string& key,
                                   const std::string& protocol_number, const std::string& category, QWidget* parent) {
    // The record has to be in the registry before the two steps below, because the refresh reads
    // it and the project save is to carry it. If this call throws, neither runs. A failed save
    // does not throw, so the caller still gets the stored path.
    const RecordedDocument recorded = record_generated_document(registry_, written_pdf, document_type, project, key,
                                                                protocol_number, category, now());
    update_buttons();
    save_project_after_recording(parent);
    return recorded.stored_path;
}

void GeneratedDocuments::save_project_after_recording(QWidget* parent) {
    // The stored copy and the record in memory stay when the project cannot be written; the next
    // save writes the link.
    const QString problem = host_.save_project_unasked();
    if (!problem.isEmpty()) {
        // A null parent falls back to the host's window.
        host_.dialogs().warning(parent != nullptr ? parent : host_.host_window(), QStringLiteral("Αποθήκευση έργου"),
                                QStringLiteral("Το μόνιμο αντίγραφο δημιουργήθηκε, αλλά η νέα σύνδεση δεν "
                                               "αποθηκεύτηκε στο έργο:\n") +
                                    problem);
    }
}

// --- Opening --------------------------------------------------------------------------------------

void GeneratedDocuments::open_generated_document(std::string_view document_type) {
    const Project project = host_.collect_project();
    const auto list = declarable_descriptors(project, document_type);
    // Several declarations need a choice, so the list is shown; a single one opens directly. With
    // none, nothing happens.
    if (list.size() > 1) {
        show_documents_dialog(document_type, project);
    } else if (list.size() == 1) {
        open_descriptor(document_type, list.front(), host_.host_window());
    }
}

void GeneratedDocuments::open_descriptor(std::string_view document_type, const DocumentDescriptor& descriptor,
                                         QWidget* parent) {
    const QString kind = qt(document_kind_word(document_type));
    UserDialogs& dialogs = host_.dialogs();
    // The state is computed afresh here, not taken from the button or the list, which may be older
    // than the latest edit. The stale, missing and altered cases warn, refresh the buttons and
    // stop.
    const DocumentStateResult result =
        generated_document_state(registry_, document_type, descriptor.key, descriptor.project, true, true);
    switch (result.state) {
    case DocumentState::Stale:
        dialogs.warning(parent, QStringLiteral("Χρειάζεται νέα δημιουργία"),
                        QStringLiteral("Η δήλωση %1 δημιουργήθηκε πριν από τις τελευταίες αλλαγές του έργου.\n\n"
                                       "Δημιουργήστε ξανά το PDF %1 πριν από την πιστοποίηση ή τη μεταφόρτωση.")
                            .arg(kind));
        update_buttons();
        return;
    case DocumentState::Missing:
        dialogs.warning(parent, QStringLiteral("Το PDF δεν βρέθηκε"),
                        QStringLiteral("Το αποθηκευμένο PDF %1 δεν βρέθηκε. Δημιουργήστε το ξανά.").arg(kind));
        update_buttons();
        return;
    // The lookup uses the key of the record that the state check judged, not the descriptor's, and
    // gives a pointer through which the registry's own entry can be marked.
    case DocumentState::Altered:
        // The mark stays with the record, and reaches the project file with its next save.
        if (GeneratedDocumentRecord* record =
                registry_.find(document_type, result.record != nullptr ? result.record->document_key : "", true)) {
            record->integrity_error = "altered";
        }
        dialogs.warning(parent, QStringLiteral("Το PDF έχει αλλάξει"),
                        QStringLiteral("Το αποθηκευμένο PDF %1 έχει τροποποιηθεί μετά τη δημιουργία του. Για "
                                       "ασφάλεια πρέπει να δημιουργηθεί ξανά.")
                            .arg(kind));
        update_buttons();
        return;
    // There is nothing to open and no message is shown.
    case DocumentState::None:
    case DocumentState::Invalid:
        return;
    // The only state that goes on to the handoff. The code there reads the path from
    // result.record, so Ready must come with a record.
    case DocumentState::Ready:
        break;
    }
    if (document_type == PRACTICE_DOCUMENT) {
        // A matching declaration can still break the practice rules, so Ready alone is not enough.
        // The rules are applied to this descriptor's project, while the list and the buttons check
        // the whole project.
        const std::vector<std::string> errors = practice_document_errors(descriptor.project);
        if (!errors.empty()) {
            QStringList lines;
            // The message shows ten errors at most: of 14, the first ten.
            for (std::size_t i = 0; i < errors.size() && i < 10; ++i) {
                lines << QStringLiteral("• ") + qt(errors[i]);
            }
            dialogs.warning(parent, QStringLiteral("Παράβαση στους ελέγχους πρακτικών"),
                            QStringLiteral("Η αποθηκευμένη δήλωση πρακτικών αντιστοιχεί στα στοιχεία του έργου, αλλά "
                                           "οι τρέχουσες αλλαγές δημιουργούν παράβαση στους ελέγχους.\n\n") +
                                lines.join(QLatin1Char('\n')) +
                                QStringLiteral("\n\nΔιορθώστε τα μαθήματα πριν από την προβολή, πιστοποίηση ή "
                                               "μεταφόρτωση."));
            update_buttons();
            return;
        }
    }
    // Viewing, certifying and uploading all start from the next-step dialog.
    host_.offer_connected_handoff(expanded(qt(result.record->path)), document_type, descriptor.project, parent, false,
                                  descriptor.key);
}

void GeneratedDocuments::show_documents_dialog(std::string_view document_type, const std::optional<Project>& project) {
    const Project current = project ? *project : host_.collect_project();
    const auto list = declarable_descriptors(current, document_type);
    const bool check_fails = document_type == PRACTICE_DOCUMENT && !practice_document_errors(current).empty();
    // states[i], documents[i] and list[i] describe the same declaration. The dialog reports a
    // position that is used as an index into `list`, so none of the three may be sorted or
    // filtered alone.
    const std::vector<DocumentState> states = listed_document_states(registry_, document_type, list, check_fails);
    std::vector<ListedDocument> documents;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const GeneratedDocumentRecord* record = registry_.find(document_type, list[i].key, list.size() == 1);
        documents.push_back(
            {list[i].label, states[i], record != nullptr, record != nullptr ? record->workflow_status : std::string()});
    }
    // The dialog is shown without blocking, so its callbacks run after this method has returned.
    // They capture an owned copy of the type, because the string_view may no longer be valid by
    // then, and their own copy of the list.
    const std::string type(document_type);
    auto* dialog = new GeneratedDocumentsDialog(
        host_.host_window(), document_type, documents,
        [this, type, list](int position) {
            // The project may have changed while the list was open: decide on the current one.
            const auto now_listed = descriptors(type);
            // The key is compared, not the position. If the list showed A and B and A has since
            // gone, position 1 still finds B, now at index 0. If the chosen key itself is gone,
            // nothing opens.
            for (const DocumentDescriptor& descriptor : now_listed) {
                if (descriptor.key == list[static_cast<std::size_t>(position)].key) {
                    open_descriptor(type, descriptor, host_.host_window());
                    return;
                }
            }
        },
        [this, type] {
            // Practice declarations are made from the lessons window, so the action leads there;
            // for theory it starts the PDF export.
            if (type == PRACTICE_DOCUMENT) {
                host_.open_practice_lessons();
            } else {
                export_pdf_action();
            }
        });
    dialog->show();
}

// --- Exports --------------------------------------------------------------------------------------

bool GeneratedDocuments::check_before_export() {
    const std::vector<std::string> messages = validate_project(host_.collect_project());
    if (messages.empty()) {
        return true;
    }
    host_.dialogs().error(host_.host_window(), QStringLiteral("Έλεγχος προγράμματος"), qt(export_gate_text(messages)));
    return false;
}

void GeneratedDocuments::export_pdf_action() {
    if (!check_before_export()) {
        return;
    }
    QWidget* window = host_.host_window();
    UserDialogs& dialogs = host_.dialogs();
    const Project project = host_.collect_project();
    const auto list = declarable_descriptors(project, THEORY_DOCUMENT);
    const int n = static_cast<int>(list.size());
    // paths[i] belongs to list[i]. All paths are settled before the first PDF is written, so
    // cancelling a file or folder dialog leaves nothing written or recorded.
    std::vector<QString> paths;
    std::vector<QString> stored;
    if (n == 1) {
        const QString path =
            dialogs.save_file(window, QStringLiteral("Αποθήκευση δήλωσης θεωρητικών"), QStringLiteral(".pdf"),
                              {{QStringLiteral("PDF"), QStringLiteral("*.pdf")}},
                              qt(declaration_filename(list.front(), THEORY_DOCUMENT)));
        if (path.isEmpty()) {
            return;
        }
        paths.push_back(path);
    } else {
        dialogs.information(window, QStringLiteral("Δύο ξεχωριστές δηλώσεις"),
                            QStringLiteral("Το ΔΕΕ περιέχει %1 αιτήματα.\n\nΗ εφαρμογή θα δημιουργήσει αυτόματα ένα "
                                           "ξεχωριστό PDF για κάθε κατηγορία. Επιλέξτε μόνο τον φάκελο αποθήκευσης.")
                                .arg(n));
        const QString folder =
            dialogs.choose_folder(window, QStringLiteral("Επιλέξτε φάκελο για τις %1 δηλώσεις θεωρητικών").arg(n));
        if (folder.isEmpty()) {
            return;
        }
        for (const DocumentDescriptor& descriptor : list) {
            paths.push_back(QDir(folder).filePath(qt(declaration_filename(descriptor, THEORY_DOCUMENT))));
        }
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        const DocumentDescriptor& d = list[i];
        try {
            // The PDF must be written before record is called, since that stores a copy of the
            // finished file. Both steps share the try, so a failed copy is reported like a failed
            // write. A failure at the second document keeps the first and leaves later ones
            // unattempted.
            declaration_writers().theory_pdf(paths[i], d.project);
            stored.push_back(
                record(paths[i], THEORY_DOCUMENT, d.project, d.key, d.protocol_number, d.category, window));
        } catch (const std::exception& error) {
            // Documents made before the failure stay made and recorded.
            dialogs.error(window, QStringLiteral("Δημιουργία δηλώσεων"),
                          QStringLiteral("Δεν δημιουργήθηκε η δήλωση «%1»:\n%2")
                              .arg(qt(d.label), QString::fromUtf8(error.what())));
            update_buttons();
            return;
        }
    }
    host_.set_status(QStringLiteral("Δημιουργήθηκαν %1 ξεχωριστές δηλώσεις θεωρητικών.").arg(n));
    // A single declaration goes straight to the next step, with the stored copy and not the file
    // the user named. Otherwise the list opens on a newly collected project and shows the records
    // just made.
    if (n == 1) {
        host_.offer_connected_handoff(stored.front(), THEORY_DOCUMENT, list.front().project, window, true,
                                      list.front().key);
    } else {
        show_documents_dialog(THEORY_DOCUMENT, host_.collect_project());
    }
}

// Writes the theory workbook. Unlike the PDFs it is not entered in the registry, so no stored copy
// is made and the buttons do not change.
void GeneratedDocuments::export_excel_action() {
    if (!check_before_export()) {
        return;
    }
    const QString title = QStringLiteral("Εξαγωγή Excel");
    QWidget* window = host_.host_window();
    const QString path = host_.dialogs().save_file(window, title, QStringLiteral(".xlsx"),
                                                   {{QStringLiteral("Excel"), QStringLiteral("*.xlsx")}},
                                                   host_.suggested_filename(QStringLiteral("xlsx")));
    if (path.isEmpty()) {
        return;
    }
    // Collecting the project lies inside the try as well, so an exception from it is reported as a
    // failed export.
    try {
        declaration_writers().theory_xlsx(path, host_.collect_project());
    } catch (const std::exception& error) {
        host_.dialogs().error(window, title, QStringLiteral("Αποτυχία εξαγωγής: ") + QString::fromUtf8(error.what()));
        return;
    }
    host_.set_status(QStringLiteral("Δημιουργήθηκε Excel: ") + path);
    host_.dialogs().information(window, title, QStringLiteral("Το αρχείο Excel δημιουργήθηκε επιτυχώς."));
}

} // namespace korvel::ui
