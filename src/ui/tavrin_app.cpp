/*
 * Assembles the main window and ties its panels to the settings, the generated documents and the
 * autosave. Edits in the candidate panel, the program panel and the lesson table all arrive at
 * schedule_generated_document_update(), which passes them to the documents and the autosave. The
 * order of construction matters: settings come before the layout that shows them, the layout
 * before the signal connections, and the autosave after everything that could look like an edit.
 * The destructor takes down the autosave, the secondary windows and the documents area while the
 * members they use still exist. An application-wide event filter sends plain wheel turns to the
 * lesson table.
 */
#include "ui/tavrin_app.h"

#include "core/product_config.h"
#include "storage/settings_store.h"
#include "ui/app_style.h"
#include "ui/candidate_panel.h"
#include "ui/clipboard_support.h"
#include "ui/generated_documents.h"
#include "ui/lesson_table.h"
#include "ui/main_toolbar.h"
#include "ui/practice_lessons_window.h"
#include "ui/program_panel.h"
#include "ui/project_autosave.h"
#include "ui/project_file_guard.h"
#include "ui/register_window.h"
#include "ui/school_register.h"
#include "ui/scrollable_frame.h"
#include "ui/tavrin_services.h"
#include "ui/user_guide.h"
#include "ui/user_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

namespace korvel::ui {
namespace {

// The entries are joined with line feeds into a single label. Adjacent literals merge into one
// string and a comma ends an entry, so a lost comma would run two steps together without a compile
// error.
const char* const HELP_LINES[] = {
    "1. Πατήστε «Άνοιγμα PDF ΔΕΕ». Το αρχικό πιστοποιημένο PDF αντιγράφεται αυτόματα στον τοπικό φάκελο της "
    "εφαρμογής. Αργότερα ανοίγει από το κουμπί «Προβολή ΔΕΕ» δίπλα στον Κωδικό Εγγράφου.",
    "2. Αν το ΔΕΕ περιέχει Β και ΜΟΤΟ με διαφορετικά πρωτόκολλα, δημιουργούνται δύο ανεξάρτητα προγράμματα και "
    "εμφανίζεται κόκκινη ένδειξη.",
    "3. Επιλέξτε το πρόγραμμα/πρωτόκολλο, το είδος εκπαίδευσης και τον διδάσκοντα. Οι εκπαιδευτικές ενότητες δεν "
    "τροποποιούνται.",
    "4. Πατήστε 📅 σε μία γραμμή και επιλέξτε ημερομηνία και 1-4 ώρες. Το είδος εκπαίδευσης αλλάζει ανά ημέρα, όχι "
    "ανά ώρα.",
    "5. Στην πρώτη ώρα της ημέρας γράψτε μόνο αριθμούς, π.χ. 0800. Οι επόμενες ώρες και το διάλειμμα "
    "συμπληρώνονται αυτόματα.",
    "6. Με ενεργή την επιλογή «Ίδιος εκπαιδευτής», η αλλαγή εκπαιδευτή εφαρμόζεται σε όλες τις ώρες του "
    "επιλεγμένου πρωτοκόλλου.",
    "7. Ελέγξτε το συνολικό άθροισμα και πατήστε «Δημιουργία δηλώσεων θεωρητικών». Για ΔΕΕ με δύο πρωτόκολλα "
    "δημιουργούνται αυτόματα δύο ξεχωριστά PDF. Υποστηρίζονται Ctrl+C, Ctrl+V και δεξί κλικ.",
};

const QString FOCUS_ENTER_TEXT = QStringLiteral("Μεγέθυνση πίνακα ⛶");

} // namespace

CategoryCatalogue TavrinApp::load_categories(const QString& compiled_in_data_dir) {
    return CategoryCatalogue::load(compiled_in_data_dir);
}

// Leaves 40 pixels of the screen's width and 90 of its height free, within 1100 to 1500 by 700 to
// 900. A 1920 x 1080 screen gives 1500 x 900; a 1366 x 768 one gives 1326 x 700, since 678 is
// below the minimum height.
QSize TavrinApp::window_size_for_screen(const QSize& screen) {
    return {std::min(1500, std::max(1100, screen.width() - 40)), std::min(900, std::max(700, screen.height() - 90))};
}

// Both catalogue and dialogs are moved into members before the body runs, so the body must use
// catalogue_ and dialogs_; the parameters are no longer usable.
TavrinApp::TavrinApp(CategoryCatalogue catalogue, std::unique_ptr<UserDialogs> dialogs, QWidget* parent)
    : QMainWindow(parent), catalogue_(std::move(catalogue)), dialogs_(std::move(dialogs)) {
    setObjectName(QStringLiteral("tavrin_app"));
    file_guard_ = std::make_unique<ProjectFileGuard>(*dialogs_);
    update_window_title();
    const QScreen* screen = QGuiApplication::primaryScreen();
    resize(window_size_for_screen(screen != nullptr ? screen->geometry().size() : QSize(1100, 700)));
    setMinimumSize(1100, 700);

    // Has to precede build_layout(), which fills the instructor list from settings_.
    settings_ = load_settings();
    // The folder is worked out at each call, so it follows project_path_ as projects are opened or
    // saved. An empty result means no project has a path yet.
    dialogs_->set_start_folder(
        [this] { return project_path_.isEmpty() ? QString() : QFileInfo(project_path_).absolutePath(); });
    services_ = std::make_unique<TavrinServices>(*this);
    documents_ = new GeneratedDocuments(*services_, this); // refreshes stay suppressed until built

    // Creates the widgets that connect_actions() dereferences, so these two calls cannot be
    // swapped.
    build_layout();
    connect_actions();

    escape_ = new QShortcut(QKeySequence(Qt::Key_Escape), this, [this] { exit_theory_focus(); });
    escape_->setContext(Qt::WindowShortcut);
    escape_->setEnabled(false); // only focus mode listens: an Esc elsewhere goes on as usual
    add_help_key(this, [this] { show_user_guide(); });

    if (QString::fromStdString(settings_.school.school_name).trimmed().isEmpty() && !school_prompt_done_) {
        // Set before the timer is started, so the prompt is scheduled once. The delay lets the
        // constructor return and the event loop run before a dialog can appear.
        school_prompt_done_ = true;
        QTimer::singleShot(250, this, &TavrinApp::first_run_school_prompt);
    }

    set_theory_programs({});
    clipboard_ = new ClipboardSupport(this);
    // On the application object the filter sees the events of every widget, including those of
    // other windows, which is why eventFilter() checks the window and the destructor removes the
    // filter.
    qApp->installEventFilter(this); // the wheel scrolls the lesson table from anywhere in the window
    // Lifted only now, after the empty program set above has been put in place, so that setting up
    // the window starts no document refresh.
    documents_->set_refresh_suppressed(false);
    update_generated_document_buttons();
    set_status(QStringLiteral("Έτοιμο. Ανοίξτε ένα πιστοποιημένο PDF ΔΕΕ ή ένα αποθηκευμένο έργο."));
    // Postponed because the splitter gets its real height only once the window has been laid out.
    QTimer::singleShot(120, this, &TavrinApp::place_divider);

    // The register reads nothing until its window or the practice window needs it.
    register_ = new SchoolRegister(this);
    connect(register_, &SchoolRegister::refreshed, this, [this] {
        // The register can refresh while no practice window is open.
        if (practice_window_ != nullptr) {
            practice_window_->refresh_summary();
        }
    });

    // Made last, so that building the window counts as no edit.
    autosave_ = new ProjectAutosave([this] { return collect_project(); }, [this] { return project_path_; }, this);
    if (autosave_->has_leftover()) {
        // Runs from the event loop, so the recovery offer finds a fully constructed window.
        QTimer::singleShot(0, this, &TavrinApp::offer_recovery);
    }
}

TavrinApp::~TavrinApp() {
    // The application object may already be gone when the window is destroyed late.
    if (qApp != nullptr) {
        qApp->removeEventFilter(this);
    }
    // A window closed with unsaved work keeps it for the next start. One destroyed without a
    // close (a program ending from its own code) leaves nothing behind, as before.
    if (autosave_ != nullptr) {
        if (!autosave_->kept()) {
            autosave_->discard();
        }
        // Deleted by hand because its functions read members of this window. Left to Qt's parent
        // ownership, it would be deleted only after those members had been destroyed. Clearing the
        // pointer lets the null checks elsewhere skip it during the rest of the teardown.
        delete autosave_;
        autosave_ = nullptr;
    }
    // The practice window, the register window and the documents area talk to this window; they
    // go first.
    delete practice_window_.data();
    // Deleting a null pointer does nothing, so a window that was never opened or is already gone
    // needs no check.
    delete register_window_.data();
    // It was built on *services_, which is destroyed with the members after this body, so it must
    // go before that.
    delete documents_;
    documents_ = nullptr;
}

// Stacks banner, toolbar, help, panes and status line in one column. Only the panes have a stretch
// factor, so they take the height the others leave. Nothing is connected here; connect_actions()
// does that once all the widgets exist.
void TavrinApp::build_layout() {
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("central"));
    setCentralWidget(central);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* banner = new QLabel(QString::fromUtf8(product_config::PRODUCT_NAME).toUpper() +
                                  QStringLiteral(" — ΘΕΩΡΗΤΙΚΑ ΚΑΙ ΠΡΑΚΤΙΚΑ ΜΑΘΗΜΑΤΑ"),
                              central);
    banner->setObjectName(QStringLiteral("title_banner"));
    set_style_name(banner, "Title");
    banner->setAlignment(Qt::AlignCenter);
    column->addWidget(banner);

