/*
 * Edits the practice programs of a candidate, one for each protocol, while showing the rows of one
 * at a time. programs_ holds them all and current_ names the one on screen, whose latest values
 * live in the widgets. load_program() fills the widgets from programs_, and
 * write_back_current_program() copies them back; that has to happen before anything reads across
 * programs or switches. Checks, totals and exports therefore start with a write-back, and loading_
 * holds refreshes off while rows are being built. Closing hands everything to the host.
 */
#include "ui/practice_lessons_window.h"

#include "core/practice_rules.h"
#include "ui/app_style.h"
#include "ui/practice_window_host.h"
#include "ui/scrollable_frame.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvel::ui {

namespace {

// Core texts are UTF-8 and the widgets take QString; toStdString() is the way back.
QString qt(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// NoInsert keeps typed text from joining the list when Enter is pressed. Filling an empty combo
// box selects its first item, so the index is reset to -1 to start with no value chosen.
QComboBox* typable_list(QWidget* parent, const QStringList& items, int chars, const char* name) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->addItems(items);
    combo->setCurrentIndex(-1);
    combo->setMinimumWidth(char_width(combo, chars));
    return combo;
}

// Replaces the offered entries and keeps the text shown.
void offer(QComboBox* combo, const QStringList& items) {
    // Clearing and refilling change the current text, and without the blocker each change would
    // signal as if the value had been edited. The text is read before clear() drops it, and put
    // back even when it is no longer among the items, so a row keeps a plate that was removed from
    // the list.
    const QSignalBlocker block(combo);
    const QString text = combo->currentText();
    combo->clear();
    combo->addItems(items);
    combo->setCurrentIndex(-1);
    combo->setEditText(text);
}

QStringList practice_categories() {
    QStringList list;
    for (const std::string_view value : PRACTICE_CATEGORY_VALUES) {
        list << qt(value);
    }
    return list;
}

} // namespace

// Qt::Window makes this a window of its own although it may have a parent. The order below
// matters: the programs are paired first, the widgets are built next, and load_program() comes
// last because it writes into those widgets.
PracticeLessonsWindow::PracticeLessonsWindow(PracticeWindowHost& host, std::vector<PracticeProgram> initial_programs,
                                             std::vector<FlatPracticeLesson> legacy_lessons, QWidget* parent)
    : QWidget(parent, Qt::Window), host_(host) {
    setObjectName(QStringLiteral("practice_window"));
    setWindowTitle(QStringLiteral("Πρακτικά Μαθήματα Οδήγησης"));
    resize(1450, 850);
    setMinimumSize(1050, 680);

    programs_ = pair_practice_programs(host_.all_theory_programs(), initial_programs, legacy_lessons);
    build_layout();
    // front() needs a non-empty list, so pairing has to yield at least one program.
    const PracticeProgram& first = programs_.front();
    quick_category_->setEditText(qt(first.practice_category));
    quick_instructor_->setEditText(first.default_instructor.empty() ? host_.default_instructor()
                                                                    : qt(first.default_instructor));
    load_program(0);
}

PracticeLessonsWindow::~PracticeLessonsWindow() = default;

// --- Layout ---------------------------------------------------------------------------------------

