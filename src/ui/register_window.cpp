/*
 * Shows the school register in a window with two tabs, one for the candidates and one for booking
 * conflicts with notes under them. The register does the reading: the window asks it to refresh
 * and redraws when its signal says a new snapshot is ready, while a second signal feeds the
 * progress line. Rows pass from the model through the filter proxy to the table, so row numbers
 * coming from the table belong to the proxy. Window size and the column widths set by the user are
 * collected in memory_ and handed to a callback after a pause or on closing. Widths set by the
 * program are kept out of that by a flag.
 */
#include "ui/register_window.h"

#include "ui/declaration_marks.h"
#include "ui/register_model.h"
#include "ui/school_register.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDate>
#include <QDir>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTime>
#include <QVBoxLayout>

namespace korvel::ui {

namespace {

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

// Cells are editable by default, and typing here would change nothing in the projects. The table
// takes ownership of the cell in setItem().
QTableWidgetItem* item(const QString& text) {
    auto* cell = new QTableWidgetItem(text);
    cell->setFlags(cell->flags() & ~Qt::ItemIsEditable);
    return cell;
}

} // namespace

// The register is kept by reference and must outlive the window. The callback may be empty, in
// which case a double click does nothing.
RegisterWindow::RegisterWindow(SchoolRegister& school_register, std::function<void(const QString&)> open_project,
                               QWidget* parent)
    : QWidget(parent, Qt::Window), register_(school_register), open_project_(std::move(open_project)) {
    setObjectName(QStringLiteral("register_window"));
    setWindowTitle(QStringLiteral("Υποψήφιοι της σχολής"));
    // Closing destroys the window, so it must be created with new, and a pointer to it is no
    // longer valid after closing.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(1300, 720);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(6);

    auto* top = new QHBoxLayout;
    folder_line_ = new QLabel(this);
    folder_line_->setObjectName(QStringLiteral("register_folder"));
    auto* refresh = new QPushButton(QStringLiteral("Ανανέωση"), this);
    refresh->setObjectName(QStringLiteral("register_refresh"));
    top->addWidget(folder_line_, 1);
    top->addWidget(refresh);
    layout->addLayout(top);

    progress_ = new QLabel(this);
    progress_->setObjectName(QStringLiteral("register_progress"));
    layout->addWidget(progress_);

    tabs_ = new QTabWidget(this);
    layout->addWidget(tabs_, 1);

    auto* list_page = new QWidget(tabs_);
    auto* list_layout = new QVBoxLayout(list_page);
    search_ = new QLineEdit(list_page);
    search_->setObjectName(QStringLiteral("register_search"));
    search_->setPlaceholderText(QStringLiteral("Αναζήτηση σε ονόματα, πρωτόκολλα και αρχεία"));
    search_->setClearButtonEnabled(true);
    pending_only_ = new QCheckBox(QStringLiteral("Μόνο όσοι έχουν εκκρεμότητες"), list_page);
    pending_only_->setObjectName(QStringLiteral("register_pending_only"));
    auto* search_row = new QHBoxLayout;
    search_row->addWidget(search_, 1);
    search_row->addWidget(pending_only_);
    list_layout->addLayout(search_row);

    model_ = new RegisterModel(this);
    auto* filter = new RegisterFilter(this);
    filter->setSourceModel(model_);
    // Without this role the proxy would compare the displayed words, and "10 / 20" would come
    // before "9 / 20".
    filter->setSortRole(RegisterModel::SORT_ROLE);
    // Texts compare by the rules of the user's language rather than by character code, which
    // matters for accented Greek letters.
    filter->setSortLocaleAware(true);
    proxy_ = filter;
    table_ = new QTableView(list_page);
    table_->setObjectName(QStringLiteral("register_table"));
    table_->setModel(proxy_);
    table_->setSortingEnabled(true);
    // Sets the starting order. The proxy keeps the chosen column and direction when a later
    // snapshot resets the model.
    table_->sortByColumn(RegisterModel::LAST_NAME, Qt::AscendingOrder);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A view does not own its delegates, so the table is given as the parent to delete this one.
    table_->setItemDelegateForColumn(RegisterModel::DECLARATIONS,
                                     new DeclarationMarksDelegate(RegisterModel::MARKS_ROLE, table_));
    // The columns keep the widths of their content: a wider window leaves room on the right
    // rather than stretching one column.
    table_->horizontalHeader()->setStretchLastSection(false);
    table_->horizontalHeader()->setTextElideMode(Qt::ElideNone);
    table_->verticalHeader()->setVisible(false);
    list_layout->addWidget(table_, 1);
    tabs_->addTab(list_page, QStringLiteral("Υποψήφιοι"));

    auto* conflicts_page = new QWidget(tabs_);
    auto* conflicts_layout = new QVBoxLayout(conflicts_page);
    conflicts_ = new QTableWidget(0, 5, conflicts_page);
    conflicts_->setObjectName(QStringLiteral("register_conflicts"));
    conflicts_->setHorizontalHeaderLabels({QStringLiteral("Ημερομηνία"), QStringLiteral("Υποψήφιος"),
                                           QStringLiteral("Ώρες"), QStringLiteral("Άλλος υποψήφιος"),
                                           QStringLiteral("Κοινά")});
    conflicts_->horizontalHeader()->setStretchLastSection(true);
    conflicts_->verticalHeader()->setVisible(false);
    conflicts_layout->addWidget(conflicts_, 3);
    notes_ = new QListWidget(conflicts_page);
    notes_->setObjectName(QStringLiteral("register_conflict_notes"));
    notes_->setWordWrap(true);
    // Stays hidden until show_notes() has something to list, leaving the whole page to the
    // conflicts.
    notes_->setVisible(false);
    conflicts_layout->addWidget(notes_, 1);
    tabs_->addTab(conflicts_page, QStringLiteral("Συγκρούσεις"));

    connect(search_, &QLineEdit::textChanged, filter, &RegisterFilter::set_search);
    connect(pending_only_, &QCheckBox::toggled, filter, &RegisterFilter::set_pending_only);
    connect(table_->horizontalHeader(), &QHeaderView::sectionResized, this, &RegisterWindow::column_resized);
    // Each start() begins the second anew, so dragging a border, which reports many sizes, leads
    // to one save a second after the last of them.
    save_timer_.setSingleShot(true);
    save_timer_.setInterval(1000);
    connect(&save_timer_, &QTimer::timeout, this, &RegisterWindow::save_layout);
    connect(table_, &QTableView::doubleClicked, this, &RegisterWindow::open_row);
    connect(refresh, &QPushButton::clicked, &register_, &SchoolRegister::refresh);
    // Connected before the refresh at the end of the constructor, so that its result cannot be
    // missed.
    connect(&register_, &SchoolRegister::refreshed, this, &RegisterWindow::show_snapshot);
    connect(&register_, &SchoolRegister::progress_changed, this, &RegisterWindow::update_progress);

    // Shows what the register already holds, so the window need not stand empty while the refresh
    // runs.
    show_snapshot();
    update_progress(register_.progress_text());
    register_.refresh();
}

RegisterWindow::~RegisterWindow() = default;

void RegisterWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The event comes both when the window gains and when it loses activation. Only the gain
    // refreshes, so that changes made elsewhere appear when the user comes back.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        register_.refresh();
    }
}

