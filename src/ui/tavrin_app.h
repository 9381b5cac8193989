#pragma once

// The lesson book's main window and the owner of the open project: the candidate fields, the
// theory programs with the lesson table of the one shown, the practice data, the project path
// and the generated-documents registry. Other windows and actions ask it for a fresh Project
// (collect_project) and never keep a copy.
//
// The window's areas live in their own files (toolbar, candidate panel, program panel, lesson
// table); the actions are split by subject: tavrin_app.cpp builds the window and starts it,
// tavrin_app_project.cpp holds the project file and DEE actions, tavrin_app_programs.cpp the
// programs and their rows, tavrin_app_view.cpp the view states and the settings dialogs.

#include "core/catalogue.h"
#include "core/records.h"
#include "exporter/document_project.h"
#include "helper/connected_job.h"
#include "helper/kyvra_automation.h"
#include "ui/window_memory.h"

#include <QMainWindow>
#include <QPointer>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QDialog;
class QLabel;
class QPushButton;
class QScrollArea;
class QShortcut;
class QSplitter;
class QGroupBox;

namespace korvel {
struct ScheduleRequest;
}

namespace korvel::ui {

class CandidatePanel;
class ClipboardSupport;
class ConnectedHandoffDialog;
class GeneratedDocuments;
class KyvraHelperApp;
class LessonTable;
class MainToolbar;
class PracticeLessonsWindow;
class ProgramPanel;
class ProjectAutosave;
class ProjectFileGuard;
class RegisterWindow;
class SchoolRegister;
class TavrinServices;
class UserDialogs;

class TavrinApp : public QMainWindow {
    Q_OBJECT
public:
    // The catalogue is read by the caller (load_categories), since the window cannot be built
    // without it. The settings are read here, from the data folder.
    TavrinApp(CategoryCatalogue catalogue, std::unique_ptr<UserDialogs> dialogs, QWidget* parent = nullptr);
    ~TavrinApp() override;

    // The catalogue beside the program; throws CatalogueError with a Greek message.
    static CategoryCatalogue load_categories(const QString& compiled_in_data_dir = {});
    // The window's size on a screen of this size, within 1100 × 700 and 1500 × 900.
    static QSize window_size_for_screen(const QSize& screen);

    // --- the project (other windows use these) ---
    Project collect_project(bool include_practice_window = true);
    std::vector<TheoryProgram> all_theory_programs();
    QString protocol_summary();
    QString suggested_filename(const QString& extension);
    const Settings& settings() const { return settings_; }
    QString default_instructor() const;
    bool has_b_and_moto_protocols() const;
    const QString& project_path() const { return project_path_; }
    // Whether the open project was opened read-only, because someone else had it open.
    bool project_read_only() const;

    // --- toolbar actions ---
    void open_pdf();
    void clear_all();
    void save_project_action();
    void load_project_action();
    // "Άνοιγμα έργου" for a file already chosen.
    void open_project_file(const QString& path);
    // Writes the project to its own file without asking anything, as the saves that follow a
    // recorded declaration or a finished hand-off do. Empty when written or when the project has
    // no file; otherwise the Greek reason nothing was written (opened read-only, changed on disk
    // by another computer, the system's error).
    QString save_project_unasked();
    void edit_school_settings();
    void edit_instructors();
    void toggle_theory_help();
    void toggle_theory_focus();
    void exit_theory_focus();
    void open_saved_source_pdf();
    // F1 and "Βοήθεια": the user guide's first page in the system's browser.
    void show_user_guide();

    // --- programs and rows ---
    void set_theory_programs(std::vector<TheoryProgram> programs, int index = 0);
    void load_theory_program(int index);
    void on_program_selected(int index);
    QString program_label(const TheoryProgram& program, int index) const;
    void rebuild_lessons(const std::optional<std::vector<TheoryLesson>>& saved_lessons = std::nullopt);
    void fill_all_instructors(bool only_empty = false);
    void apply_theory_instructor_mode();
    void on_theory_instructor_changed(int row);
    // "📅 Όλο το πρόγραμμα…": dates and times every lesson day of the shown program at once
    // (tavrin_app_schedule.cpp).
    void open_schedule_dialog();