void PracticeLessonsWindow::build_layout() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* banner = new QLabel(QStringLiteral("ΠΡΑΚΤΙΚΑ ΜΑΘΗΜΑΤΑ ΟΔΗΓΗΣΗΣ"), this);
    set_style_name(banner, "Title");
    banner->setAlignment(Qt::AlignCenter);
    layout->addWidget(banner);
    layout->addWidget(build_toolbar());

    const Student student = host_.project_without_practice_window().student;
    // Passing all four values to one arg() call fills the places in a single pass, so a name that
    // happens to contain "%1" is not filled in again.
    candidate_line_ = new QLabel(
        QStringLiteral("Υποψήφιος: %1 %2 | Πατέρας: %3 | ΔΕΕ: %4")
            .arg(qt(student.last_name), qt(student.first_name), qt(student.father_name), host_.protocol_summary()),
        this);
    candidate_line_->setObjectName(QStringLiteral("candidate_line"));
    candidate_line_->setContentsMargins(14, 4, 14, 4);
    layout->addWidget(candidate_line_);

    if (host_.has_b_and_moto_protocols()) {
        auto* indicator = new QLabel(QStringLiteral("ΔΕΕ ΜΕ 2 ΚΑΤΗΓΟΡΙΕΣ: ΕΡΑΣΙΤΕΧΝΙΚΗ Β + ΜΟΤΟ"), this);
        indicator->setObjectName(QStringLiteral("two_categories"));
        set_style_name(indicator, "Indicator");
        auto* holder = new QHBoxLayout;
        holder->setContentsMargins(12, 0, 12, 5);
        holder->addWidget(indicator);
        layout->addLayout(holder);
    }

    auto* help = new QGroupBox(QStringLiteral("Οδηγίες πρακτικών μαθημάτων"), this);
    help->setObjectName(QStringLiteral("practice_help"));
    set_style_name(help, "Card");
    auto* help_layout = new QVBoxLayout(help);
    help_layout->setContentsMargins(12, 12, 12, 12);
    auto* help_text = new QLabel(
        QStringLiteral(
            "1. Κάθε πρωτόκολλο του ΔΕΕ έχει ανεξάρτητο πρακτικό πρόγραμμα. Επιλέξτε το σωστό πρωτόκολλο πριν "
            "συμπληρώσετε γραμμές.\n"
            "2. Δηλώστε κατηγορία, όχημα και εκπαιδευτή. Με τις επιλογές «Ίδιο όχημα» και «Ίδιος εκπαιδευτής» "
            "εφαρμόζονται στις γραμμές του επιλεγμένου πρωτοκόλλου.\n"
            "3. Πατήστε 📅 στη γραμμή και επιλέξτε ημερομηνία και διάρκεια 1-3 διδακτικών ωρών. Κάθε διδακτική ώρα "
            "είναι 45 λεπτά.\n"
            "4. Η ώρα μπορεί να γραφτεί χωρίς άνω και κάτω τελεία, π.χ. 0830. Η λήξη υπολογίζεται αυτόματα από τη "
            "διάρκεια.\n"
            "5. Η εφαρμογή ελέγχει το συνολικό όριο 3 ωρών ανά ημέρα, επικαλύψεις και ότι τα πρακτικά αρχίζουν μετά "
            "τα θεωρητικά του αντίστοιχου πρωτοκόλλου.\n"
            "6. Για κάθε πρωτόκολλο δημιουργείται ξεχωριστή δήλωση PDF. Το Excel διατηρεί ξεχωριστό φύλλο ανά "
            "πρωτόκολλο. Στο PDF υπογράφει ο Ιδιοκτήτης της Σχολής."),
        help);
    help_text->setWordWrap(true);
    help_text->setMaximumWidth(1380);
    set_style_name(help_text, "White");
    help_layout->addWidget(help_text);
    help_frame_ = help;
    // Starts hidden, in step with the ▼ text of the toggle button; toggle_help() changes the two
    // together.
    help_frame_->hide();
    auto* help_holder = new QHBoxLayout;
    help_holder->setContentsMargins(12, 0, 12, 8);
    help_holder->addWidget(help_frame_);
    layout->addLayout(help_holder);

    layout->addWidget(build_program_box());
    layout->addWidget(build_quick_fill());

    table_area_ = new ScrollableFrame(this);
    table_area_->setObjectName(QStringLiteral("practice_scroll"));
    auto* inner_layout = new QVBoxLayout(table_area_->inner());
    inner_layout->setContentsMargins(0, 0, 0, 0);
    table_ = new QGridLayout;
    table_->setSpacing(1);
    inner_layout->addLayout(table_);
    // Takes the height left over below the table, so a few rows stay at the top instead of
    // spreading out.
    inner_layout->addStretch(1);
    auto* table_holder = new QHBoxLayout;
    table_holder->setContentsMargins(12, 0, 12, 8);
    table_holder->addWidget(table_area_);
    // The table area is the one part given a stretch factor, so it receives the extra height when
    // the window grows.
    layout->addLayout(table_holder, 1);
    // Needs table_ and table_area_, and fills grid row 0.
    draw_headers();

    auto* bottom = new QVBoxLayout;
    bottom->setContentsMargins(12, 6, 12, 6);
    bottom->setSpacing(3);
    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("practice_summary"));
    set_style_name(summary_, "TotalHours");
    check_ = new QLabel(this);
    check_->setObjectName(QStringLiteral("practice_check"));
    set_colours(check_, QColor(0x8a, 0x1c, 0x1c));
    // Several rule messages can share this line, so it wraps instead of widening the window.
    check_->setWordWrap(true);
    check_->setMaximumWidth(1350);
    bottom->addWidget(summary_);
    bottom->addWidget(check_);
    layout->addLayout(bottom);
}

