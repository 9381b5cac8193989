#pragma once

// What the practice window needs of the main window. The main window owns the project, the
// settings, the registry of generated declarations and the status line; the practice window only
// holds the practice programs while it is open. Keeping the needs in one small interface lets
// the window be built and tested on its own.

#include "core/records.h"
#include "exporter/document_project.h"

#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace korvel::ui {

class UserDialogs;

class PracticeWindowHost {
public:
    virtual ~PracticeWindowHost() = default;

    // The main window: parent of the practice window.
    virtual QWidget* host_window() = 0;
    virtual UserDialogs& dialogs() = 0;
    virtual void set_status(const QString& text) = 0;

    // Every theory program, the shown one written back first.
    virtual std::vector<TheoryProgram> all_theory_programs() = 0;
    // The project without the practice window's data (the main window's own practice data).
    virtual Project project_without_practice_window() = 0;
    virtual QString protocol_summary() = 0;
    virtual bool has_b_and_moto_protocols() = 0;
    virtual QString default_instructor() = 0;
    virtual const Settings& settings() = 0;
    virtual QString suggested_filename(const QString& extension) = 0;
    virtual void save_project_action() = 0;

    // Replaces the settings' vehicles and writes the settings; false (after telling the user)
    // when they cannot be written.
    virtual bool save_vehicles(const Json& vehicles) = 0;
    // The practice data the main window keeps while the window is closed.
    virtual void keep_practice_data(std::vector<PracticeProgram> programs, std::vector<FlatPracticeLesson> lessons) = 0;
    // The window is going away (its data already handed back).
    virtual void practice_window_closed() = 0;

    // The registry of generated declarations.
    virtual void schedule_generated_document_update() = 0;
    virtual void update_generated_document_buttons() = 0;
    // Stores and records a freshly written declaration; the stored copy's path. Throws the
    // store's error (StorageError) when the copy cannot be stored.
    virtual QString record_generated_document(const QString& written_pdf, std::string_view document_type,
                                              const DocumentProject& project, const std::string& key,
                                              const std::string& protocol_number, const std::string& category,
                                              QWidget* parent) = 0;
    virtual void show_generated_documents_dialog(std::string_view document_type) = 0;
    // Double bookings: the messages for every lesson of `programs` whose instructor or vehicle
    // another candidate of the school's folder has at an overlapping time. `complete`: wait for
    // a register refresh that is under way (before a declaration is written); otherwise the
    // last complete picture of the folder answers at once (the live check line).
    virtual std::vector<std::string> booking_conflicts(const std::vector<PracticeProgram>& programs, bool complete) {
        (void)programs;
        (void)complete;
        return {};
    }

    // The next-step dialog that hands a declaration's stored PDF to the certification helper.
    virtual void offer_connected_handoff(const QString& pdf_path, std::string_view document_type,
                                         const DocumentProject& project, QWidget* parent, bool created_now,
                                         const std::string& document_key) = 0;
};

} // namespace korvel::ui