    // --- what the window shows ---
    QString status_text() const;
    void set_status(const QString& text);
    bool focus_mode() const { return focus_mode_; }
    bool help_shown() const { return help_shown_; }
    int current_program_index() const { return current_index_; }
    int program_count() const { return static_cast<int>(programs_.size()); }
    LessonTable* lesson_table() const { return lesson_table_; }
    CandidatePanel* candidate_panel() const { return candidate_; }
    ProgramPanel* program_panel() const { return program_panel_; }
    MainToolbar* toolbar() const { return toolbar_; }
    ClipboardSupport* clipboard_support() const { return clipboard_; }
    UserDialogs& dialogs() { return *dialogs_; }

    // --- crash recovery ---
    // The autosave file of this window's open project (empty when no slot was free).
    QString autosave_path() const;
    // The whole open project was just written to its project file by another action than
    // "Αποθήκευση έργου": nothing is left to recover.
    void project_file_written();
    void set_autosave_delay(int milliseconds);
    // Offers back the work a run that ended abnormally left; scheduled at start-up.
    void offer_recovery();

    // Placing the pane divider so that the top pane shows all it holds when possible, keeping
    // at least 230 pixels for the lesson table.
    void place_divider();
    void update_multi_category_indicator();
    void update_source_pdf_button();
    // Asks for a refresh of the declaration buttons when the window is next idle (one pending
    // at a time, none while suppressed).
    void schedule_generated_document_update();
    void update_generated_document_buttons();

    // --- generated declarations and practice lessons (tavrin_app_documents.cpp) ---
    GeneratedDocuments& documents() { return *documents_; }
    // Raises the practice window, or opens it on the window's practice data.
    void open_practice_lessons();
    PracticeLessonsWindow* practice_window() const;
    // The settings' vehicles become `vehicles` and are written; false (after an error box) when
    // they cannot be written.
    bool save_vehicles(const Json& vehicles);

    // --- the school's register (tavrin_app_register.cpp) ---
    // "Φάκελος έργων της σχολής": the setting, else the folder of the last saved project, else
    // the user's Documents.
    QString school_projects_folder() const;
    SchoolRegister& school_register() { return *register_; }
    // "Υποψήφιοι": raises the register window, or opens it.
    void open_register_window();
    RegisterWindow* register_window() const;
    // Opens a project file from the register, asking first when the open project has unsaved
    // changes.
    void open_register_project(const QString& path);
    // Opens a project file as "Άνοιγμα έργου" does after its dialog; false (after an error box,
    // the window unchanged) when it cannot be opened.
    bool open_project_at(const QString& path);
    // How a list window was left (its member `key` of the settings), and keeping a new one
    // (tavrin_app_windows.cpp); a settings file that cannot be written loses only the size.
    WindowMemory window_memory(const char* key) const;
    void remember_window(const char* key, const WindowMemory& memory);
    // The practice window's double-booking messages (see PracticeWindowHost::booking_conflicts).
    std::vector<std::string> booking_conflicts(const std::vector<PracticeProgram>& programs, bool complete);