void RegisterWindow::remember_layout(const WindowMemory& memory, std::function<void(const WindowMemory&)> remember) {
    remember_ = std::move(remember);
    memory_ = memory;
    // What was just loaded counts as saved, so save_layout() writes nothing until something
    // differs from it.
    saved_memory_ = memory;
    // Without a remembered size the constructor's 1300 x 720 stays.
    if (memory.size.isValid()) {
        QSize size = memory.size;
        if (const QScreen* screen = this->screen()) {
            // A size remembered from a larger screen is cut to this one: 2560 x 1400 becomes 1920
            // x 1040 where that is the available area.
            size = size.boundedTo(screen->availableGeometry().size());
        }
        resize(size);
    }
    // Applies the remembered widths to rows already shown. If there are none yet, the next
    // show_snapshot() does it.
    fit_columns();
}

// The size is read from the live window, the widths from memory_, so columns the user never
// touched are not recorded.
WindowMemory RegisterWindow::layout_memory() const {
    WindowMemory memory = memory_;
    memory.size = size();
    return memory;
}

void RegisterWindow::fit_columns() {
    // With no rows only the headers could be measured, so the widths wait for the first snapshot
    // that has some.
    if (model_->rowCount() == 0) {
        return;
    }
    // The resizing below makes the header report every change to column_resized(). Without the
    // flag these automatic widths would be remembered as the user's choice and stop later fits.
    fitting_ = true;
    table_->resizeColumnsToContents();
    QHeaderView* header = table_->horizontalHeader();
    for (int column = 0; column < RegisterModel::COUNT; ++column) {
        // A remembered width overrides the one just fitted. Lookup is by key, not by position, so
        // widths stay with their columns when the order in the enum changes.
        const auto width = memory_.columns.find(RegisterModel::column_key(column));
        if (width != memory_.columns.end()) {
            header->resizeSection(column, width->second);
        }
    }
    fitting_ = false;
}

