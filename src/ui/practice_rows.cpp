// The practice table's rows: building them, reading them back, deleting them, and the rules that
// tie their values together (end from hours, hours from times, same vehicle, same instructor,
// the date picker).
#include "core/practice_rules.h"
#include "ui/app_style.h"
#include "ui/clock.h"
#include "ui/commit_combo_box.h"
#include "ui/commit_line_edit.h"
#include "ui/date_picker_dialog.h"
#include "ui/practice_lessons_window.h"
#include "ui/practice_window_host.h"
#include "ui/scrollable_frame.h"
#include "ui/smart_time_entry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace korvel::ui {

namespace {

// The length is passed on because a string_view need not end in a null byte; the bytes are read as
// UTF-8.
QString qt(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Works for both kinds of list: currentText gives the typed text of an editable one and the chosen
// item of a pick-only one, or an empty string when nothing is chosen.
std::string text_of(const QComboBox* combo) {
    return trimmed(combo->currentText().toStdString());
}

std::string text_of(const QLineEdit* edit) {
    return trimmed(edit->text().toStdString());
}

// Writing a value this way emits currentTextChanged when the text changes, but not activated. The
// summary therefore follows, while the row rules bound to activated do not run again.
void set_combo_text(QComboBox* combo, const QString& text) {
    if (combo->isEditable()) {
        combo->setEditText(text);
        return;
    }
    // The pick-only hours list: a saved value outside 1-3 is offered as it is, so it survives.
    int index = combo->findText(text);
    // With the items 1, 2 and 3, a saved "5" gives index -1, is appended as the fourth item and
    // selected at index 3.
    if (index < 0) {
        combo->addItem(text);
        index = combo->count() - 1;
    }
    combo->setCurrentIndex(index);
}

// Turns the hours text into the 1 to 3 the date picker is given: "5" becomes 3, "0" becomes 1, and
// text that is not a whole number, such as "" or "2.5", becomes 1.
int clamped_hours(const QString& text) {
    bool whole = false;
    const int value = text.trimmed().toInt(&whole);
    return whole ? std::clamp(value, 1, 3) : 1;
}

} // namespace

void PracticeLessonsWindow::clear_rows() {
    for (const auto& row : rows_) {
        // These eight are the widgets placed in the grid. The date field and its button are
        // children of date_cell and are deleted with it, so below they only need disconnecting.
        for (QWidget* widget :
             std::initializer_list<QWidget*>{row->date_cell, row->vehicle, row->category, row->instructor, row->hours,
                                             row->start, row->end, row->remove}) {
            table_->removeWidget(widget);
            widget->hide();
            // The widgets live on until the event loop deletes them, so their signals to the
            // window are cut now.
            widget->disconnect(this);
            widget->deleteLater(); // a row may be deleted from its own button's click
        }
        row->date->disconnect(this);
        row->pick_date->disconnect(this);
    }
    // Frees only the row records. Their pointers do not own the widgets, which belong to their Qt
    // parents and the deferred deletes above.
    rows_.clear();
}

// The refresh is needed because add_row_for fills the row before connecting its signals, so
// nothing else would recompute the summary.
void PracticeLessonsWindow::add_row() {
    add_row_for(nullptr);
    refresh_summary();
}

// Appends one row at the end of the table: a null `saved` means a new row filled from defaults,
// otherwise the lesson's values are shown. It does not refresh the summary; callers do that once
// they have added all their rows.
void PracticeLessonsWindow::add_row_for(const PracticeLesson* saved) {
    QWidget* inner = table_area_->inner();
    auto row = std::make_unique<PracticeRow>();
    PracticeRow* r = row.get();
    // Counts up from 1 and is not reset when rows are cleared, so a row rebuilt by delete_row gets
    // a new id and a callback holding the old one finds nothing.
    r->id = ++next_row_id_;

    r->date_cell = new QWidget(inner);
    auto* date_layout = new QHBoxLayout(r->date_cell);
    date_layout->setContentsMargins(0, 0, 0, 0);
    date_layout->setSpacing(2);
    r->date = new CommitLineEdit(r->date_cell);
    r->date->setObjectName(QStringLiteral("practice_date"));
    r->date->setMinimumWidth(char_width(r->date, 12));
    r->pick_date = new QPushButton(QStringLiteral("📅"), r->date_cell);
    r->pick_date->setObjectName(QStringLiteral("practice_pick_date"));
    r->pick_date->setAutoDefault(false);
    r->pick_date->setFixedWidth(char_width(r->pick_date, 3) + 12);
    date_layout->addWidget(r->date, 1);
    date_layout->addWidget(r->pick_date);

    const auto list = [inner](const QStringList& items, int chars, bool editable) {
        // Typable lists report being left (the vehicle rule runs then).
        QComboBox* combo = editable ? new CommitComboBox(inner) : new QComboBox(inner);
        combo->addItems(items);
        // Filling an empty combo box selects its first item, so the selection is cleared to keep a
        // row from starting with a value nobody chose.
        combo->setCurrentIndex(-1);
        combo->setMinimumWidth(char_width(combo, chars));
        return combo;
    };
    QStringList categories;
    for (const std::string_view value : PRACTICE_CATEGORY_VALUES) {
        categories << qt(value);
    }
    r->vehicle = list(plate_list(), 23, true);
    r->category = list(categories, 25, true);
    r->instructor = list(instructor_list(), 40, true);
    r->hours = list({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}, 8, false);
    r->start = new SmartTimeEntry(inner);
    r->end = new SmartTimeEntry(inner);
    for (SmartTimeEntry* time : {r->start, r->end}) {
        time->setAlignment(Qt::AlignCenter);
        time->setMinimumWidth(char_width(time, 13));
    }
    r->remove = new QPushButton(QStringLiteral("✖"), inner);
    r->remove->setObjectName(QStringLiteral("practice_delete_row"));
    r->remove->setAutoDefault(false);
    r->remove->setFixedWidth(char_width(r->remove, 4) + 12);

    // Values: a saved lesson's own, with the defaults of a new row for the keys it lacks.
    PracticeRowDefaults defaults{trimmed(quick_vehicle_->currentText().toStdString()),
                                 trimmed(quick_category_->currentText().toStdString()),
                                 trimmed(quick_instructor_->currentText().toStdString())};
    // Only a new row looks at the rest of the table. It is not in rows_ yet, so `others` holds
    // just the rows already there, and the two "same" boxes are passed on to decide what is
    // shared.
    if (saved == nullptr) {
        std::vector<PracticeLesson> others;
        for (int i = 0; i < row_count(); ++i) {
            others.push_back(row_lesson(i));
        }
        defaults =
            shared_row_defaults(others, std::move(defaults), same_vehicle_->isChecked(), same_instructor_->isChecked());
    }
    // Must come before the connects below: filling the fields would otherwise trigger a summary
    // for each value while the row is still missing from rows_.
    set_row_values(*r, practice_row_start(saved, defaults, vehicles()));

    // Rows start at grid row 1, leaving row 0 free. With two rows present, the new one goes to
    // grid row 3.
    const int grid_row = static_cast<int>(rows_.size()) + 1;
    table_->addWidget(r->date_cell, grid_row, 0);
    table_->addWidget(r->vehicle, grid_row, 1);
    table_->addWidget(r->category, grid_row, 2);
    table_->addWidget(r->instructor, grid_row, 3);
    table_->addWidget(r->hours, grid_row, 4);
    table_->addWidget(r->start, grid_row, 5);
    table_->addWidget(r->end, grid_row, 6);
    table_->addWidget(r->remove, grid_row, 7);
    for (QWidget* widget : std::initializer_list<QWidget*>{r->date_cell, r->vehicle, r->category, r->instructor,
                                                           r->hours, r->start, r->end, r->remove}) {
        widget->show();
    }

    // Every change of a value recomputes the summary.
    connect(r->date, &QLineEdit::textChanged, this, [this] { refresh_summary(); });
    for (QComboBox* combo : {r->vehicle, r->category, r->instructor, r->hours}) {
        connect(combo, &QComboBox::currentTextChanged, this, [this] { refresh_summary(); });
    }
    for (SmartTimeEntry* time : {r->start, r->end}) {
        connect(time, &QLineEdit::textChanged, this, [this] { refresh_summary(); });
    }
    // Turns a method taking a row index into a slot tied to the row's id. The index is looked up
    // when the signal arrives, since positions shift as rows are deleted, and a signal for a row
    // that is gone is dropped.
    const auto at = [this, id = r->id](auto action) {
        return [this, id, action] {
            if (const int index = index_of(id); index >= 0) {
                (this->*action)(index);
            }
        };
    };
    connect(r->pick_date, &QPushButton::clicked, this, at(&PracticeLessonsWindow::open_date_picker));
    // activated fires for the user's choices, not for values set in code, so a rule that writes
    // into other rows' lists does not set off their rules in turn.
    connect(r->vehicle, &QComboBox::activated, this, at(&PracticeLessonsWindow::on_vehicle_changed));
    connect(r->instructor, &QComboBox::activated, this, at(&PracticeLessonsWindow::on_instructor_changed));
    connect(r->hours, &QComboBox::activated, this, at(&PracticeLessonsWindow::auto_end));
    connect(r->start, &CommitLineEdit::committed, this, at(&PracticeLessonsWindow::auto_end));
    connect(r->end, &CommitLineEdit::committed, this, at(&PracticeLessonsWindow::sync_hours_from_times));
    connect(r->remove, &QPushButton::clicked, this, at(&PracticeLessonsWindow::delete_row));
    // Leaving the vehicle list runs the vehicle rule too.
    connect(static_cast<CommitComboBox*>(r->vehicle), &CommitComboBox::left, this,
            at(&PracticeLessonsWindow::on_vehicle_changed));

    rows_.push_back(std::move(row));
}

// Writes the values as given. add_row_for calls it before connecting signals, so a saved end time
// is not recalculated from start and hours.
void PracticeLessonsWindow::set_row_values(PracticeRow& row, const PracticeLesson& lesson) {
    row.date->setText(qt(lesson.date));
    set_combo_text(row.vehicle, qt(lesson.vehicle));
    set_combo_text(row.category, qt(lesson.category));
    set_combo_text(row.instructor, qt(lesson.instructor));
    set_combo_text(row.hours, qt(lesson.teaching_hours));
    row.start->setText(qt(lesson.start));
    row.end->setText(qt(lesson.end));
}

// Reads the fields as trimmed text without checking them, so a half-filled row gives a lesson with
// empty fields. An index out of range throws, through the at() in row().
PracticeLesson PracticeLessonsWindow::row_lesson(int index) const {
    const PracticeRow& r = row(index);
    PracticeLesson lesson;
    lesson.date = text_of(r.date);
    lesson.vehicle = text_of(r.vehicle);
    lesson.category = text_of(r.category);
    lesson.instructor = text_of(r.instructor);
    lesson.teaching_hours = text_of(r.hours);
    lesson.start = text_of(r.start);
    lesson.end = text_of(r.end);
    return lesson;
}

int PracticeLessonsWindow::index_of(int row_id) const {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i]->id == row_id) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Rebuilds the whole table from the remaining lessons, because add_row_for derives the grid
// position from the row count. Deleting the second of three rows leaves grid rows 1 and 2 filled,
// with no gap.
void PracticeLessonsWindow::delete_row(int index) {
    if (index < 0 || index >= row_count()) {
        return;
    }
    // The values live only in the widgets, so they are read out before clear_rows drops the rows.
    std::vector<PracticeLesson> lessons;
    for (int i = 0; i < row_count(); ++i) {
        if (i != index) {
            lessons.push_back(row_lesson(i));
        }
    }
    loading_ = true;
    clear_rows();
    for (const PracticeLesson& lesson : lessons) {
        add_row_for(&lesson);
    }
    // Deleting the last remaining row puts a fresh one with the quick-fill defaults in its place,
    // so the table is not left empty.
    if (lessons.empty()) {
        add_row_for(nullptr);
    }
    loading_ = false;
    refresh_summary();
}

