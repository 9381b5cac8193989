#pragma once

// The practice lessons window: one practice program per DEE protocol, each a table of driving
// lessons (date, vehicle, practice category, instructor, teaching hours, start, end), with a
// quick fill for the chosen protocol, end times from teaching hours, hour totals, the live result
// of the practice rules, the school's vehicle list, and the practice declarations and workbook.
//
// A child top-level window of the main window; at most one is open. While it is open the
// practice data lives here; closing hands it back to the main window. One program is shown at a
// time: its rows live in the table, the others keep their lessons as records, and every switch,
// quick fill, summary and collection writes the table back first.

#include "core/practice_programs.h"
#include "core/records.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QFrame;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace korvel::ui {

class CommitLineEdit;
class PracticeWindowHost;
class ScrollableFrame;
class SmartTimeEntry;

// The widgets of one table row.
struct PracticeRow {
    CommitLineEdit* date = nullptr;
    QPushButton* pick_date = nullptr;
    QComboBox* vehicle = nullptr;
    QComboBox* category = nullptr;
    QComboBox* instructor = nullptr;
    QComboBox* hours = nullptr;
    SmartTimeEntry* start = nullptr;
    SmartTimeEntry* end = nullptr;
    QPushButton* remove = nullptr;
    QWidget* date_cell = nullptr;
    int id = 0; // stays unique while the window lives, so late callbacks find their row or none
};

class PracticeLessonsWindow : public QWidget {
    Q_OBJECT
public:
    // `initial_programs` and `legacy_lessons`: the main window's practice data.
    PracticeLessonsWindow(PracticeWindowHost& host, std::vector<PracticeProgram> initial_programs,
                          std::vector<FlatPracticeLesson> legacy_lessons, QWidget* parent);
    ~PracticeLessonsWindow() override;

    // --- what the main window uses ---
    std::vector<PracticeProgram> collect_programs();
    std::vector<FlatPracticeLesson> collect_lessons(bool include_incomplete = false);
    std::vector<std::string> validate(bool require_complete = true);
    void refresh_instructors();
    // The quick-fill list and every row's list offer the settings' plates again.
    void refresh_vehicles();
    QComboBox* vehicle_combo() const { return quick_vehicle_; }
    void close_window();

    // --- the user's actions ---
    void add_row();
    void load_program(int index);
    void apply_defaults();
    void refresh_summary();
    void export_pdf();
    void export_excel();
    void open_vehicle_dialog();
    void toggle_help();
    void open_date_picker(int row);
    void apply_date(int row, const QString& date_text, int hours);
    void delete_row(int row);
    // Row rules.
    void auto_end(int row);
    void sync_hours_from_times(int row);
    void on_vehicle_changed(int row);
    void on_instructor_changed(int row);

    // --- what the window shows ---
    int current_program_index() const { return current_; }
    int program_count() const { return static_cast<int>(programs_.size()); }
    int row_count() const { return static_cast<int>(rows_.size()); }
    const PracticeRow& row(int index) const { return *rows_.at(static_cast<std::size_t>(index)); }
    PracticeLesson row_lesson(int index) const;
    QString summary_text() const;
    QString check_text() const;
    QString candidate_text() const;
    QComboBox* program_selector() const { return program_selector_; }
    QComboBox* quick_category() const { return quick_category_; }
    QComboBox* quick_instructor() const { return quick_instructor_; }
    QCheckBox* same_vehicle_box() const { return same_vehicle_; }
    QCheckBox* same_instructor_box() const { return same_instructor_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void build_layout();
    QWidget* build_toolbar();
    QWidget* build_program_box();
    QWidget* build_quick_fill();
    void draw_headers();
    void clear_rows();
    void add_row_for(const PracticeLesson* saved);
    void write_back_current_program();
    void rebuild_program_labels();
    int index_of(int row_id) const;
    void set_row_values(PracticeRow& row, const PracticeLesson& lesson);
    QStringList plate_list() const;
    QStringList instructor_list() const;
    std::vector<Vehicle> vehicles() const;
    Project project_for_exports();
    bool refuse_broken_rules();
    // Asks whether to write the declarations despite double bookings; true when the user stops.
    bool stopped_by_double_bookings();

    PracticeWindowHost& host_;
    std::vector<PracticeProgram> programs_;
    int current_ = -1;
    std::vector<std::unique_ptr<PracticeRow>> rows_;
    bool loading_ = false; // rows being built or the selector being set: no summaries, no switches
    bool closing_ = false;
    bool help_shown_ = false;
    int next_row_id_ = 0;

    QLabel* candidate_line_ = nullptr;
    QWidget* help_frame_ = nullptr;
    QPushButton* help_toggle_ = nullptr;
    QComboBox* program_selector_ = nullptr;
    QComboBox* quick_category_ = nullptr;
    QComboBox* quick_vehicle_ = nullptr;
    QComboBox* quick_instructor_ = nullptr;
    QCheckBox* same_vehicle_ = nullptr;
    QCheckBox* same_instructor_ = nullptr;
    ScrollableFrame* table_area_ = nullptr;
    QGridLayout* table_ = nullptr;
    QLabel* summary_ = nullptr;
    QLabel* check_ = nullptr;
};

} // namespace korvel::ui