    // --- hand-off to the certification helper (tavrin_app_handoff.cpp) ---
    // The next-step dialog for a declaration's stored PDF. `parent`'s top-level window owns the
    // dialog (the main window when null); it is placed over the main window either way. Returns
    // the dialog, which is shown and deletes itself when closed.
    ConnectedHandoffDialog* offer_connected_handoff(const QString& pdf_path, std::string_view document_type,
                                                    const DocumentProject& project, QWidget* parent = nullptr,
                                                    bool created_now = true, const std::string& document_key = {});
    // Opens the PDF for viewing once it is proven to belong to the open project and to be the
    // file the dialog was opened with; false (after a box owned by `dialog`) when a check fails.
    bool preview_connected_pdf(const QString& pdf_path, std::string_view document_type,
                               const DocumentProject& project_snapshot, const std::string& expected_sha256,
                               const std::string& document_key, QWidget* dialog);
    // Hands the PDF to a helper window of the edition `target` ("basic" or "pro") with a
    // ConnectedJob; false (the dialog staying open) when the file is refused.
    bool launch_connected_target(const QString& pdf_path, const QString& target, std::string_view document_type,
                                 const DocumentProject& project, const std::string& document_key, QDialog* dialog);
    // A new helper window of the edition `target` as a child top-level window of this one; null
    // (after an error box) when it cannot be opened.
    KyvraHelperApp* open_suite_kyvra(const QString& target,
                                     std::optional<helper::ConnectedJob> connected_job = std::nullopt);
    // Records a completed run of a helper window opened with `job` on the declaration's entry.
    void connected_job_completed(const helper::ConnectedJob& job, const helper::AutomationResult& result);
    // The job a hand-off builds, without opening anything.
    static helper::ConnectedJob build_connected_job(const QString& absolute_pdf, const QString& target,
                                                    std::string_view document_type, const DocumentProject& project,
                                                    const std::string& document_key, std::string sha256);
    // Every helper window opened so far, as (its top-level window, the helper window). Closing a
    // helper window destroys both, and the pair's pointers turn null; the pair stays.
    struct HelperWindowPair {
        QPointer<QWidget> root;
        QPointer<KyvraHelperApp> helper;
    };
    const std::vector<HelperWindowPair>& helper_windows() const { return helper_windows_; }
    // What the helper windows opened from here receive: tests put a scripted or headless run
    // factory and scripted dialogs here. Empty: real runs and the helper's own dialogs.
    void set_helper_window_seams(helper::AutomationFactory factory, std::shared_ptr<UserDialogs> dialogs) {
        helper_factory_ = std::move(factory);
        helper_dialogs_ = std::move(dialogs);
    }

Q_SIGNALS:
    // Emitted once, after the window has painted for the first time (start-up measurements).
    void first_painted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void build_layout();
    void connect_actions();
    void first_run_school_prompt();
    // Installs a project read from a file into the window; false (after an error box titled
    // `title`, the window unchanged) when it cannot be opened.
    bool install_project(const Json& file, const QString& path, const QString& title);
    bool save_school_settings(const SchoolFields& school, const QString& projects_folder);
    // Keeps the folder of a project just saved as the register's default folder.
    void remember_project_folder(const QString& path);
    bool save_instructors(const std::vector<std::string>& instructors);
    void write_back_current_program();
    // The product and version, and "μόνο για ανάγνωση" while the project is open read-only.
    void update_window_title();
    // Keeps the weekdays and first start of a schedule as the next one's defaults.
    void remember_schedule(const ScheduleRequest& request);
    Student candidate_from_fields() const;
    void refresh_program_selector();
    void set_help_visible(bool visible);
    void set_focus_texts(const QString& text);
    QStringList instructor_list() const;
    // A new DEE, project or empty project: the practice window goes without handing back.
    void close_practice_window_unread();
    void keep_practice_data(std::vector<PracticeProgram> programs, std::vector<FlatPracticeLesson> lessons);
    void practice_window_closed();
    friend class TavrinServices;

    CategoryCatalogue catalogue_;
    std::unique_ptr<UserDialogs> dialogs_;
    Settings settings_;

    std::vector<TheoryProgram> programs_;
    int current_index_ = -1;
    bool suppress_program_switch_ = false;
    std::vector<PracticeProgram> practice_programs_;
    std::vector<FlatPracticeLesson> practice_lessons_;
    QString project_path_;
    std::unique_ptr<ProjectFileGuard> file_guard_; // the lock beside the project file, and its state
    std::unique_ptr<TavrinServices> services_;
    GeneratedDocuments* documents_ = nullptr; // the registry and the declaration buttons
    QPointer<PracticeLessonsWindow> practice_window_;
    std::vector<HelperWindowPair> helper_windows_;
    helper::AutomationFactory helper_factory_;
    std::shared_ptr<UserDialogs> helper_dialogs_;

    bool help_shown_ = false;
    bool focus_mode_ = false;
    bool help_shown_at_focus_ = false;
    bool school_prompt_done_ = false;
    bool recovery_question_open_ = false;
    ProjectAutosave* autosave_ = nullptr;
    SchoolRegister* register_ = nullptr;
    QPointer<RegisterWindow> register_window_;
    bool first_paint_reported_ = false;

    MainToolbar* toolbar_ = nullptr;
    QGroupBox* help_panel_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QScrollArea* top_pane_ = nullptr;
    CandidatePanel* candidate_ = nullptr;
    ProgramPanel* program_panel_ = nullptr;
    LessonTable* lesson_table_ = nullptr;
    QPushButton* pane_focus_toggle_ = nullptr;
    QLabel* total_hours_ = nullptr;
    QLabel* status_ = nullptr;
    QShortcut* escape_ = nullptr;
    ClipboardSupport* clipboard_ = nullptr;
};

} // namespace korvel::ui