// --- Row rules ------------------------------------------------------------------------------------

void PracticeLessonsWindow::auto_end(int index) {
    PracticeRow& r = *rows_.at(static_cast<std::size_t>(index));
    // The namespace prefix is required: inside the class, plain auto_end would name this method
    // instead of the free function.
    const auto result = korvel::auto_end(r.start->text().toStdString(), r.hours->currentText().toStdString());
    // Without a result the row stays as it is, including any end time already entered.
    if (!result) {
        return;
    }
    set_combo_text(r.hours, qt(result->hours));
    r.start->setText(qt(result->start));
    r.end->setText(qt(result->end));
}

// The reverse of auto_end: it sets hours from start and end. Setting the list in code does not
// emit activated, so auto_end does not run and replace the end time just typed.
void PracticeLessonsWindow::sync_hours_from_times(int index) {
    PracticeRow& r = *rows_.at(static_cast<std::size_t>(index));
    if (const auto hours = hours_from_times(r.start->text().toStdString(), r.end->text().toStdString())) {
        set_combo_text(r.hours, qt(*hours));
    }
}

void PracticeLessonsWindow::on_vehicle_changed(int index) {
    PracticeRow& r = *rows_.at(static_cast<std::size_t>(index));
    const std::string vehicle = text_of(r.vehicle);
    // A vehicle without a fleet category leaves the row's category alone, so a hand-entered one is
    // kept.
    if (const std::string fleet = fleet_category(vehicles(), vehicle); !fleet.empty()) {
        r.category->setEditText(qt(fleet));
    }
    if (!same_vehicle_->isChecked()) {
        return;
    }
    // Read after the fleet step, so the other rows receive the updated category. An empty one is
    // not copied and leaves theirs in place.
    const std::string category = text_of(r.category);
    for (const auto& other : rows_) {
        // The loop includes the edited row, whose text is replaced by the trimmed plate if the two
        // differ. Rows already showing the plate are skipped, but still take the category below.
        if (other->vehicle->currentText() != qt(vehicle)) {
            other->vehicle->setEditText(qt(vehicle));
        }
        if (!category.empty()) {
            other->category->setEditText(qt(category));
        }
    }
}