void RegisterWindow::column_resized(int column, int, int new_width) {
    // A width of zero, as for a hidden column, is not worth remembering, since restoring it would
    // make the column vanish.
    if (fitting_ || new_width <= 0) {
        return;
    }
    memory_.columns[RegisterModel::column_key(column)] = new_width;
    layout_changed();
}

void RegisterWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Resizes before the window is shown come from the constructor or remember_layout(), not from
    // the user.
    if (isVisible()) {
        layout_changed();
    }
}

void RegisterWindow::layout_changed() {
    if (remember_) {
        save_timer_.start();
    }
}

void RegisterWindow::save_layout() {
    // On closing, a save may still be pending. Stopping the timer keeps it from running a second
    // time.
    save_timer_.stop();
    const WindowMemory memory = layout_memory();
    // A column widened and put back within the second leaves nothing to write. With no size
    // remembered so far, the size alone makes the first save differ.
    if (!remember_ || memory == saved_memory_) {
        return;
    }
    // Set before the callback runs, so that a save started from within it finds nothing new.
    saved_memory_ = memory;
    remember_(memory);
}

void RegisterWindow::closeEvent(QCloseEvent* event) {
    // Catches a change made less than a second ago, before closing destroys the window and its
    // timer.
    save_layout();
    QWidget::closeEvent(event);
}

// A text means the register is at work and is shown as it is. An empty one means it is idle, and
// the line sums up the current snapshot instead.
void RegisterWindow::update_progress(const QString& text) {
    if (!text.isEmpty()) {
        progress_->setText(text);
        return;
    }
    const auto snapshot = register_.snapshot();
    if (!snapshot) {
        progress_->setText(QString());
    } else if (!snapshot->error.empty()) {
        // A snapshot error replaces the counts, whereas an index error below is added after them.
        progress_->setText(q(snapshot->error));
    } else {
        QString text =
            QStringLiteral("Έργα: %1 · συγκρούσεις: %2").arg(snapshot->files.size()).arg(snapshot->conflicts.size());
        if (!snapshot->index_error.empty()) {
            text += QStringLiteral(" · ") + q(snapshot->index_error);
        }
        progress_->setText(text);
    }
}

QString RegisterWindow::progress_text() const {
    // Reads the label, so it also returns the counts or an error, unlike the register's own
    // progress text.
    return progress_->text();
}