QWidget* PracticeLessonsWindow::build_toolbar() {
    auto* bar = new QFrame(this);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(12, 9, 12, 9);
    layout->setSpacing(4);
    // The action is a generic parameter because every lambda passed in has a type of its own;
    // connect() stores a copy, so it outlives this function. Using the window as context ends the
    // connection when the window is destroyed.
    const auto button = [&](const QString& text, const char* name, auto action) {
        auto* b = new QPushButton(text, bar);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, action);
        return b;
    };
    layout->addWidget(button(QStringLiteral("➕ Προσθήκη πρακτικού"), "add_row", [this] { add_row(); }));
    layout->addWidget(button(QStringLiteral("Ρύθμιση οχημάτων"), "vehicles", [this] { open_vehicle_dialog(); }));
    layout->addWidget(
        button(QStringLiteral("Αποθήκευση έργου"), "save_project", [this] { host_.save_project_action(); }));
    layout->addWidget(button(QStringLiteral("Excel πρακτικών"), "export_excel", [this] { export_excel(); }));
    layout->addWidget(button(QStringLiteral("Δημιουργία δηλώσεων πρακτικών"), "export_pdf", [this] { export_pdf(); }));
    help_toggle_ = button(QStringLiteral("Οδηγίες πρακτικών ▼"), "help_toggle", [this] { toggle_help(); });
    layout->addWidget(help_toggle_);
    layout->addStretch(1);
    layout->addWidget(button(QStringLiteral("Κλείσιμο"), "close", [this] { close_window(); }));
    return bar;
}

QWidget* PracticeLessonsWindow::build_program_box() {
    auto* box = new QGroupBox(QStringLiteral("Πρόγραμμα ΔΕΕ / Πρωτόκολλο"), this);
    set_style_name(box, "Card");
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(9, 9, 9, 9);
    auto* caption = new QLabel(QStringLiteral("Επιλέξτε πρακτικό πρόγραμμα:"), box);
    set_style_name(caption, "White");
    layout->addWidget(caption);
    program_selector_ = new QComboBox(box);
    program_selector_->setObjectName(QStringLiteral("practice_program_selector"));
    program_selector_->setMinimumWidth(char_width(program_selector_, 58));
    layout->addWidget(program_selector_, 1);
    auto* note =
        new QLabel(QStringLiteral("Κάθε πρωτόκολλο έχει ανεξάρτητες γραμμές και ξεχωριστή ενότητα στο PDF."), box);
    set_colours(note, QColor(0x5b, 0x67, 0x73), Qt::white);
    layout->addWidget(note);
    // activated fires when the user picks an entry, not when code sets the index, so rebuilding
    // the labels does not land here. Picking the program already shown changes nothing.
    connect(program_selector_, &QComboBox::activated, this, [this](int index) {
        if (loading_ || index == current_ || index < 0) {
            return;
        }
        // Must come before load_program(), which removes the rows and moves current_. Going from
        // program 0 to 1 stores the rows in programs_[0] first; the other way round, the edits
        // would be lost.
        write_back_current_program();
        load_program(index);
    });
    auto* holder = new QWidget(this);
    auto* holder_layout = new QHBoxLayout(holder);
    holder_layout->setContentsMargins(12, 4, 12, 4);
    holder_layout->addWidget(box);
    return holder;
}