    toolbar_ = new MainToolbar(central);
    column->addWidget(toolbar_);

    help_panel_ = new QGroupBox(QStringLiteral("Οδηγίες θεωρητικών μαθημάτων"), central);
    help_panel_->setObjectName(QStringLiteral("help_panel"));
    set_style_name(help_panel_, "Card");
    auto* help_layout = new QVBoxLayout(help_panel_);
    help_layout->setContentsMargins(12, 12, 12, 12);
    QStringList lines;
    for (const char* line : HELP_LINES) {
        lines << QString::fromUtf8(line);
    }
    auto* help_text = new QLabel(lines.join(QLatin1Char('\n')), help_panel_);
    help_text->setObjectName(QStringLiteral("help_text"));
    set_style_name(help_text, "White");
    help_text->setWordWrap(true);
    help_text->setMaximumWidth(1400);
    help_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    help_layout->addWidget(help_text);
    // The holder provides the outer margins, so the panel inside can be shown and hidden without
    // touching the column's layout.
    auto* help_holder = new QWidget(central);
    auto* help_margin = new QVBoxLayout(help_holder);
    help_margin->setContentsMargins(12, 0, 12, 8);
    help_margin->addWidget(help_panel_);
    help_panel_->hide();
    column->addWidget(help_holder);

