/*
 * Passes the requests of the documents area and the practice window on to the main window. One
 * object implements both interfaces, so a method that both declare, such as the status text, is
 * answered once for the two. Calls go straight to the main window, or through it to its documents
 * area, and nothing is stored here but a reference to it. The few decisions made here are which
 * button belongs to a document type and whether a collected project includes the practice window's
 * data.
 */
#pragma once

// What the documents area and the practice window ask of the main window, answered by the main
// window itself. They see only these two small interfaces, never the whole window.

#include "ui/candidate_panel.h"
#include "ui/generated_documents.h"
#include "ui/practice_window_host.h"
#include "ui/tavrin_app.h"

#include <QPushButton>

namespace korvel::ui {

class TavrinServices : public DocumentsHost, public PracticeWindowHost {
public:
    // Keeps a reference and owns nothing: the main window must outlive this object and whoever
    // calls through it.
    explicit TavrinServices(TavrinApp& app) : app_(app) {}

    // --- both ---
    QWidget* host_window() override { return &app_; }
    UserDialogs& dialogs() override { return app_.dialogs(); }
    void set_status(const QString& text) override { app_.set_status(text); }
    QString suggested_filename(const QString& extension) override { return app_.suggested_filename(extension); }

    // --- the documents area ---
    Project collect_project() override { return app_.collect_project(true); }
    QString project_path() const override { return app_.project_path(); }
    QString save_project_unasked() override { return app_.save_project_unasked(); }
    // Null as long as there is no candidate panel, so callers must test the result. Any type other
    // than PRACTICE_DOCUMENT gets the theory button, an unknown one too.
    QPushButton* document_button(std::string_view document_type) override {
        if (app_.candidate_panel() == nullptr) {
            return nullptr;
        }
        return document_type == PRACTICE_DOCUMENT ? app_.candidate_panel()->practice_document_button()
                                                  : app_.candidate_panel()->theory_document_button();
    }
    void open_practice_lessons() override { app_.open_practice_lessons(); }

    // --- the practice window ---
    std::vector<TheoryProgram> all_theory_programs() override { return app_.all_theory_programs(); }
    // The same collector as collect_project() above with the flag turned round. The practice
    // window must ask through this one, since it holds the practice data itself.
    Project project_without_practice_window() override { return app_.collect_project(false); }
    QString protocol_summary() override { return app_.protocol_summary(); }
    bool has_b_and_moto_protocols() override { return app_.has_b_and_moto_protocols(); }
    QString default_instructor() override { return app_.default_instructor(); }
    const Settings& settings() override { return app_.settings(); }
    void save_project_action() override { app_.save_project_action(); }
    bool save_vehicles(const Json& vehicles) override { return app_.save_vehicles(vehicles); }
    // Both lists come by value and are moved on, so a caller that is done with them can move them
    // in and no copy is made on the way.
    void keep_practice_data(std::vector<PracticeProgram> programs, std::vector<FlatPracticeLesson> lessons) override {
        app_.keep_practice_data(std::move(programs), std::move(lessons));
    }
    void practice_window_closed() override { app_.practice_window_closed(); }
    void schedule_generated_document_update() override { app_.schedule_generated_document_update(); }
    void update_generated_document_buttons() override { app_.update_generated_document_buttons(); }
    QString record_generated_document(const QString& written_pdf, std::string_view document_type,
                                      const DocumentProject& project, const std::string& key,
                                      const std::string& protocol_number, const std::string& category,
                                      QWidget* parent) override {
        // The practice window reaches the documents area through the main window and needs no
        // pointer to it.
        return app_.documents().record(written_pdf, document_type, project, key, protocol_number, category, parent);
    }
    void show_generated_documents_dialog(std::string_view document_type) override {
        app_.documents().show_documents_dialog(document_type);
    }
    std::vector<std::string> booking_conflicts(const std::vector<PracticeProgram>& programs, bool complete) override {
        // With `complete` true this blocks until the register has read its folder again, so it
        // suits a final check better than one on each edit.
        return app_.booking_conflicts(programs, complete);
    }

    // --- both: the hand-off ---
    void offer_connected_handoff(const QString& pdf_path, std::string_view document_type,
                                 const DocumentProject& project, QWidget* parent, bool created_now,
                                 const std::string& document_key) override {
        app_.offer_connected_handoff(pdf_path, document_type, project, parent, created_now, document_key);
    }

private:
    TavrinApp& app_;
};

} // namespace korvel::ui