QWidget* PracticeLessonsWindow::build_quick_fill() {
    auto* box = new QGroupBox(QStringLiteral("Γρήγορη συμπλήρωση για το επιλεγμένο πρωτόκολλο"), this);
    set_style_name(box, "Card");
    auto* layout = new QGridLayout(box);
    layout->setContentsMargins(10, 10, 10, 10);
    const auto caption = [box](const QString& text) {
        auto* label = new QLabel(text, box);
        set_style_name(label, "White");
        return label;
    };
    quick_category_ = typable_list(box, practice_categories(), 30, "quick_category");
    quick_vehicle_ = typable_list(box, plate_list(), 24, "quick_vehicle");
    quick_instructor_ = typable_list(box, instructor_list(), 40, "quick_instructor");
    layout->addWidget(caption(QStringLiteral("Κατηγορία:")), 0, 0);
    layout->addWidget(quick_category_, 0, 1);
    layout->addWidget(caption(QStringLiteral("Όχημα:")), 0, 2);
    layout->addWidget(quick_vehicle_, 0, 3);
    layout->addWidget(caption(QStringLiteral("Εκπαιδευτής:")), 0, 4);
    layout->addWidget(quick_instructor_, 0, 5);
    // The input columns share the spare width, while the captions in columns 0, 2 and 4 keep their
    // own.
    for (const int column : {1, 3, 5}) {
        layout->setColumnStretch(column, 1);
    }
    same_vehicle_ = new QCheckBox(QStringLiteral("Ίδιο όχημα σε όλες τις ώρες του προγράμματος"), box);
    same_vehicle_->setObjectName(QStringLiteral("same_vehicle"));
    same_instructor_ = new QCheckBox(QStringLiteral("Ίδιος εκπαιδευτής σε όλες τις ώρες του προγράμματος"), box);
    same_instructor_->setObjectName(QStringLiteral("same_instructor"));
    // With both boxes ticked from the start, picking a vehicle or an instructor overwrites that
    // value in each row of the program shown.
    same_vehicle_->setChecked(true);
    same_instructor_->setChecked(true);
    auto* second = new QHBoxLayout;
    second->addWidget(same_vehicle_);
    second->addWidget(same_instructor_);
    second->addStretch(1);
    auto* limit = new QLabel(
        QStringLiteral("Όριο μαθητή: έως 3,00 διδακτικές ώρες ανά ημέρα συνολικά και για τα δύο πρωτόκολλα."), box);
    set_colours(limit, QColor(0x8a, 0x5a, 0x00), Qt::white);
    second->addWidget(limit);
    layout->addLayout(second, 1, 0, 1, 6);

    // Typing into a quick-fill list changes no row; picking an entry or a click does.
    for (QComboBox* combo : {quick_category_, quick_vehicle_, quick_instructor_}) {
        connect(combo, &QComboBox::activated, this, [this] { apply_defaults(); });
    }
    // clicked comes from the user, unlike toggled, so a setChecked() call in code rewrites no
    // rows.
    for (QCheckBox* box_option : {same_vehicle_, same_instructor_}) {
        connect(box_option, &QCheckBox::clicked, this, [this] { apply_defaults(); });
    }
    auto* holder = new QWidget(this);
    auto* holder_layout = new QHBoxLayout(holder);
    holder_layout->setContentsMargins(12, 4, 12, 8);
    holder_layout->addWidget(box);
    return holder;
}