    // The two panes: candidate and program above, the lesson table below.
    auto* panes_holder = new QWidget(central);
    auto* panes_margin = new QVBoxLayout(panes_holder);
    panes_margin->setContentsMargins(12, 0, 12, 8);
    splitter_ = new QSplitter(Qt::Vertical, panes_holder);
    splitter_->setObjectName(QStringLiteral("pane_divider"));
    // Neither pane can be dragged shut; their minimum heights of 60 and 120 limit how far the
    // divider moves.
    splitter_->setChildrenCollapsible(false);
    splitter_->setHandleWidth(6);
    panes_margin->addWidget(splitter_);
    column->addWidget(panes_holder, 1);

    // The top pane scrolls when the window is too short for it, so the table keeps its room.
    top_pane_ = new QScrollArea(splitter_);
    top_pane_->setObjectName(QStringLiteral("top_pane"));
    top_pane_->setFrameShape(QFrame::NoFrame);
    top_pane_->setWidgetResizable(true);
    top_pane_->setMinimumHeight(60);
    // Made without a parent because setWidget() below hands it to the scroll area, which then owns
    // it.
    auto* top_card = new QFrame;
    top_card->setObjectName(QStringLiteral("top_card"));
    set_style_name(top_card, "Card");
    auto* top_layout = new QVBoxLayout(top_card);
    top_layout->setContentsMargins(12, 12, 12, 12);
    top_layout->setSpacing(10);
    candidate_ = new CandidatePanel(top_card);
    program_panel_ = new ProgramPanel(top_card);
    top_layout->addWidget(candidate_);
    top_layout->addWidget(program_panel_);
    top_layout->addStretch(1);
    top_pane_->setWidget(top_card);

