/*
 * Shows the lessons of a program as a grid of editable rows and keeps dates, kinds and times in
 * line with the theory rules. The widgets themselves hold the current values: lessons() reads them
 * into a list, a rule function changes that list, and write_lessons() puts the result back into
 * the fields. Edits reach the rules through signals wired in add_row(), and the results leave as
 * status, total-hours and edited signals. A rebuild replaces every row, so handlers and the date
 * picker remember a row by its serial and look up its position when they run. Positions are valid
 * only until the next rebuild.
 */
#include "ui/lesson_table.h"

#include "core/date_time.h"
#include "core/theory_rules.h"
#include "ui/app_style.h"
#include "ui/clock.h"
#include "ui/commit_combo_box.h"
#include "ui/commit_line_edit.h"
#include "ui/date_picker_dialog.h"
#include "ui/scrollable_frame.h"
#include "ui/smart_time_entry.h"
#include "ui/user_dialogs.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace korvel::ui {
namespace {

struct Column {
    const char* header;
    int chars;
};

// The order must match Row::cells(), because header and cell are placed by the same column number.
// build() also stretches columns 1 and 6 by number, so moving an entry means changing those places
// too. The second value is a minimum width in characters, which char_width() turns into pixels.
constexpr Column COLUMNS[] = {
    {"ΗΜΕΡΟΜΗΝΙΑ", 16},
    {"ΔΙΔΑΣΚΩΝ", 35},
    {"ΕΙΔΟΣ ΕΚΠΑΙΔΕΥΣΗΣ", 22},
    {"ΩΡΕΣ", 8},
    {"ΩΡΑ ΕΝΑΡΞΗΣ", 14},
    {"ΩΡΑ ΛΗΞΗΣ", 14},
    {"ΠΕΡΙΓΡΑΦΗ ΕΚΠΑΙΔΕΥΤΙΚΗΣ ΕΝΟΤΗΤΑΣ", 75},
};
// Must equal the number of entries in COLUMNS: add_headers() indexes the array up to this count,
// and the empty-table text spans it.
constexpr int COLUMN_COUNT = 7;

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

// Trims as well as converts, so " 0800 " in a field reaches the rules as "0800".
std::string s(const QString& text) {
    return text.trimmed().toStdString();
}

// The rules work on trimmed values and write every row back after each of them, also while the
// user is typing in a row (the idle refresh recounts the kinds). A field that differs from its
// value only by white space at its ends is left alone, or the blank between two typed words would
// vanish as it is typed.
void set_text_if_changed(QLineEdit* entry, const std::string& value) {
    const QString text = q(value);
    // Only the field's side is trimmed. A value with white space at its own ends would never
    // compare equal and would be written again on each call.
    if (entry->text().trimmed() != text) {
        entry->setText(text);
        // setText leaves the cursor at the end, which would scroll a long text so that its
        // beginning is out of sight.
        entry->setCursorPosition(0);
    }
}

// Compares and sets the edit text, not the list index, so a value that is not among the choices
// can be shown as well.
void set_combo_text_if_changed(QComboBox* combo, const std::string& value) {
    const QString text = q(value);
    if (combo->currentText().trimmed() != text) {
        combo->setEditText(text);
    }
}

} // namespace

// One table line: its widgets plus the values that have no field. The widget pointers do not own
// anything; the widgets belong to their Qt parents, and clear_rows() disposes of them explicitly.
struct LessonTable::Row {
    // Taken from a counter that clear_rows() does not reset, so a serial kept from before a
    // rebuild matches no new row.
    int serial = 0;
    // Has no field of its own; it is carried from the source row to lessons() so that a lesson
    // keeps its identity through edits.
    Json lesson_id;
    std::string catalogue_kind;
    std::string catalogue_description;
    // Handed out by catalogue_days() to the scheduler and to the picker's proposal of hours.
    int catalogue_day = 0;
    CommitLineEdit* date = nullptr;
    QPushButton* picker = nullptr;
    // Holds the date field and the picker button as children, so the two take one grid column and
    // are hidden and deleted together.
    QWidget* date_cell = nullptr;
    QComboBox* instructor = nullptr;
    QComboBox* kind = nullptr;
    QLineEdit* hours = nullptr;
    SmartTimeEntry* start = nullptr;
    SmartTimeEntry* end = nullptr;
    QLineEdit* description = nullptr;