void PracticeLessonsWindow::draw_headers() {
    // chars is the least column width in characters of the label's font, converted by
    // char_width().
    struct Header {
        const char* text;
        int chars;
    };
    static const Header headers[] = {{"ΗΜ/ΝΙΑ", 15}, {"ΑΡ. ΚΥΚΛ. ΟΧΗΜΑΤΟΣ", 23}, {"ΚΑΤΗΓΟΡΙΑ", 25}, {"ΕΚΠΑΙΔΕΥΤΗΣ", 40},
                                     {"ΩΡΕΣ", 8},    {"ΩΡΑ ΑΡΧΗ", 13},           {"ΩΡΑ ΤΕΛΟΣ", 13}, {"✖", 5}};
    int column = 0;
    std::vector<QLabel*> labels;
    for (const Header& header : headers) {
        auto* label = new QLabel(QString::fromUtf8(header.text), table_area_->inner());
        set_style_name(label, "Header");
        label->setAlignment(Qt::AlignCenter);
        label->setMinimumWidth(char_width(label, header.chars));
        table_->addWidget(label, 0, column++);
        labels.push_back(label);
    }
    // Column 3, counted from 0, is the instructor, the widest value, so it takes the spare width.
    table_->setColumnStretch(3, 1);
    // Given the labels in column order, once all of them are in the grid.
    table_area_->set_sticky_headers(labels);
}

void PracticeLessonsWindow::toggle_help() {
    help_shown_ = !help_shown_;
    help_frame_->setVisible(help_shown_);
    help_toggle_->setText(help_shown_ ? QStringLiteral("Απόκρυψη οδηγιών πρακτικών ▲")
                                      : QStringLiteral("Οδηγίες πρακτικών ▼"));
}

// --- Programs -------------------------------------------------------------------------------------

void PracticeLessonsWindow::rebuild_program_labels() {
    // The former value is put back instead of plain false, so a caller that is itself in the
    // middle of loading stays so.
    const bool was_loading = loading_;
    loading_ = true;
    program_selector_->clear();
    for (std::size_t i = 0; i < programs_.size(); ++i) {
        program_selector_->addItem(qt(practice_program_label(programs_[i], static_cast<int>(i))));
    }
    program_selector_->setCurrentIndex(current_);
    loading_ = was_loading;
}

void PracticeLessonsWindow::load_program(int index) {
    // An empty list gets one blank program. Without it the upper bound of the clamp below would be
    // -1, under its lower bound, and there would be no element to refer to.
    if (programs_.empty()) {
        programs_.push_back(blank_practice_program(PracticeProgram{}));
    }
    // An index out of range goes to the nearest program: with three programs, 5 becomes 2 and -1
    // becomes 0.
    current_ = std::clamp(index, 0, static_cast<int>(programs_.size()) - 1);
    const PracticeProgram& program = programs_[static_cast<std::size_t>(current_)];
    // A category stored with the program wins; otherwise one is inferred from the requested and
    // the training category.
    const std::string category = program.practice_category.empty()
                                     ? infer_practice_category(program.requested_category, program.training_category)
                                     : program.practice_category;
    quick_category_->setEditText(qt(category));
    quick_instructor_->setEditText(program.default_instructor.empty() ? host_.default_instructor()
                                                                      : qt(program.default_instructor));
    // A program stores no default vehicle, so the plate picked for the previous one is cleared
    // here; otherwise the next quick fill could put it on this program's rows.
    quick_vehicle_->setEditText(QString());
    // Called after current_ has changed, because it also selects that entry in the list.
    rebuild_program_labels();

    // While this is set, refresh_summary() returns at once. A refresh halfway through would write
    // the rows built so far over the program's lessons and lose the remaining ones.
    loading_ = true;
    clear_rows();
    // A copy, because a write-back clears program.lessons, and the loop and the pointers passed to
    // add_row_for() must not depend on that list.
    const std::vector<PracticeLesson> lessons = program.lessons;
    for (const PracticeLesson& lesson : lessons) {
        add_row_for(&lesson);
    }
    // A program without lessons still shows one row to type in. From the next write-back on, that
    // row counts as a lesson of the program, blank or not.
    if (lessons.empty()) {
        add_row_for(nullptr);
    }
    loading_ = false;
    // Has to follow the reset of loading_, or it would do nothing.
    refresh_summary();
}