void RegisterWindow::show_snapshot() {
    folder_line_->setText(QStringLiteral("Φάκελος έργων της σχολής: ") + QDir::toNativeSeparators(register_.folder()));
    const auto snapshot = register_.snapshot();
    // Before fit_columns(), which measures the new rows.
    model_->set_snapshot(snapshot);
    fit_columns();
    // Removes the old cells first, so nothing of the previous snapshot remains, even when there is
    // no new one.
    conflicts_->setRowCount(0);
    if (snapshot) {
        conflicts_->setRowCount(static_cast<int>(snapshot->conflicts.size()));
        int row = 0;
        for (const BookingConflict& conflict : snapshot->conflicts) {
            const Booking& a = *conflict.own;
            const Booking& b = *conflict.other;
            QStringList shared;
            // A clash can be over the instructor, the vehicle or both, and the last column then
            // names both, separated by a comma.
            if (conflict.instructor) {
                shared << QStringLiteral("εκπαιδευτής ") + q(both_spellings(a.instructor, b.instructor));
            }
            if (conflict.vehicle) {
                shared << QStringLiteral("όχημα ") + q(both_spellings(a.vehicle, b.vehicle));
            }
            const QString date = QDate::fromJulianDay(a.day).toString(QStringLiteral("dd/MM/yyyy"));
            const auto times = [](const Booking& x) -> QString {
                // Start and end are minutes from midnight: 630 * 60 = 37800 seconds gives 10:30.
                // QTime wraps at a full day, so 1440 reads 00:00.
                return QTime(0, 0).addSecs(x.start * 60).toString(QStringLiteral("HH:mm")) + QLatin1Char('-') +
                       QTime(0, 0).addSecs(x.end * 60).toString(QStringLiteral("HH:mm"));
            };
            conflicts_->setItem(row, 0, item(date));
            conflicts_->setItem(row, 1, item(q(a.candidate)));
            conflicts_->setItem(row, 2, item(times(a) + QStringLiteral(" / ") + times(b)));
            conflicts_->setItem(row, 3, item(q(b.candidate)));
            conflicts_->setItem(row, 4, item(shared.join(QStringLiteral(", "))));
            ++row;
        }
    }
    show_notes(snapshot.get());
    update_progress(register_.progress_text());
}

void RegisterWindow::show_notes(const RegisterSnapshot* snapshot) {
    notes_->clear();
    if (snapshot != nullptr) {
        for (const SameCandidateFiles& same : snapshot->same_candidates) {
            QStringList paths;
            for (const std::size_t i : same.files) {
                // The group stores positions in the snapshot's file list, so both must come from
                // the same snapshot.
                paths << QDir::toNativeSeparators(q(snapshot->files[i].path));
            }
            notes_->addItem(q(same.text) + QStringLiteral(": ") + paths.join(QStringLiteral(", ")));
        }
        // A file the check could not read may hold a clash: "no double bookings" says nothing of it.
        for (const RegisterFile& file : snapshot->files) {
            if (!file.error.empty()) {
                notes_->addItem(QStringLiteral("Δεν ελέγχθηκε: ") + QDir::toNativeSeparators(q(file.path)) +
                                QStringLiteral(": ") + q(file.error));
            }
        }
    }
    // Decided anew each time, so the list disappears again once its last note is gone.
    notes_->setVisible(notes_->count() > 0);
}

void RegisterWindow::open_row(const QModelIndex& index) {
    if (!index.isValid() || !open_project_) {
        return;
    }
    // The index comes from the table and counts sorted, filtered rows, so the proxy must resolve
    // it. Asking the model with the same row would open another project.
    open_project_(proxy_->data(index, RegisterModel::PATH_ROLE).toString());
}

// The row counts as the table shows it, after sorting and filtering. A row out of range gives an
// empty path.
QString RegisterWindow::path_at(int row) const {
    return proxy_->data(proxy_->index(row, 0), RegisterModel::PATH_ROLE).toString();
}

// Counts what the filter lets through, not the files in the snapshot.
int RegisterWindow::visible_rows() const {
    return proxy_->rowCount();
}

} // namespace korvel::ui
