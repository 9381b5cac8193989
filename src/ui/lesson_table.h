#pragma once

// The lesson table of the theory program shown: one row per training unit of its category,
// where the user sets the date, instructor and times of each teaching hour. The table applies
// the schedule rules as the user types (day times from the first start, kinds by lesson day,
// the total hours) and puts a picked date on up to four rows. It holds the rows while they are
// shown; the main window writes them into the program.

#include "core/catalogue.h"
#include "core/lesson_schedule.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QGridLayout;
class QLineEdit;
class QPushButton;

namespace korvel::ui {

class CommitLineEdit;
class ScrollableFrame;
class SmartTimeEntry;
class UserDialogs;

class LessonTable : public QWidget {
    Q_OBJECT
public:
    LessonTable(UserDialogs& dialogs, QWidget* parent = nullptr);
    ~LessonTable() override;

    ScrollableFrame* scroll_area() const { return scroll_; }
    // The height the table's visible area needs to show its headers and first `rows` rows.
    int height_for_rows(int rows) const;

    // The headers and, across them, the invitation to open a DEE; no rows.
    void draw_empty_table();
    // Replaces every row by `rows`, wired to the rules, for a category with these kind choices.
    void build(const std::vector<LessonRow>& rows, const std::vector<std::string>& kind_choices,
               const std::string& category, const QStringList& instructors);

    int row_count() const { return static_cast<int>(rows_.size()); }
    const std::string& category() const { return category_; }
    // The rows' values in table order, trimmed, with each row's lesson id.
    std::vector<TheoryLesson> lessons() const;
    // Each row's catalogue day (LessonRow::catalogue_day), in table order.
    std::vector<int> catalogue_days() const;
    QString total_hours_text() const { return total_text_; }

    CommitLineEdit* date_entry(int row) const;
    QPushButton* picker_button(int row) const;
    QComboBox* instructor_selector(int row) const;
    QComboBox* kind_selector(int row) const;
    QLineEdit* hours_entry(int row) const;
    SmartTimeEntry* start_entry(int row) const;
    SmartTimeEntry* end_entry(int row) const;
    QLineEdit* description_entry(int row) const;

    void on_date_committed(int row);
    void on_start_time_committed(int row);
    void on_end_time_committed(int row);
    void open_date_picker(int row);
    // `row_serial` names the row the picker was opened for; nothing happens when the table
    // has been rebuilt since.
    void apply_date_to_rows(int row_serial, const QString& date_text, int hours);
    int row_serial(int row) const;

    // Why dated rows cannot be written (empty when they can), asked before anything is written.
    using ScheduleRefusal = std::function<std::string(const std::vector<TheoryLesson>& rows)>;

    // Dates and times every lesson day of the table at once (schedule_program). When rows that
    // hold a date would change, the replace question decides: yes re-dates them, no keeps them
    // and dates only the free days. Returns the result applied; on an error or a refusal (shown
    // in a box titled `title`) nothing changes.
    ScheduleResult apply_schedule(ScheduleRequest request, const QString& title, const ScheduleRefusal& refusal = {});
    void recalculate_kinds_by_date();
    void update_total_hours();

    // Every row's instructor becomes `instructor`; with only_empty, only the empty ones.
    void fill_instructors(const QString& instructor, bool only_empty);
    QString instructor(int row) const;
    void set_instructor_list(const QStringList& names); // values chosen stay as they are

Q_SIGNALS:
    void status(const QString& text);
    void total_hours_changed(const QString& text);
    void edited(); // any of a row's seven values changed
    void instructor_changed(int row);

private:
    struct Row;

    void clear_rows();
    void add_headers();
    void add_row(const LessonRow& source, const std::vector<std::string>& kind_choices, const QStringList& instructors);
    void write_lessons(const std::vector<TheoryLesson>& lessons);
    // "Αλλαγή ημερομηνίας": true when the user lets rows that hold a date get another.
    bool ask_replace_dates();
    int index_of_serial(int serial) const;
    int index_of_widget(QObject* widget) const;

    UserDialogs& dialogs_;
    ScrollableFrame* scroll_ = nullptr;
    QGridLayout* grid_ = nullptr;
    std::vector<std::unique_ptr<Row>> rows_;
    std::vector<QWidget*> fixed_widgets_; // headers and the empty-table text
    bool showing_empty_ = false;          // the headers and the invitation, no rows
    std::string category_;
    QString total_text_;
    int next_serial_ = 1;
};

} // namespace korvel::ui
