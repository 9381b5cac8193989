#pragma once

// The main window's generated declarations: the registry of the open project, the two
// declaration buttons beside the DEE's document code, opening a stored declaration (refused when
// it is stale, missing or altered), the list of declarations per protocol, and the theory
// declaration and workbook exports.
//
// The button refresh runs after every burst of edits, so it never reads or hashes a stored file:
// it checks that each exists and recomputes fingerprints from the project in memory. Edits only
// ask for a refresh; one runs when the GUI is next idle, however many edits came before it.

#include "exporter/document_registry.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <string_view>

class QPushButton;
class QWidget;

namespace korvel::ui {

class UserDialogs;

// What the documents area needs of the main window.
class DocumentsHost {
public:
    virtual ~DocumentsHost() = default;
    virtual QWidget* host_window() = 0;
    virtual UserDialogs& dialogs() = 0;
    virtual void set_status(const QString& text) = 0;
    // A fresh project (practice window included). Throws when the window is being torn down.
    virtual Project collect_project() = 0;
    virtual QString project_path() const = 0;
    // Writes the project to its file without a question; empty when written or when it has no
    // file, otherwise the Greek reason it was not.
    virtual QString save_project_unasked() = 0;
    virtual QString suggested_filename(const QString& extension) = 0;
    // The two declaration buttons; null until they exist.
    virtual QPushButton* document_button(std::string_view document_type) = 0;
    virtual void open_practice_lessons() = 0;
    // The next-step dialog that hands a declaration's stored PDF to the certification helper.
    virtual void offer_connected_handoff(const QString& pdf_path, std::string_view document_type,
                                         const DocumentProject& project, QWidget* parent, bool created_now,
                                         const std::string& document_key) = 0;
};

class GeneratedDocuments : public QObject {
    Q_OBJECT
public:
    explicit GeneratedDocuments(DocumentsHost& host, QObject* parent = nullptr);

    GeneratedDocumentRegistry& registry() { return registry_; }
    const GeneratedDocumentRegistry& registry() const { return registry_; }
    // Replaces the registry from a project just read from a file.
    void load_records(const Project& project);
    void clear();

    // While suppressed (the window being built), refresh requests are dropped.
    void set_refresh_suppressed(bool suppressed) { suppressed_ = suppressed; }
    void schedule_update();
    bool update_pending() const { return pending_; }
    void update_buttons();
    // How many refreshes have run (for checking that bursts coalesce).
    int refresh_count() const { return refresh_count_; }

    // --- other parts call these ---
    // The documents the project may have; practice ones only for programs with a lesson held.
    std::vector<DocumentDescriptor> descriptors(std::string_view document_type,
                                                const std::optional<Project>& project = std::nullopt);
    // Stores the copy, enters the record, refreshes the buttons and saves the project file when
    // there is one (a failed save only warns). Throws StorageError when the copy fails.
    QString record(const QString& written_pdf, std::string_view document_type, const DocumentProject& project,
                   const std::string& key, const std::string& protocol_number, const std::string& category,
                   QWidget* parent);

    // --- the user's actions ---
    void open_generated_document(std::string_view document_type);
    void open_descriptor(std::string_view document_type, const DocumentDescriptor& descriptor, QWidget* parent);
    void show_documents_dialog(std::string_view document_type, const std::optional<Project>& project = std::nullopt);
    void export_pdf_action();
    void export_excel_action();
    // The theory checks before an export; false (after showing the messages) when any fails.
    bool check_before_export();

    // How files are shown to the user; tests put their own here.
    std::function<bool(const QString& path, QString* error)> open_with_default_app;

private:
    void save_project_after_recording(QWidget* parent);

    DocumentsHost& host_;
    GeneratedDocumentRegistry registry_;
    bool suppressed_ = true;
    bool pending_ = false;
    int refresh_count_ = 0;
};

} // namespace korvel::ui