    // Left to right in the order of COLUMNS. The date field and picker button are absent because
    // date_cell stands for both. Placement, height and disposal all go through this list, so a
    // widget left out of it would outlive its row.
    std::vector<QWidget*> cells() const { return {date_cell, instructor, kind, hours, start, end, description}; }
};

LessonTable::LessonTable(UserDialogs& dialogs, QWidget* parent) : QWidget(parent), dialogs_(dialogs) {
    setObjectName(QStringLiteral("lesson_table"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    scroll_ = new ScrollableFrame(this);
    layout->addWidget(scroll_);
    auto* inner_layout = new QVBoxLayout(scroll_->inner());
    inner_layout->setContentsMargins(0, 0, 0, 0);
    grid_ = new QGridLayout;
    grid_->setSpacing(1);
    inner_layout->addLayout(grid_);
    inner_layout->addStretch(1); // rows stay at the top
    // Comes last because it adds widgets to both the scroll area and the grid.
    draw_empty_table();
}

// Defined here, where Row is a complete type, since destroying the owned rows needs its
// definition.
LessonTable::~LessonTable() = default;

void LessonTable::clear_rows() {
    showing_empty_ = false;
    // The rows leave the table before their widgets go, so a field that loses the focus on its
    // way out commits into nothing.
    const auto old_rows = std::move(rows_);
    // A moved-from vector is only guaranteed to be valid, not empty; this makes it empty.
    rows_.clear();
    for (const auto& row : old_rows) {
        for (QWidget* cell : row->cells()) {
            cell->hide();
            // Deletion waits for the event loop, so a widget whose own signal led to this rebuild
            // still exists while that signal returns. Hiding it first takes it off the screen in
            // the meantime.
            cell->deleteLater();
        }
    }
    for (QWidget* widget : fixed_widgets_) {
        widget->hide();
        widget->deleteLater();
    }
    fixed_widgets_.clear();
    // The grid forgets the deleted cells' places so that the next table starts at row 0.
    while (QLayoutItem* item = grid_->takeAt(0)) {
        // takeAt() passes the layout item to the caller. Deleting it frees only the item; the
        // widget goes through deleteLater() above.
        delete item;
    }
    // Stretch belongs to the grid, not to its cells, so the factors set by build() would otherwise
    // carry over to the empty table.
    for (int column = 0; column < COLUMN_COUNT; ++column) {
        grid_->setColumnStretch(column, 0);
    }
}

void LessonTable::add_headers() {
    std::vector<QLabel*> headers;
    for (int column = 0; column < COLUMN_COUNT; ++column) {
        auto* header = new QLabel(QString::fromUtf8(COLUMNS[column].header), scroll_->inner());
        set_style_name(header, "Header");
        header->setAlignment(Qt::AlignCenter);
        header->setMinimumWidth(char_width(header, COLUMNS[column].chars));
        grid_->addWidget(header, 0, column);
        // Registered here so that clear_rows() disposes of the headers and height_for_rows()
        // counts them; the separate list is for the scroll area's sticky headers.
        fixed_widgets_.push_back(header);
        headers.push_back(header);
        header->show();
    }
    scroll_->set_sticky_headers(headers);
}

void LessonTable::draw_empty_table() {
    if (showing_empty_) {
        // A new window and its first (empty) program, or "Νέο" twice: the same widgets stay.
        scroll_->scroll_to_top();
        update_total_hours();
        return;
    }
    clear_rows();
    category_.clear();
    add_headers();
    auto* invitation =
        new QLabel(QStringLiteral("Ανοίξτε ένα PDF ΔΕΕ και επιλέξτε είδος εκπαίδευσης."), scroll_->inner());
    invitation->setObjectName(QStringLiteral("empty_table_text"));
    set_style_name(invitation, "White");
    invitation->setContentsMargins(18, 18, 18, 18);
    // Row 1, below the headers, across all columns.
    grid_->addWidget(invitation, 1, 0, 1, COLUMN_COUNT);
    fixed_widgets_.push_back(invitation);
    invitation->show();
    scroll_->scroll_to_top();
    update_total_hours();
    // Set at the end because clear_rows() above resets it.
    showing_empty_ = true;
}

void LessonTable::build(const std::vector<LessonRow>& rows, const std::vector<std::string>& kind_choices,
                        const std::string& category, const QStringList& instructors) {
    // No painting while old rows are replaced by new ones. Each path out of this method must turn
    // updates on again, or the table stays frozen.
    setUpdatesEnabled(false);
    clear_rows();
    category_ = category;
    add_headers();
    for (const LessonRow& row : rows) {
        add_row(row, kind_choices, instructors);
    }
    // The instructor and description columns share the spare width; the others keep their minimum.
    grid_->setColumnStretch(1, 1);
    grid_->setColumnStretch(6, 1);
    // Another candidate, project or program starts at its first row, headers in sight.
    scroll_->scroll_to_top();
    setUpdatesEnabled(true);
    recalculate_kinds_by_date();
    // Called explicitly because add_row() fills the date fields before it connects their signals,
    // so filling them did not update the total.
    update_total_hours();
    Q_EMIT status(QStringLiteral("Δημιουργήθηκαν %1 γραμμές για: %2.").arg(rows.size()).arg(q(category)));
}

// Creates the widgets, fills them, places them and only then connects them, so that loading a row
// does not count as an edit by the user.
void LessonTable::add_row(const LessonRow& source, const std::vector<std::string>& kind_choices,
                          const QStringList& instructors) {
    auto row = std::make_unique<Row>();
    row->serial = next_serial_++;
    row->lesson_id = source.lesson.lesson_id;
    row->catalogue_kind = source.catalogue_kind;
    row->catalogue_description = source.catalogue_description;
    row->catalogue_day = source.catalogue_day;
    const int index = static_cast<int>(rows_.size());
    // Grid row 0 holds the headers, so the first lesson (index 0) goes to grid row 1.
    const int grid_row = index + 1;
    QWidget* inner = scroll_->inner();
    // Makes object names unique per position: the first row's date field is "date_0", the second's
    // "date_1".
    const QString suffix = QStringLiteral("_%1").arg(index);

    row->date_cell = new QWidget(inner);
    auto* date_line = new QHBoxLayout(row->date_cell);
    date_line->setContentsMargins(0, 0, 0, 0);
    date_line->setSpacing(2);
    row->date = new CommitLineEdit(row->date_cell);
    row->date->setObjectName(QStringLiteral("date") + suffix);
    row->date->setMinimumWidth(char_width(row->date, 12));
    row->date->setText(q(source.lesson.date));
    row->picker = new QPushButton(QStringLiteral("📅"), row->date_cell);
    row->picker->setObjectName(QStringLiteral("pick_date") + suffix);
    row->picker->setFixedWidth(char_width(row->picker, 3) + 8);
    // Inside a dialog, an auto-default button could be pressed by Enter typed in a field, which
    // would open the picker unasked.
    row->picker->setAutoDefault(false);
    set_style_name(row->picker, "Picker");
    date_line->addWidget(row->date, 1);
    date_line->addWidget(row->picker);

    auto* instructor = new CommitComboBox(inner);
    row->instructor = instructor;
    row->instructor->setObjectName(QStringLiteral("instructor") + suffix);
    row->instructor->addItems(instructors);
    // Adding items to an empty combo box selects the first one. Clearing the selection keeps that
    // name from standing in for the lesson's own, which is set next and need not be in the list.
    row->instructor->setCurrentIndex(-1);
    row->instructor->setEditText(q(source.lesson.instructor));
    row->instructor->setMinimumWidth(char_width(row->instructor, 35));

    row->kind = new QComboBox(inner);
    row->kind->setObjectName(QStringLiteral("kind") + suffix);
    row->kind->setEditable(true);
    // Without this, Enter on a typed kind would add it to the row's choices.
    row->kind->setInsertPolicy(QComboBox::NoInsert);
    for (const std::string& choice : kind_choices) {
        row->kind->addItem(q(choice));
    }
    row->kind->setCurrentIndex(-1);
    row->kind->setEditText(q(source.lesson.kind));
    row->kind->setMinimumWidth(char_width(row->kind, 22));

    row->hours = new QLineEdit(q(source.lesson.hours), inner);
    row->hours->setObjectName(QStringLiteral("hours") + suffix);
    row->hours->setReadOnly(true);
    row->hours->setAlignment(Qt::AlignCenter);
    row->hours->setMinimumWidth(char_width(row->hours, 8));

    row->start = new SmartTimeEntry(inner);
    row->start->setObjectName(QStringLiteral("start") + suffix);
    row->start->setText(q(source.lesson.start));
    row->end = new SmartTimeEntry(inner);
    row->end->setObjectName(QStringLiteral("end") + suffix);
    row->end->setText(q(source.lesson.end));
    for (SmartTimeEntry* time : {row->start, row->end}) {
        time->setMinimumWidth(char_width(time, 14));
    }

    row->description = new QLineEdit(q(source.lesson.description), inner);
    row->description->setObjectName(QStringLiteral("description") + suffix);
    row->description->setReadOnly(true);
    row->description->setMinimumWidth(char_width(row->description, 75));
    row->description->setCursorPosition(0);
    // Gives the full text when the column is too narrow for it.
    row->description->setToolTip(q(source.lesson.description));

    int column = 0;
    for (QWidget* cell : row->cells()) {
        grid_->addWidget(cell, grid_row, column++);
        cell->show();
    }

    // Wiring: every change asks for a refresh of the declaration buttons; the date also
    // recounts the hours; commits apply the day rules.
    Row* r = row.get();
    const auto edited = [this] { Q_EMIT this->edited(); };
    connect(r->date, &QLineEdit::textChanged, this, [this] {
        update_total_hours();
        Q_EMIT this->edited();
    });
    connect(r->instructor, &QComboBox::editTextChanged, this, edited);
    connect(r->kind, &QComboBox::editTextChanged, this, edited);
    connect(r->hours, &QLineEdit::textChanged, this, edited);
    connect(r->start, &QLineEdit::textChanged, this, edited);
    connect(r->end, &QLineEdit::textChanged, this, edited);
    connect(r->description, &QLineEdit::textChanged, this, edited);
    // The handlers below capture the serial, not the index or the row pointer. Each looks up the
    // position when its signal arrives and does nothing if the row is gone.
    const int serial = r->serial;
    connect(r->date, &CommitLineEdit::committed, this, [this, serial] {
        if (const int i = index_of_serial(serial); i >= 0) {
            on_date_committed(i);
        }
    });
    connect(r->picker, &QPushButton::clicked, this, [this, serial] {
        if (const int i = index_of_serial(serial); i >= 0) {
            open_date_picker(i);
        }
    });
    connect(r->start, &CommitLineEdit::committed, this, [this, serial] {
        if (const int i = index_of_serial(serial); i >= 0) {
            on_start_time_committed(i);
        }
    });
    connect(r->end, &CommitLineEdit::committed, this, [this, serial] {
        if (const int i = index_of_serial(serial); i >= 0) {
            on_end_time_committed(i);
        }
    });
    // activated comes from the user's choice only, so names written by write_lessons() or
    // fill_instructors() do not raise instructor_changed.
    connect(r->instructor, qOverload<int>(&QComboBox::activated), this, [this, serial] {
        if (const int i = index_of_serial(serial); i >= 0) {
            Q_EMIT instructor_changed(i);
        }
    });
    connect(instructor, &CommitComboBox::left, this, [this, serial] {
        // Deferred: the focus may be leaving because the table is being rebuilt.
        QTimer::singleShot(0, this, [this, serial] {
            if (const int row = index_of_serial(serial); row >= 0) {
                Q_EMIT instructor_changed(row);
            }
        });
    });
    // Only the owning pointer moves; the Row and its widgets stay where they are.
    rows_.push_back(std::move(row));
}

// Shared by the picker and the scheduler, which treat a refusal differently: apply_date_to_rows()
// drops the whole change, while apply_schedule() plans again without replacing dates.
bool LessonTable::ask_replace_dates() {
    return dialogs_.question(window(), QStringLiteral("Αλλαγή ημερομηνίας"),
                             QStringLiteral("Ορισμένες από τις επόμενες γραμμές έχουν ήδη άλλη ημερομηνία. Να "
                                            "αντικατασταθούν;"),
                             UserDialogs::Answer::No);
}

int LessonTable::index_of_serial(int serial) const {
    for (int i = 0; i < row_count(); ++i) {
        if (rows_[i]->serial == serial) {
            return i;
        }
    }
    return -1;
}

// The reverse of index_of_serial(); 0 stands for a row outside the table.
int LessonTable::row_serial(int row) const {
    return row >= 0 && row < row_count() ? rows_[row]->serial : 0;
}

// Reads the fields as they are now, half-typed text included. Entry i is row i, which
// write_lessons() and the rule calls depend on.
std::vector<TheoryLesson> LessonTable::lessons() const {
    std::vector<TheoryLesson> result;
    result.reserve(rows_.size());
    for (const auto& row : rows_) {
        TheoryLesson lesson;
        lesson.date = s(row->date->text());
        lesson.instructor = s(row->instructor->currentText());
        lesson.kind = s(row->kind->currentText());
        lesson.hours = s(row->hours->text());
        lesson.start = s(row->start->text());
        lesson.end = s(row->end->text());
        lesson.description = s(row->description->text());
        lesson.lesson_id = row->lesson_id;
        result.push_back(std::move(lesson));
    }
    return result;
}

int LessonTable::height_for_rows(int rows) const {
    // From the cells' own heights: the grid gives each row its tallest cell and the spare
    // height to the stretch below the rows, so this holds before the table is laid out too.
    int height = 0;
    for (QWidget* widget : fixed_widgets_) {
        height = std::max(height, widget->sizeHint().height());
    }
    // Asking for 10 rows of a 4-row table measures 4, and a negative count measures none.
    rows = std::clamp(rows, 0, row_count());
    for (int i = 0; i < rows; ++i) {
        int tallest = 0;
        for (QWidget* cell : rows_[i]->cells()) {
            tallest = std::max(tallest, cell->sizeHint().height());
        }
        // With a 24-pixel header, spacing 1 and two rows of 28, the result is 24 + 29 + 29 = 82.
        height += grid_->verticalSpacing() + tallest;
    }
    return height;
}

// Parallel to lessons(): the same length and order, as the scheduling calls take both lists.
std::vector<int> LessonTable::catalogue_days() const {
    std::vector<int> days;
    days.reserve(rows_.size());
    for (const auto& row : rows_) {
        days.push_back(row->catalogue_day);
    }
    return days;
}

// Pairs lessons with rows by position and stops at the shorter list. Hours, description and lesson
// id are not written back, so a rule's change to those would not show. Fields that do change emit
// their signals, so edited can fire several times during one call.
void LessonTable::write_lessons(const std::vector<TheoryLesson>& lessons) {
    for (std::size_t i = 0; i < lessons.size() && i < rows_.size(); ++i) {
        Row& row = *rows_[i];
        set_text_if_changed(row.date, lessons[i].date);
        set_combo_text_if_changed(row.instructor, lessons[i].instructor);
        set_combo_text_if_changed(row.kind, lessons[i].kind);
        set_text_if_changed(row.start, lessons[i].start);
        set_text_if_changed(row.end, lessons[i].end);
    }
}

// Like the accessors after it, gives null for a row outside the table. The widget stays the
// table's own and is deleted after the next rebuild, so callers should not keep the pointer.
CommitLineEdit* LessonTable::date_entry(int row) const {
    return row >= 0 && row < row_count() ? rows_[row]->date : nullptr;
}
QPushButton* LessonTable::picker_button(int row) const {
    return row >= 0 && row < row_count() ? rows_[row]->picker : nullptr;
}
QComboBox* LessonTable::instructor_selector(int row) const {
    return row >= 0 && row < row_count() ? rows_[row]->instructor : nullptr;
}
QComboBox* LessonTable::kind_selector(int row) const {
    return row >= 0 && row < row_count() ? rows_[row]->kind : nullptr;
}
QLineEdit* LessonTable::hours_entry(int row) const {
    return row >= 0 && row < row_count() ? rows_[row]->hours : nullptr;
}
SmartTimeEntry* LessonTable::start_entry(int row) const {
    return row >= 0 && row < row_count() ? rows_[row]->start : nullptr;
}
SmartTimeEntry* LessonTable::end_entry(int row) const {
    return row >= 0 && row < row_count() ? rows_[row]->end : nullptr;
}
QLineEdit* LessonTable::description_entry(int row) const {
    return row >= 0 && row < row_count() ? rows_[row]->description : nullptr;
}

void LessonTable::recalculate_kinds_by_date() {
    std::vector<TheoryLesson> current = lessons();
    // Qualified because the method of the same name would otherwise hide the rule function.
    korvel::recalculate_kinds_by_date(category_, current);
    write_lessons(current);
}

void LessonTable::update_total_hours() {
    const QString text = q(korvel::total_hours_text(total_hours(lessons())));
    // Runs on each keystroke in a date field, so the signal is sent only when the text differs
    // from the last one sent.
    if (text != total_text_) {
        total_text_ = text;
        Q_EMIT total_hours_changed(text);
    }
}

void LessonTable::on_date_committed(int row) {
    if (row < 0 || row >= row_count()) {
        return;
    }
    CommitLineEdit* entry = rows_[row]->date;
    // Text that is not a date stays as typed; the recount below runs either way.
    if (const auto date = parse_date(entry->text().toStdString())) {
        set_text_if_changed(entry, format_date(*date));
    }
    recalculate_kinds_by_date();
    update_total_hours();
    // Times are filled only from a start that is already there; a new date alone does not invent
    // one.
    if (!rows_[row]->start->text().trimmed().isEmpty()) {
        std::vector<TheoryLesson> current = lessons();
        const DayTimesResult result = auto_fill_day_times(current, static_cast<std::size_t>(row));
        write_lessons(current);
        if (!result.status.empty()) {
            Q_EMIT status(q(result.status));
        }
    }
}

void LessonTable::on_start_time_committed(int row) {
    if (row < 0 || row >= row_count()) {
        return;
    }
    SmartTimeEntry* entry = rows_[row]->start;
    const auto value = normalize_time(entry->text().toStdString(), true);
    // An unreadable start stays as typed and leaves the other times alone.
    if (!value) {
        return;
    }
    set_text_if_changed(entry, *value);
    std::vector<TheoryLesson> current = lessons();
    const DayTimesResult result = auto_fill_day_times(current, static_cast<std::size_t>(row));
    write_lessons(current);
    if (!result.status.empty()) {
        Q_EMIT status(q(result.status));
    }
}

// Only tidies its own field. Unlike a start time, a committed end does not refill the day's times.
void LessonTable::on_end_time_committed(int row) {
    if (row < 0 || row >= row_count()) {
        return;
    }
    SmartTimeEntry* entry = rows_[row]->end;
    if (const auto value = normalize_time(entry->text().toStdString(), true)) {
        set_text_if_changed(entry, *value);
    }
}

void LessonTable::open_date_picker(int row) {
    if (row < 0 || row >= row_count()) {
        return;
    }
    const std::vector<TheoryLesson> current = lessons();
    const QDate now_date = today();
    const QDate start = picker_start_date(current[row], now_date);
    // The hours of the catalogue day the row begins (what is left of it for a row inside one);
    // the count of rows on the row's date only where no catalogue day is known.
    const int hours = catalogue_day_hours(catalogue_days(), static_cast<std::size_t>(row))
                          .value_or(default_picker_hours(current, static_cast<std::size_t>(row), now_date));
    // The picker is opened with show(), so the table can be rebuilt before a date is chosen. The
    // callback therefore takes the serial and lets apply_date_to_rows() find the row again.
    const int serial = rows_[row]->serial;
    auto* picker = new DatePickerDialog(window(), start, hours, [this, serial](const QString& date, int chosen) {
        apply_date_to_rows(serial, date, chosen);
    });
    picker->show();
}

void LessonTable::apply_date_to_rows(int serial, const QString& date_text, int hours) {
    const int first = index_of_serial(serial);
    if (first < 0) {
        return; // the table was rebuilt while the picker was open
    }
    // One choice covers one to four rows, starting with the picked one.
    hours = std::clamp(hours, 1, 4);
    // In a 10-row table with first = 8, a choice of 4 hours leaves 2 rows: the warning names 2 and
    // only those are dated.
    const int available = row_count() - first;
    if (available < hours) {
        hours = available;
        dialogs_.warning(window(), QStringLiteral("Ημερομηνία μαθημάτων"),
                         QStringLiteral("Υπάρχουν μόνο %1 διαθέσιμες γραμμές από αυτό το σημείο. Η ημερομηνία θα "
                                        "εφαρμοστεί σε αυτές.")
                             .arg(available));
    }
    const QString date = date_text.trimmed();
    // All affected rows are checked before any is written, so a refusal leaves the table as it
    // was. Empty dates and dates equal to the new one need no question.
    bool other_dates = false;
    for (int i = first; i < first + hours; ++i) {
        const QString existing = rows_[i]->date->text().trimmed();
        other_dates = other_dates || (!existing.isEmpty() && existing != date);
    }
    if (other_dates && !ask_replace_dates()) {
        return;
    }
    for (int i = first; i < first + hours; ++i) {
        set_text_if_changed(rows_[i]->date, date.toStdString());
    }
    // Follows the writing of all dates, so the kinds are counted from the finished set and not
    // from a partly dated one.
    recalculate_kinds_by_date();
    update_total_hours();
    if (!rows_[first]->start->text().trimmed().isEmpty()) {
        std::vector<TheoryLesson> current = lessons();
        // The returned status is not shown here; the message at the end of this method is the one
        // the user gets.
        auto_fill_day_times(current, static_cast<std::size_t>(first));
        write_lessons(current);
    }
    // The whole start is selected, so the time typed next replaces it.
    rows_[first]->start->setFocus(Qt::OtherFocusReason);
    rows_[first]->start->selectAll();
    Q_EMIT status(QStringLiteral("Η ημερομηνία %1 εφαρμόστηκε σε %2 ώρα/ώρες. Πληκτρολογήστε μόνο την πρώτη ώρα "
                                 "έναρξης, π.χ. 0800.")
                      .arg(date)
                      .arg(hours));
}

ScheduleResult LessonTable::apply_schedule(ScheduleRequest request, const QString& title,
                                           const ScheduleRefusal& refusal) {
    // Read once: a second attempt after a refused replacement starts from the same rows as the
    // first, since nothing is written until a result is accepted.
    const std::vector<TheoryLesson> current = lessons();
    const std::vector<int> days = catalogue_days();
    // Lets the caller veto a plan that the scheduler accepted. An error from the scheduler is
    // kept, and an empty refusal function is skipped.
    const auto refuse = [&](ScheduleResult& result) {
        if (result.error.empty() && refusal) {
            result.error = refusal(result.rows);
        }
    };
    // The first attempt assumes that dated rows may be replaced, whatever the caller set; its
    // result tells whether the question is needed at all.
    request.replace_dated = true;
    ScheduleResult result = schedule_program(current, days, category_, request);
    // Refused before the question, which would be asked in vain.
    refuse(result);
    if (result.error.empty() && result.changes_dated_rows && !ask_replace_dates()) {
        request.replace_dated = false;
        // The second plan keeps the dated rows. It can fail where the first did not, so it goes
        // through the same refusal and the error check below.
        result = schedule_program(current, days, category_, request);
        refuse(result);
    }
    // On an error no field is touched, and the caller finds the reason in the returned result.
    if (!result.error.empty()) {
        dialogs_.warning(window(), title, q(result.error));
        return result;
    }
    write_lessons(result.rows);
    update_total_hours();
    Q_EMIT status(q(result.status));
    return result;
}

void LessonTable::fill_instructors(const QString& instructor, bool only_empty) {
    for (const auto& row : rows_) {
        // A field with nothing but white space counts as empty.
        if (!only_empty || row->instructor->currentText().trimmed().isEmpty()) {
            set_combo_text_if_changed(row->instructor, instructor.toStdString());
        }
    }
}

// A row outside the table and a blank field both give an empty text, so callers cannot tell them
// apart by it.
QString LessonTable::instructor(int row) const {
    return row >= 0 && row < row_count() ? rows_[row]->instructor->currentText().trimmed() : QString();
}

void LessonTable::set_instructor_list(const QStringList& names) {
    for (const auto& row : rows_) {
        // Saved because clear() also wipes the edit text; a name missing from the new list is
        // still shown afterwards.
        const QString shown = row->instructor->currentText();
        // Emptying and refilling the list would emit editTextChanged, and with it edited, although
        // the shown name ends up the same. The block ends with each row's turn of the loop.
        const QSignalBlocker block(row->instructor);
        row->instructor->clear();
        row->instructor->addItems(names);
        row->instructor->setCurrentIndex(-1);
        row->instructor->setEditText(shown);
    }
}

} // namespace korvel::ui