// Copies the quick-fill category and instructor and all rows into the program shown. The lesson
// list is replaced as a whole, so the rows on screen must belong to current_ when this runs; rows
// of another program would overwrite this one's lessons.
void PracticeLessonsWindow::write_back_current_program() {
    // An index without a program behind it leaves everything as it is.
    if (current_ < 0 || current_ >= static_cast<int>(programs_.size())) {
        return;
    }
    PracticeProgram& program = programs_[static_cast<std::size_t>(current_)];
    program.practice_category = trimmed(quick_category_->currentText().toStdString());
    program.default_instructor = trimmed(quick_instructor_->currentText().toStdString());
    program.lessons.clear();
    for (int i = 0; i < row_count(); ++i) {
        program.lessons.push_back(row_lesson(i));
    }
}

// Returns rebuilt copies of all programs, each with its own lessons, after taking in what is on
// screen. The caller may change or move them without touching programs_.
std::vector<PracticeProgram> PracticeLessonsWindow::collect_programs() {
    write_back_current_program();
    std::vector<PracticeProgram> result;
    result.reserve(programs_.size());
    for (const PracticeProgram& program : programs_) {
        result.push_back(blank_practice_program(program, program.lessons));
    }
    return result;
}

std::vector<FlatPracticeLesson> PracticeLessonsWindow::collect_lessons(bool include_incomplete) {
    return flatten_practice_lessons(collect_programs(), include_incomplete);
}

// Checks the host's whole project with this window's programs put in, the same data the exports
// use, so what passes here is what gets written.
std::vector<std::string> PracticeLessonsWindow::validate(bool require_complete) {
    return validate_practice_project(project_for_exports(), require_complete);
}

// The project carries the lessons twice, grouped by program and as one flat list. Both come from
// the same collected programs so that they agree; the flat list keeps incomplete lessons too.
Project PracticeLessonsWindow::project_for_exports() {
    Project project = host_.project_without_practice_window();
    project.practice_programs = collect_programs();
    project.practice_lessons = flatten_practice_lessons(project.practice_programs, true);
    return project;
}

void PracticeLessonsWindow::refresh_summary() {
    // The null test covers calls made before build_layout() has created the label, which it does
    // near its end.
    if (loading_ || summary_ == nullptr) {
        return;
    }
    // Brings programs_ up to date first, so the totals include what was just typed.
    write_back_current_program();
    std::vector<PracticeLesson> all;
    for (const PracticeProgram& program : programs_) {
        all.insert(all.end(), program.lessons.begin(), program.lessons.end());
    }
    const bool shown = current_ >= 0 && current_ < program_count();
    const QString label = shown ? program_selector_->itemText(current_) : QStringLiteral("Τρέχον πρόγραμμα");
    const double current_hours =
        shown ? practice_lessons_hours(programs_[static_cast<std::size_t>(current_)].lessons) : 0.0;
    summary_->setText(qt(practice_summary_line(label.toStdString(), current_hours, practice_lessons_hours(all))));
    // Rows may still be half filled while the user works, so completeness is not required here;
    // the exports call the same check with true.
    std::vector<std::string> messages = validate(false);
    // Double bookings with other candidates come after the rules' own messages.
    for (std::string& message : host_.booking_conflicts(programs_, false)) {
        messages.push_back(std::move(message));
    }
    // Rules and double bookings share this one line, and both are a notice here: nothing is
    // blocked until an export.
    check_->setText(qt(practice_check_line(messages)));
    host_.schedule_generated_document_update();
}

QString PracticeLessonsWindow::summary_text() const {
    return summary_->text();
}

QString PracticeLessonsWindow::check_text() const {
    return check_->text();
}

