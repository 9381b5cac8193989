// The hand-off of a generated declaration to the certification helper: the next-step dialog, the
// guarded viewing of the PDF, the ConnectedJob that pre-fills a helper window, the helper windows
// themselves, and the result of a completed run written back on the declaration's registry entry.
#include "core/project_file.h"
#include "core/text_trim.h"
#include "exporter/document_registry.h"
#include "helper/helper_settings.h"
#include "helper/product_config.h"
#include "storage/fingerprint.h"
#include "storage/stored_files.h"
#include "ui/clock.h"
#include "ui/connected_handoff_dialog.h"
#include "ui/generated_documents.h"
#include "ui/kyvra_helper_app.h"
#include "ui/tavrin_app.h"
#include "ui/user_dialogs.h"

#include <QFile>
#include <QFileInfo>

#include <exception>

namespace korvel::ui {

namespace {

QString qt(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string utf8(const QString& text) {
    return text.toUtf8().toStdString();
}

std::string trimmed(std::string_view text) {
    return std::string(trim_view(text));
}

QString kind_word(std::string_view document_type) {
    return document_type == THEORY_DOCUMENT ? QStringLiteral("θεωρητικών") : QStringLiteral("πρακτικών");
}

bool is_pdf_file(const QFileInfo& info) {
    return info.isFile() && info.suffix().compare(QStringLiteral("pdf"), Qt::CaseInsensitive) == 0;
}

// The reason a preview was refused, shown under the one sentence every refusal starts with.
class PreviewRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

const QString SUITE_TITLE = QStringLiteral("Vozozaduv Idedizud");

} // namespace

helper::ConnectedJob TavrinApp::build_connected_job(const QString& absolute_pdf, const QString& target,
                                                    std::string_view document_type, const DocumentProject& project,
                                                    const std::string& document_key, std::string sha256) {
    helper::ConnectedJob job;
    job.version = 2;
    job.target = utf8(target);
    job.action = target == QStringLiteral("pro") ? "certify_upload" : "certify";
    job.document_type = std::string(document_type);
    job.pdf_path = utf8(absolute_pdf);
    job.sha256 = std::move(sha256);
    const Student& student = project.student;
    job.surname = trimmed(student.last_name);
    job.first_name = trimmed(student.first_name);
    job.tax_id = trimmed(student.afm);
    job.protocol_number = trimmed(student.protocol_number);
    job.requested_category = trimmed(student.requested_category);
    job.document_key = document_key;
    return job;
}

// --- The next-step dialog -------------------------------------------------------------------------

ConnectedHandoffDialog* TavrinApp::offer_connected_handoff(const QString& pdf_path, std::string_view document_type,
                                                           const DocumentProject& project, QWidget* parent,
                                                           bool created_now, const std::string& document_key) {
    const QString absolute = QFileInfo(pdf_path).absoluteFilePath();
    // The digest of the file as the dialog opens is what the preview later insists on; a file that
    // cannot be read now leaves it empty, and the preview then refuses as for a changed file.
    std::string expected_sha256;
    try {
        expected_sha256 = file_sha256(absolute);
    } catch (const std::exception&) {
        expected_sha256.clear();
    }

    HandoffDialogTexts texts;
    texts.created_now = created_now;
    texts.requested_category = qt(project.student.requested_category);
    texts.protocol_number = qt(project.student.protocol_number);
    texts.kind_word = kind_word(document_type);
    texts.file_name = QFileInfo(absolute).fileName();
    auto* dialog = new ConnectedHandoffDialog(parent != nullptr ? parent : this, texts);

    const std::string type(document_type);
    connect(dialog, &ConnectedHandoffDialog::preview_requested, this,
            [this, dialog, absolute, type, project, expected_sha256, document_key] {
                preview_connected_pdf(absolute, type, project, expected_sha256, document_key, dialog);
            });
    for (const auto& [signal, target] : {std::pair{&ConnectedHandoffDialog::basic_requested, QStringLiteral("basic")},
                                         std::pair{&ConnectedHandoffDialog::pro_requested, QStringLiteral("pro")}}) {
        connect(dialog, signal, this, [this, dialog, absolute, target = target, type, project, document_key] {
            launch_connected_target(absolute, target, type, project, document_key, dialog);
        });
    }
    dialog->place_over(this);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return dialog;
}

// --- Viewing the PDF ------------------------------------------------------------------------------

bool TavrinApp::preview_connected_pdf(const QString& pdf_path, std::string_view document_type,
                                      const DocumentProject& project_snapshot, const std::string& expected_sha256,
                                      const std::string& document_key, QWidget* dialog) {
    const QString kind = kind_word(document_type);
    try {
        // 1. The declaration's protocol must still be in the open project.
        const std::vector<DocumentDescriptor> list = documents_->descriptors(document_type, collect_project());
        const DocumentDescriptor* current = nullptr;
        for (const DocumentDescriptor& descriptor : list) {
            if (descriptor.key == document_key) {
                current = &descriptor;
                break;
            }
        }
        if (current == nullptr) {
            throw PreviewRefused("Το πρωτόκολλο της δήλωσης δεν υπάρχει πλέον στο ανοικτό έργο.");
        }

        // 2. The data the PDF was made from must be the data of the open project.
        if (generated_document_fingerprint(project_snapshot, document_type) !=
            generated_document_fingerprint(current->project, document_type)) {
            dialogs_->warning(dialog, QStringLiteral("Το έργο έχει αλλάξει"),
                              QStringLiteral("Το PDF %1 δεν αντιστοιχεί πλέον στο ανοικτό έργο. Δημιουργήστε το ξανά "
                                             "πριν από την προβολή.")
                                  .arg(kind));
            update_generated_document_buttons();
            return false;
        }

        // 3. A practice declaration is never shown while its lessons break the practice rules.
        if (document_type == PRACTICE_DOCUMENT) {
            const std::vector<std::string> errors = practice_document_errors(current->project);
            if (!errors.empty()) {
                QStringList lines;
                for (std::size_t i = 0; i < errors.size() && i < 10; ++i) {
                    lines << QStringLiteral("• ") + qt(errors[i]);
                }
                dialogs_->warning(dialog, QStringLiteral("Παράβαση στους ελέγχους πρακτικών"),
                                  QStringLiteral("Το PDF δεν θα ανοίξει επειδή οι τρέχουσες αλλαγές παραβιάζουν τους "
                                                 "ελέγχους πρακτικών.\n\n") +
                                      lines.join(QLatin1Char('\n')));
                update_generated_document_buttons();
                return false;
            }
        }

        // 4.–6. The file itself: there, a PDF, and byte for byte the one the dialog opened with.
        const QFileInfo info(pdf_path);
        if (!is_pdf_file(info)) {
            throw PreviewRefused("Το PDF δεν βρέθηκε στη συνδεδεμένη διαδρομή του έργου.");
        }
        QFile file(info.absoluteFilePath());
        if (!file.open(QIODevice::ReadOnly)) {
            throw std::runtime_error(utf8(file.errorString()));
        }
        const QByteArray head = file.read(5);
        file.close();
        if (head != QByteArrayLiteral("%PDF-")) {
            throw PreviewRefused("Το αρχείο δεν έχει έγκυρη μορφή PDF.");
        }
        if (expected_sha256.empty() || expected_sha256 != file_sha256(info.absoluteFilePath())) {
            throw PreviewRefused("Το PDF έχει τροποποιηθεί μετά τη σύνδεσή του με το έργο.");
        }

        // 7. Shown by the system's viewer.
        QString open_error;
        if (!documents_->open_with_default_app ||
            !documents_->open_with_default_app(info.absoluteFilePath(), &open_error)) {
            throw std::runtime_error(utf8(open_error));
        }
        set_status(QStringLiteral("Άνοιξε για προβολή το PDF %1 του τρέχοντος έργου: %2").arg(kind, info.fileName()));
        return true;
    } catch (const std::exception& error) {
        dialogs_->error(dialog, QStringLiteral("Προβολή PDF"),
                        QStringLiteral("Δεν ήταν δυνατό να ανοίξει με ασφάλεια το PDF του ανοικτού έργου:\n") +
                            QString::fromUtf8(error.what()));
        return false;
    }
}

// --- Handing over ---------------------------------------------------------------------------------

bool TavrinApp::launch_connected_target(const QString& pdf_path, const QString& target, std::string_view document_type,
                                        const DocumentProject& project, const std::string& document_key,
                                        QDialog* dialog) {
    const QFileInfo info(QFileInfo(pdf_path).absoluteFilePath());
    if (!is_pdf_file(info)) {
        dialogs_->error(dialog, SUITE_TITLE, QStringLiteral("Το PDF δεν βρέθηκε."));
        return false;
    }
    // The driving-school portal takes smaller files than the certification service.
    const bool pro = target == QStringLiteral("pro");
    const auto limit = pro ? helper::DRIVING_SCHOOL_MAX_PDF_BYTES : helper::MAX_PDF_BYTES;
    if (static_cast<std::uintmax_t>(info.size()) > limit) {
        dialogs_->error(dialog, SUITE_TITLE,
                        QStringLiteral("Το PDF είναι μεγαλύτερο από το όριο των %1.")
                            .arg(pro ? QStringLiteral("3 MB") : QStringLiteral("5 MB")));
        return false;
    }
    helper::ConnectedJob job;
    try {
        job = build_connected_job(info.absoluteFilePath(), target, document_type, project, document_key,
                                  file_sha256(info.absoluteFilePath()));
    } catch (const std::exception& error) {
        dialogs_->error(dialog, SUITE_TITLE, QString::fromUtf8(error.what()));
        return false;
    }

    if (dialog != nullptr) {
        dialog->close(); // which also ends its hold on the application's input
    }
    if (open_suite_kyvra(target, job) == nullptr) {
        return false; // the reason is already on screen
    }
    set_status(QStringLiteral("Το %1 παραδόθηκε εσωτερικά στο %2.")
                   .arg(info.fileName(),
                        pro ? QStringLiteral("Kyvra Vevodev Izidiv Ezu") : QStringLiteral("Kyvra PDF Basic")));
    return true;
}

// --- Helper windows -------------------------------------------------------------------------------

KyvraHelperApp* TavrinApp::open_suite_kyvra(const QString& target, std::optional<helper::ConnectedJob> connected_job) {
    QWidget* root = nullptr;
    try {
        const helper::EditionConfig* edition = nullptr;
        if (target == QStringLiteral("pro")) {
            edition = &helper::pro_edition();
        } else if (target == QStringLiteral("basic")) {
            edition = &helper::basic_edition();
        } else {
            throw std::runtime_error("Μη υποστηριζόμενο προϊόν Suite.");
        }
        // A top-level window of its own, owned by this one for the rest of its life.
        root = new QWidget(this, Qt::Window);
        root->setObjectName(QStringLiteral("kyvra_helper_root"));
        std::function<void(const helper::AutomationResult&)> callback;
        if (connected_job) {
            callback = [this, job = *connected_job](const helper::AutomationResult& result) {
                connected_job_completed(job, result);
            };
        }
        auto* helper_window =
            new KyvraHelperApp(root, *edition, connected_job, std::move(callback), helper_factory_, helper_dialogs_);
        helper_windows_.push_back({root, helper_window});
        root->show();
        root->raise();
        root->activateWindow();
        root->setFocus(Qt::OtherFocusReason);
        return helper_window;
    } catch (const std::exception& error) {
        delete root;
        dialogs_->error(this, QStringLiteral("Korvel Vazaro Dazav"),
                        QStringLiteral("Δεν άνοιξε η ενσωματωμένη λειτουργία Kyvra: ") +
                            QString::fromUtf8(error.what()));
        return nullptr;
    }
}

// --- Recording the result -------------------------------------------------------------------------

void TavrinApp::connected_job_completed(const helper::ConnectedJob& job, const helper::AutomationResult& result) {
    if ((job.document_type != THEORY_DOCUMENT && job.document_type != PRACTICE_DOCUMENT) || job.document_key.empty()) {
        return;
    }
    // Only the entry of this exact key: a legacy entry without a key is never taken.
    GeneratedDocumentRecord* record = documents_->registry().find(job.document_type, job.document_key, false);
    if (record == nullptr) {
        return;
    }
    record->workflow_status = result.uploaded_to_student ? "uploaded" : "certified";
    record->workflow_completed_at = registry_time(now());
    const std::string verified = result.verified_pdf.empty() ? std::string() : helper::path_utf8(result.verified_pdf);
    if (!verified.empty()) {
        record->verified_pdf = verified;
    }
    update_generated_document_buttons();
    // Silent when the project cannot be written as it stands (opened read-only, changed by another
    // computer, an error): the entry in memory is updated, and the next save of the project writes it.
    save_project_unasked();
    const std::string category = trimmed(job.requested_category);
    set_status(QStringLiteral("Η δήλωση %1 %2.")
                   .arg(qt(category.empty() ? job.document_key : category),
                        result.uploaded_to_student ? QStringLiteral("ανέβηκε στον μαθητή")
                                                   : QStringLiteral("βεβαιώθηκε ψηφιακά")));
}

} // namespace korvel::ui