    auto* bottom = new QFrame(splitter_);
    bottom->setObjectName(QStringLiteral("bottom_pane"));
    set_style_name(bottom, "Card");
    bottom->setMinimumHeight(120);
    auto* bottom_layout = new QVBoxLayout(bottom);
    bottom_layout->setContentsMargins(8, 8, 8, 8);
    bottom_layout->setSpacing(0);
    auto* header = new QHBoxLayout;
    auto* header_label = new QLabel(QStringLiteral("ΠΡΟΓΡΑΜΜΑ ΘΕΩΡΗΤΙΚΩΝ ΜΑΘΗΜΑΤΩΝ"), bottom);
    set_style_name(header_label, "PaneHeader");
    pane_focus_toggle_ = new QPushButton(FOCUS_ENTER_TEXT, bottom);
    pane_focus_toggle_->setObjectName(QStringLiteral("pane_focus_toggle"));
    pane_focus_toggle_->setAutoDefault(false);
    header->addWidget(header_label);
    header->addStretch(1);
    header->addWidget(pane_focus_toggle_);
    bottom_layout->addLayout(header);
    bottom_layout->addSpacing(6);
    lesson_table_ = new LessonTable(*dialogs_, bottom);
    bottom_layout->addWidget(lesson_table_, 1);
    auto* summary = new QVBoxLayout;
    summary->setContentsMargins(8, 8, 8, 2);
    summary->setSpacing(3);
    total_hours_ = new QLabel(QStringLiteral("Άθροισμα των συνολικών ωρών εκπαίδευσης: 0"), bottom);
    total_hours_->setObjectName(QStringLiteral("total_hours"));
    set_style_name(total_hours_, "TotalHours");
    auto* minimum_note = new QLabel(QStringLiteral("Ο υποψήφιος έχει πραγματοποιήσει τις ελάχιστες υποχρεωτικές ώρες "
                                                   "θεωρητικής εκπαίδευσης."),
                                    bottom);
    set_style_name(minimum_note, "Note");
    summary->addWidget(total_hours_);
    summary->addWidget(minimum_note);
    bottom_layout->addLayout(summary);

    // Adding them in this order fixes the indexes used for the stretch factors: 0 is the top pane
    // and 1 the table. Of 90 extra pixels of height, about 40 go to the top and 50 to the table.
    splitter_->addWidget(top_pane_);
    splitter_->addWidget(bottom);
    splitter_->setStretchFactor(0, 4);
    splitter_->setStretchFactor(1, 5);

    status_ = new QLabel(central);
    status_->setObjectName(QStringLiteral("status_bar"));
    set_style_name(status_, "Status");
    status_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Lets the user select and copy a path or message from the status line.
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long status (a deep project path) is cut at the window's edge rather than widening it.
    status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(status_);