// With the box ticked, copies this row's instructor into every row, replacing what was there, even
// with an empty text.
void PracticeLessonsWindow::on_instructor_changed(int index) {
    if (!same_instructor_->isChecked()) {
        return;
    }
    const QString instructor = rows_.at(static_cast<std::size_t>(index))->instructor->currentText();
    for (const auto& other : rows_) {
        other->instructor->setEditText(instructor);
    }
}

void PracticeLessonsWindow::open_date_picker(int index) {
    const PracticeRow& r = row(index);
    // An empty or unreadable date opens the picker on today.
    const std::optional<QDate> start = parse_schedule_date(r.date->text().toStdString());
    const int hours = clamped_hours(r.hours->currentText());
    // show() returns at once and the choice arrives later, so the callback holds a pointer that
    // turns null if the window is destroyed, and the row's id instead of its index.
    QPointer<PracticeLessonsWindow> self(this);
    const int target = r.id;
    auto* picker = new DatePickerDialog(this, DatePickerForm::practice(), start.value_or(today()), hours,
                                        [self, target](const QString& date, int chosen) {
                                            if (self) {
                                                // The row may have been deleted meanwhile.
                                                if (const int at = self->index_of(target); at >= 0) {
                                                    self->apply_date(at, date, chosen);
                                                }
                                            }
                                        });
    picker->show();
}

// Hours are set before auto_end because that method reads them from the list. It is called
// directly since a value set in code does not emit activated.
void PracticeLessonsWindow::apply_date(int index, const QString& date_text, int hours) {
    PracticeRow& r = *rows_.at(static_cast<std::size_t>(index));
    r.date->setText(date_text);
    set_combo_text(r.hours, QString::number(std::clamp(hours, 1, 3)));
    auto_end(index);
    // Selected whole, so a plate typed next replaces the one there.
    r.vehicle->setFocus(Qt::OtherFocusReason);
    r.vehicle->lineEdit()->selectAll();
}

} // namespace korvel::ui