QString PracticeLessonsWindow::candidate_text() const {
    return candidate_line_->text();
}

// --- Quick fill -----------------------------------------------------------------------------------

void PracticeLessonsWindow::apply_defaults() {
    const std::string vehicle = trimmed(quick_vehicle_->currentText().toStdString());
    // The category recorded for the vehicle goes before the one in the quick-fill list, which
    // serves when the plate is empty or has no category in the fleet.
    std::string category = fleet_category(vehicles(), vehicle);
    if (category.empty()) {
        category = trimmed(quick_category_->currentText().toStdString());
    }
    const std::string instructor = trimmed(quick_instructor_->currentText().toStdString());
    for (const auto& row : rows_) {
        // With the box ticked and a plate given, each row takes the plate and its category,
        // replacing what it had. In the other cases the category fills just the rows where it is
        // blank: with no plate and two rows, one blank and one set, the blank one changes.
        if (same_vehicle_->isChecked() && !vehicle.empty()) {
            row->vehicle->setEditText(qt(vehicle));
            if (!category.empty()) {
                row->category->setEditText(qt(category));
            }
        } else if (!category.empty() && row->category->currentText().trimmed().isEmpty()) {
            row->category->setEditText(qt(category));
        }
        // Unticked, this leaves the instructor of every row alone, even an empty one.
        if (same_instructor_->isChecked() && !instructor.empty()) {
            row->instructor->setEditText(qt(instructor));
        }
    }
    // The loop changed widgets, so the new values are copied into programs_ here.
    write_back_current_program();
}

// --- Vehicles and instructors ---------------------------------------------------------------------

std::vector<Vehicle> PracticeLessonsWindow::vehicles() const {
    // Read from the host on each call and not cached, so a newly saved vehicle list shows up the
    // next time it is asked for.
    return vehicles_from_settings(host_.settings().vehicles);
}

QStringList PracticeLessonsWindow::plate_list() const {
    QStringList list;
    for (const std::string& plate : vehicle_plates(vehicles())) {
        list << qt(plate);
    }
    return list;
}

QStringList PracticeLessonsWindow::instructor_list() const {
    QStringList list;
    for (const std::string& name : host_.settings().instructors) {
        list << qt(name);
    }
    return list;
}

// Changes what the lists offer and not what is chosen: an instructor no longer in the settings
// stays on the rows that have it.
void PracticeLessonsWindow::refresh_instructors() {
    const QStringList names = instructor_list();
    offer(quick_instructor_, names);
    for (const auto& row : rows_) {
        offer(row->instructor, names);
    }
}

// Covers the quick-fill list and the rows on screen; rows of other programs get the current plates
// when they are built.
void PracticeLessonsWindow::refresh_vehicles() {
    const QStringList plates = plate_list();
    offer(quick_vehicle_, plates);
    for (const auto& row : rows_) {
        offer(row->vehicle, plates);
    }
}

// --- Closing --------------------------------------------------------------------------------------

void PracticeLessonsWindow::close_window() {
    // The close button and the window's own close event both lead here. The flag makes a second
    // call return, so the host receives the data and the closing notice once.
    if (closing_) {
        return;
    }
    closing_ = true;
    // Collected while the row widgets still exist. Incomplete lessons are kept and no rule is
    // checked, so unfinished work does not hold the window open.
    std::vector<PracticeProgram> programs = collect_programs();
    // Built before the next line moves programs away; after that the vector can no longer be read.
    std::vector<FlatPracticeLesson> lessons = flatten_practice_lessons(programs, true);
    host_.keep_practice_data(std::move(programs), std::move(lessons));
    // Comes after the data is handed over, so the host already has the lessons when it learns that
    // the window is gone.
    host_.practice_window_closed();
    hide();
    // Deferred because this can run inside the click of a child button or inside closeEvent();
    // deleting at once would destroy objects still in use further up the call stack.
    deleteLater();
}

void PracticeLessonsWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    close_window();
}

} // namespace korvel::ui