    // The function is called on the spot, and its result, the catalogue's names converted to Qt
    // strings, is what the panel receives.
    program_panel_->set_categories([this] {
        QStringList names;
        for (const std::string& name : catalogue_.names()) {
            names << QString::fromStdString(name);
        }
        return names;
    }());
    program_panel_->set_instructor_list(instructor_list());
}

// Needs the widgets from build_layout() and an existing documents_. Work on documents goes
// straight to documents_; the rest goes to this window.
void TavrinApp::connect_actions() {
    connect(toolbar_->open_pdf, &QPushButton::clicked, this, &TavrinApp::open_pdf);
    connect(toolbar_->new_project, &QPushButton::clicked, this, &TavrinApp::clear_all);
    connect(toolbar_->save_project, &QPushButton::clicked, this, &TavrinApp::save_project_action);
    connect(toolbar_->open_project, &QPushButton::clicked, this, &TavrinApp::load_project_action);
    connect(toolbar_->help_toggle, &QPushButton::clicked, this, &TavrinApp::toggle_theory_help);
    connect(toolbar_->focus_toggle, &QPushButton::clicked, this, &TavrinApp::toggle_theory_focus);
    connect(pane_focus_toggle_, &QPushButton::clicked, this, &TavrinApp::toggle_theory_focus);
    connect(toolbar_->school_settings, &QPushButton::clicked, this, &TavrinApp::edit_school_settings);
    connect(toolbar_->instructors, &QPushButton::clicked, this, &TavrinApp::edit_instructors);
    connect(toolbar_->user_guide, &QPushButton::clicked, this, &TavrinApp::show_user_guide);
    connect(candidate_->source_pdf_button(), &QPushButton::clicked, this, &TavrinApp::open_saved_source_pdf);

    connect(toolbar_->export_excel, &QPushButton::clicked, documents_, &GeneratedDocuments::export_excel_action);
    connect(toolbar_->theory_declarations, &QPushButton::clicked, documents_, &GeneratedDocuments::export_pdf_action);
    connect(toolbar_->practice_lessons, &QPushButton::clicked, this, &TavrinApp::open_practice_lessons);
    connect(toolbar_->candidates, &QPushButton::clicked, this, &TavrinApp::open_register_window);
    // Naming documents_ as the context object ends the connection when it is deleted, so the
    // function cannot run against a dead object.
    connect(candidate_->theory_document_button(), &QPushButton::clicked, documents_,
            [this] { documents_->open_generated_document(THEORY_DOCUMENT); });
    connect(candidate_->practice_document_button(), &QPushButton::clicked, documents_,
            [this] { documents_->open_generated_document(PRACTICE_DOCUMENT); });

    // A helper window without a job: the user picks the PDF in it.
    connect(toolbar_->kyvra_basic, &QPushButton::clicked, this, [this] { open_suite_kyvra(QStringLiteral("basic")); });
    connect(toolbar_->kyvra_pro, &QPushButton::clicked, this, [this] { open_suite_kyvra(QStringLiteral("pro")); });

    connect(program_panel_, &ProgramPanel::program_chosen, this, &TavrinApp::on_program_selected);
    connect(program_panel_, &ProgramPanel::category_chosen, this, [this] { rebuild_lessons(); });
    connect(program_panel_, &ProgramPanel::rebuild_requested, this, [this] { rebuild_lessons(); });
    connect(program_panel_, &ProgramPanel::schedule_requested, this, &TavrinApp::open_schedule_dialog);
    connect(program_panel_, &ProgramPanel::instructor_chosen, this, [this] { fill_all_instructors(false); });
    connect(program_panel_, &ProgramPanel::instructor_left, this, [this] { fill_all_instructors(true); });
    connect(program_panel_, &ProgramPanel::same_instructor_toggled, this, &TavrinApp::apply_theory_instructor_mode);
    // This and the other two connections to the same slot carry the edits that the autosave must
    // hear of. A new editing widget has to be connected here too, or its changes would not be
    // noted.
    connect(program_panel_, &ProgramPanel::edited, this, &TavrinApp::schedule_generated_document_update);
    connect(candidate_, &CandidatePanel::edited, this, &TavrinApp::schedule_generated_document_update);

    connect(lesson_table_, &LessonTable::status, this, &TavrinApp::set_status);
    connect(lesson_table_, &LessonTable::total_hours_changed, total_hours_, &QLabel::setText);
    connect(lesson_table_, &LessonTable::edited, this, &TavrinApp::schedule_generated_document_update);
    connect(lesson_table_, &LessonTable::instructor_changed, this, &TavrinApp::on_theory_instructor_changed);
}

QString TavrinApp::status_text() const {
    return status_->text();
}

// status_ is created in build_layout(), so no message can be set before that.
void TavrinApp::set_status(const QString& text) {
    status_->setText(text);
}

QStringList TavrinApp::instructor_list() const {
    QStringList names;
    for (const std::string& name : settings_.instructors) {
        names << QString::fromStdString(name);
    }
    return names;
}

// Takes vertical wheel turns without modifier keys from any widget of this window. Returning true
// stops the event, so a combo box under the pointer keeps its value instead of changing by
// accident. Turns with Ctrl or Shift, and purely sideways ones, go on as usual.
bool TavrinApp::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Wheel) {
        auto* widget = qobject_cast<QWidget*>(watched);
        auto* wheel = static_cast<QWheelEvent*>(event);
        // Only turns over this window; its own pop-ups and dialogs keep their wheel.
        if (widget != nullptr && widget->window() == this && wheel->angleDelta().y() != 0 &&
            wheel->modifiers() == Qt::NoModifier) {
            // One notch towards the user is -120, which scrolls down by one unit; with a drawing
            // area 400 pixels high that is 40 pixels.
            lesson_table_->scroll_area()->scroll_by_wheel(wheel->angleDelta().y());
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TavrinApp::paintEvent(QPaintEvent* event) {
    QMainWindow::paintEvent(event);
    if (!first_paint_reported_) {
        first_paint_reported_ = true;
        // Emitted from the event loop once this paint event is over, and only for the first one.
        QTimer::singleShot(0, this, &TavrinApp::first_painted);
    }
}

// Both pointers can be null: autosave_ while the window is being built, and either during
// destruction, when a closing widget may still report a change.
void TavrinApp::schedule_generated_document_update() {
    if (documents_ != nullptr) {
        documents_->schedule_update();
    }
    // Every edit of the project passes here.
    if (autosave_ != nullptr) {
        autosave_->note_edit();
    }
}

void TavrinApp::closeEvent(QCloseEvent* event) {
    // The base class goes first because it settles whether the close is accepted. A refused close
    // must leave the autosave and the file guard running.
    QMainWindow::closeEvent(event);
    // Closing asks nothing and loses nothing: unsaved work waits for the next start.
    if (event->isAccepted() && autosave_ != nullptr) {
        autosave_->close_window();
    }
    if (event->isAccepted()) {
        file_guard_->close_project(); // the program may outlive the window while a helper window is open
    }
}

// Empty when there is no autosave, as during construction and teardown.
QString TavrinApp::autosave_path() const {
    return autosave_ != nullptr ? autosave_->file_path() : QString();
}

// The project file now holds the work, so the autosaved copy is dropped and would not be offered
// at the next start. Unlike the methods around it this one has no null check: call it only on a
// fully built window.
void TavrinApp::project_file_written() {
    autosave_->discard();
}

void TavrinApp::set_autosave_delay(int milliseconds) {
    autosave_->set_delay(milliseconds);
}

// Can be called at any stage, since it does nothing once documents_ has been cleared.
void TavrinApp::update_generated_document_buttons() {
    if (documents_ != nullptr) {
        documents_->update_buttons();
    }
}

} // namespace korvel::ui
