// The register read at a glance, through the real window: the declarations as coloured marks
// with their words in a tooltip, the next step of each candidate and the filter of those with
// something left, the search over folder names, columns as wide as their headers and content,
// and the size and widths the window was left with.
#include "core/project_file.h"
#include "exporter/document_registry.h"
#include "keyboard_typing.h"
#include "main_window_fixture.h"
#include "storage/settings_store.h"
#include "ui/declaration_marks.h"
#include "ui/register_model.h"
#include "ui/register_window.h"
#include "ui/school_register.h"

#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QStyle>
#include <QTableView>
#include <QToolTip>

using namespace korvel;
using Column = ui::RegisterModel::Column;

namespace {

// Builds three candidates at different stages of their paperwork, saves them as project files and
// checks how the register window presents them. Each project is made in memory by candidate, given
// its declarations by record and only then saved, after which the settings are pointed at the
// folder and the main window is started. The tests open the register with a click and find rows by
// file name, not by position. They read cells through the model, while tooltips, colours and
// column widths come from the real widgets. The last test closes the register and starts a second
// main window to see what was kept.
Project candidate(const std::string& last, const std::string& first, const std::string& protocol, int theory_rows,
                  int dated_rows, bool practice) {
    Project project;
    project.student.last_name = last;
    project.student.first_name = first;
    std::vector<TheoryLesson> theory(static_cast<std::size_t>(theory_rows));
    // Only the first dated_rows lessons get a date and times, and the rest stay empty, so
    // dated_rows must not exceed theory_rows. The days run from 03 upwards: i = 0 gives
    // 03/02/2025. The leading zero is fixed, so the date keeps its form up to 7 dated rows, the
    // last being 09/02/2025.
    for (int i = 0; i < dated_rows; ++i) {
        theory[static_cast<std::size_t>(i)].date = "0" + std::to_string(i + 3) + "/02/2025";
        theory[static_cast<std::size_t>(i)].start = "08:00";
        theory[static_cast<std::size_t>(i)].end = "08:45";
    }
    project.theory_programs.push_back(TheoryProgram::make(protocol, "B", "", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β", "", true, theory));
    PracticeProgram program;
    program.protocol_number = protocol;
    program.requested_category = "B";
    program.training_category = "ΕΡΑΣΙΤΕΧΝΙΚΗ Β";
    program.practice_category = "ΕΡΑΣΙΤΕΧΝΙΚΗ Β";
    if (practice) {
        // One complete lesson is enough to count the practice as entered.
        program.lessons.push_back({"10/03/2025", "ΙΡΧ-1234", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β", "Άλλος", "1", "10:00", "10:45"});
    }
    // Added even when it has no lessons, so each candidate has a practice declaration to show, if
    // only as not yet created.
    project.practice_programs.push_back(program);
    return project;
}

// Each test starts from the same three files: a with most of its work ahead, b partly done and c
// finished. Row counts and next steps in the tests follow from these, so a change here has to be
// carried into them.
class RegisterGlanceTest : public korvel::testing::MainWindowTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(school.isValid());
        MainWindowTest::SetUp();
        // The subfolder is made before c is saved into it. It also gives the folder column and the
        // folder search something to show.
        QDir(school.path()).mkpath(QStringLiteral("Μάρτιος"));
        // Nothing done yet: the theory dates are missing.
        save_project(path("a.dee.json"), candidate("Παπαδοπούλου-Κωνσταντινοπούλου", "Ελένη", "111/2025", 3, 1, false));
        // Theory written (to certify), practice certified (to upload).
        Project b = candidate("Γεωργίου", "Νίκος", "222/2025", 2, 2, true);
        // An empty status records the document without a workflow step, which the register shows
        // as current.
        record(b, THEORY_DOCUMENT, {});
        record(b, PRACTICE_DOCUMENT, "certified");
        // Saved after both calls to record, since those change only the project in memory.
        save_project(path("b.dee.json"), b);
        // Everything uploaded, in a folder of its own.
        Project c = candidate("Αλεξίου", "Μαρία", "333/2025", 2, 2, true);
        record(c, THEORY_DOCUMENT, "uploaded");
        record(c, PRACTICE_DOCUMENT, "uploaded");
        save_project(path("Μάρτιος/c.dee.json"), c);

        // The settings are loaded, extended and saved back, so what the base set-up left in them
        // is kept.
        Settings settings = load_settings();
        settings.extra["school_projects_folder"] = school.path().toStdString();
        // A member the program does not know. The last test checks that it survives when the
        // register saves its own size.
        settings.extra["a_member_of_another_version"] = "kept";
        save_settings(settings);
        // Comes last, so the window starts with the files in place and the school folder already
        // in the settings.
        start_window();
    }

    // Enters a declaration of the project in its registry as the export does, then a workflow status.
    void record(Project& project, std::string_view type, const std::string& workflow) {
        // The registry is a separate object read from the project's JSON. It is changed here and
        // must be written back at the end, or the record would be lost.
        GeneratedDocumentRegistry registry = GeneratedDocumentRegistry::from_json(project.generated_documents);
        // Each candidate has one program of each kind, so the first descriptor is the one wanted.
        // If there were none, at would throw instead of reading past the end.
        const DocumentDescriptor d = document_descriptors(project, type).at(0);
        // The PDFs go to a folder of their own, so the school folder holds nothing but project
        // files.
        const QString pdf = QDir(work.path()).filePath(QString::fromStdString(d.key) + QStringLiteral(".pdf"));
        QFile file(pdf);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArrayLiteral("%PDF-1.4\n%%EOF\n"));
        // Closed explicitly, so the bytes are written out before the path is handed on for
        // recording.
        file.close();
        RecordedDocument recorded = record_generated_document(registry, pdf, type, d.project, d.key, d.protocol_number,
                                                              d.category, QDateTime(QDate(2025, 3, 1), QTime(9, 0)));
        if (!workflow.empty()) {
            // The export step records no workflow status of its own choosing here, so a copy of
            // the fresh record gets the status and is entered again under the same type.
            GeneratedDocumentRecord entry = recorded.record;
            entry.workflow_status = workflow;
            registry.record(type, entry);
        }
        project.generated_documents = registry.to_json();
    }

    QString path(const QString& relative) const { return QDir(school.path()).filePath(relative); }

    // Returns only after the window is on screen and the three projects are listed, waiting up to
    // 10 seconds for the rows. A fourth project in SetUp needs the 3 changed too. The checks are
    // EXPECT because ASSERT cannot be used in a function that returns a value.
    ui::RegisterWindow* open_register() {
        QTest::mouseClick(find<QPushButton>(QStringLiteral("candidates")), Qt::LeftButton);
        auto* window = window_->register_window();
        EXPECT_NE(window, nullptr);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        EXPECT_TRUE(QTest::qWaitFor([&] { return window->visible_rows() == 3; }, 10000));
        return window;
    }

    // Looks a row up by the end of its path, so the tests do not depend on the sort order. The
    // result is -1 when the project is not listed, which the filter test uses to show that a row
    // is hidden.
    int row_of(ui::RegisterWindow* window, const QString& name) {
        for (int row = 0; row < window->visible_rows(); ++row) {
            if (window->path_at(row).endsWith(name)) {
                return row;
            }
        }
        return -1;
    }

    // Reads the model the table shows, so the row numbers agree with row_of while a filter is on.
    // Other roles can be asked for through the last argument.
    QString text(ui::RegisterWindow* window, const QString& name, int column, int role = Qt::DisplayRole) {
        const int row = row_of(window, name);
        EXPECT_GE(row, 0) << name.toStdString();
        return window->table()->model()->index(row, column).data(role).toString();
    }

    // The tooltip the table shows when the pointer rests on a cell.
    QString tooltip_at(ui::RegisterWindow* window, const QString& name, int column) {
        QTableView* table = window->table();
        // The rectangle is in viewport coordinates, so the cell has to be scrolled into view for
        // its centre to be a point the pointer could rest on.
        const QRect cell = table->visualRect(table->model()->index(row_of(window, name), column));
        QHelpEvent event(QEvent::ToolTip, cell.center(), table->viewport()->mapToGlobal(cell.center()));
        // Sent straight to the viewport and handled before the call returns, so there is no hover
        // delay to wait for.
        QCoreApplication::sendEvent(table->viewport(), &event);
        // An empty string is returned when no tooltip is up, so a missing one fails the
        // comparison.
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }

    // The folder the register reads. Like the one below, it is temporary and is removed with the
    // fixture.
    QTemporaryDir school;
    QTemporaryDir work;
};

} // namespace

TEST_F(RegisterGlanceTest, DeclarationsAreColouredMarksWithTheirWordsInATooltip) {
    ui::RegisterWindow* window = open_register();
    // Brings the column into view. The picture taken below holds only what the viewport shows, and
    // a mark outside it would have no pixels to read.
    window->table()->scrollTo(window->table()->model()->index(0, Column::DECLARATIONS));
    // One mark for each declaration: Θ for theory and Π for practice, each with its category.
    EXPECT_EQ(text(window, QStringLiteral("b.dee.json"), Column::DECLARATIONS), QStringLiteral("Θ B, Π B"));
    EXPECT_EQ(tooltip_at(window, QStringLiteral("b.dee.json"), Column::DECLARATIONS),
              QStringLiteral("Θεωρητικά B: τρέχουσα\nΠρακτικά B: ψηφιακά βεβαιωμένη"));
    EXPECT_EQ(tooltip_at(window, QStringLiteral("a.dee.json"), Column::DECLARATIONS),
              QStringLiteral("Θεωρητικά B: δεν έχει δημιουργηθεί\nΠρακτικά B: δεν έχει δημιουργηθεί"));

    // Each mark is painted on its state's colour: the pixels just inside the mark's left edge.
    QTableView* table = window->table();
    // One picture of the viewport serves all the rows, so the rows must not be scrolled or
    // filtered between this line and the last use of mark_colours.
    const QImage painted = table->viewport()->grab().toImage();
    const auto mark_colours = [&](const QString& name) {
        const QModelIndex index = table->model()->index(row_of(window, name), Column::DECLARATIONS);
        const auto marks = ui::marks_from_value(index.data(ui::RegisterModel::MARKS_ROLE));
        QStringList colours;
        for (const QRect& rect :
             ui::DeclarationMarksDelegate::mark_rects(marks, table->visualRect(index), table->font())) {
            // The rectangles are in logical pixels and the picture in device pixels. With a ratio
            // of 2, a mark starting at x = 100 is sampled at (100 + 3) * 2 = 206.
            const qreal scale = painted.devicePixelRatio();
            colours << painted.pixelColor(QPoint(rect.left() + 3, rect.center().y()) * scale).name();
        }
        return colours;
    };
    // The expected colours are asked of mark_background and not written out, so a new palette does
    // not break the test.
    const QString none = ui::mark_background(QStringLiteral("none")).name();
    EXPECT_EQ(mark_colours(QStringLiteral("a.dee.json")), QStringList({none, none}));
    EXPECT_EQ(mark_colours(QStringLiteral("b.dee.json")),
              QStringList({ui::mark_background(QStringLiteral("current")).name(),
                           ui::mark_background(QStringLiteral("certified")).name()}));
    const QString uploaded = ui::mark_background(QStringLiteral("uploaded")).name();
    EXPECT_EQ(mark_colours(QStringLiteral("c.dee.json")), QStringList({uploaded, uploaded}));
    // The six states are told apart (missing and altered are one alarm).
    QStringList all;
    for (const char* state : {"none", "current", "stale", "certified", "uploaded", "missing"}) {
        all << ui::mark_background(QString::fromLatin1(state)).name();
    }
    // Two states with the same colour would collapse into one entry and bring the count below 6.
    all.removeDuplicates();
    EXPECT_EQ(all.size(), 6);
    EXPECT_EQ(ui::mark_background(QStringLiteral("altered")), ui::mark_background(QStringLiteral("missing")));
}

TEST_F(RegisterGlanceTest, NextStepOfEachCandidateAndTheFilterOfThoseWithSomethingLeft) {
    ui::RegisterWindow* window = open_register();
    // The cell shows the first step only: 3 theory rows with 1 dated leave 2 dates missing.
    EXPECT_EQ(text(window, QStringLiteral("a.dee.json"), Column::NEXT_STEP),
              QStringLiteral("Ημερομηνίες θεωρητικών: λείπουν 2"));
    // The tooltip lists all the open steps, one to a line, starting with the one in the cell.
    EXPECT_EQ(tooltip_at(window, QStringLiteral("a.dee.json"), Column::NEXT_STEP),
              QStringLiteral("Ημερομηνίες θεωρητικών: λείπουν 2\nΔήλωση θεωρητικών B: δημιουργία\n"
                             "Πρακτικά μαθήματα B: καταχώριση"));
    // The practice declaration of b is still to be uploaded, but the theory one comes first and
    // needs certifying.
    EXPECT_EQ(text(window, QStringLiteral("b.dee.json"), Column::NEXT_STEP),
              QStringLiteral("Δήλωση θεωρητικών B: βεβαίωση"));
    EXPECT_EQ(text(window, QStringLiteral("c.dee.json"), Column::NEXT_STEP), QStringLiteral("Τίποτα δεν εκκρεμεί"));

    QCheckBox* pending = window->pending_only();
    ASSERT_NE(pending, nullptr);
    QTest::mouseClick(pending, Qt::LeftButton);
    ASSERT_TRUE(pending->isChecked());
    // Only a and b are left, since c has nothing pending.
    ASSERT_EQ(window->visible_rows(), 2);
    EXPECT_EQ(row_of(window, QStringLiteral("c.dee.json")), -1);

    // The filter and the search together; then the filter off again.
    QLineEdit* search = window->search_field();
    search->setFocus();
    // Typed in small letters and without the accent, and it must still find Γεωργίου.
    korvel::testing::type_keys(search, QStringLiteral("γεωργιου"));
    // Candidate a passes the filter but not the search, so a single row shows that both apply at
    // once.
    ASSERT_EQ(window->visible_rows(), 1);
    EXPECT_TRUE(window->path_at(0).endsWith(QStringLiteral("/b.dee.json")));
    QTest::mouseClick(pending, Qt::LeftButton);
    // The field is cleared by keys, as a user would do it, so the list must follow the edit
    // without further prompting.
    search->selectAll();
    QTest::keyClick(search, Qt::Key_Backspace);
    EXPECT_EQ(window->visible_rows(), 3);
}

TEST_F(RegisterGlanceTest, SearchFindsFolderNamesAndTheFolderIsShownFromTheSchoolFolderDown) {
    ui::RegisterWindow* window = open_register();
    // The temporary folder has a random name, so it is read from the path.
    const QString school_name = QDir(school.path()).dirName();
    EXPECT_EQ(text(window, QStringLiteral("c.dee.json"), Column::FOLDER),
              QDir::toNativeSeparators(school_name + QStringLiteral("/Μάρτιος")));
    // A project lying directly in the school folder shows that folder's name alone.
    EXPECT_EQ(text(window, QStringLiteral("a.dee.json"), Column::FOLDER), school_name);
    // The cell is shortened, so the tooltip gives the full path of the file.
    EXPECT_EQ(tooltip_at(window, QStringLiteral("c.dee.json"), Column::FOLDER),
              QDir::toNativeSeparators(path(QStringLiteral("Μάρτιος/c.dee.json"))));

    QLineEdit* search = window->search_field();
    search->setFocus();
    // Capitals without the accent must match the folder Μάρτιος. No candidate has this word in the
    // name, so the hit can only come from the folder.
    korvel::testing::type_keys(search, QStringLiteral("ΜΑΡΤΙΟΣ"));
    ASSERT_EQ(window->visible_rows(), 1);
    EXPECT_TRUE(window->path_at(0).endsWith(QStringLiteral("/Μάρτιος/c.dee.json")));
}

TEST_F(RegisterGlanceTest, ColumnsAreAsWideAsTheirHeadersAndContentAndAWiderWindowStretchesNone) {
    ui::RegisterWindow* window = open_register();
    QTableView* table = window->table();
    QHeaderView* header = table->horizontalHeader();
    // The header and the cells may use different fonts, so each is measured with its own metrics.
    const QFontMetrics header_metrics(header->font());
    const int header_margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    // Room for the sort arrow is required in each column, so that sorting by it does not cut the
    // title off.
    const int arrow = header->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header);
    const QFontMetrics cell_metrics(table->font());
    // The margin on each side is the style's focus frame margin plus one pixel. A style margin of
    // 2 gives 2 * (2 + 1) = 6 for the cell.
    const int cell_margin = 2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1);
    for (int column = 0; column < table->model()->columnCount(); ++column) {
        const QString title = table->model()->headerData(column, Qt::Horizontal).toString();
        SCOPED_TRACE(title.toStdString());
        // The least width is the title, a margin on either side and the arrow. A wider section is
        // allowed, since the content may need it.
        EXPECT_GE(header->sectionSize(column), header_metrics.horizontalAdvance(title) + 2 * header_margin + arrow);
        if (column == Column::DECLARATIONS) {
            continue; // marks, measured by their own delegate
        }
        for (int row = 0; row < window->visible_rows(); ++row) {
            const QString cell = table->model()->index(row, column).data().toString();
            EXPECT_GE(table->columnWidth(column), cell_metrics.horizontalAdvance(cell) + cell_margin)
                << cell.toStdString();
        }
    }

    // The widths are noted before the window grows, to be compared one by one afterwards.
    std::vector<int> widths;
    for (int column = 0; column < header->count(); ++column) {
        widths.push_back(header->sectionSize(column));
    }
    window->resize(window->width() + 300, window->height());
    // Lets the resize reach the table and its header before the widths are read again.
    QCoreApplication::processEvents();
    for (int column = 0; column < header->count(); ++column) {
        EXPECT_EQ(header->sectionSize(column), widths[static_cast<std::size_t>(column)]) << column;
    }
}

TEST_F(RegisterGlanceTest, TheWindowReopensWithTheSizeAndColumnWidthsItWasLeftWith) {
    ui::RegisterWindow* window = open_register();
    QHeaderView* header = window->table()->horizontalHeader();
    // Noted before anything is changed, to compare with the width this column gets in the reopened
    // window.
    const int fitted_first_name = header->sectionSize(Column::FIRST_NAME);
    window->resize(760, 540);
    // The user drags the border of "Επώνυμο".
    header->resizeSection(Column::LAST_NAME, 333);
    window->close();
    // A window deleted through deleteLater goes only when its deferred delete event is delivered,
    // and ordinary event processing does not do that here. Without this line the main window could
    // still hold the old register.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(window_->register_window(), nullptr);

    // Read back from the store, so this checks what was really saved. The two older members must
    // still be there next to the new window size.
    const Json kept = load_settings().extra;
    EXPECT_EQ(json_text(kept, "a_member_of_another_version"), "kept");
    EXPECT_EQ(json_text(kept, "school_projects_folder"), school.path().toStdString());
    EXPECT_EQ(kept.value("register_window", Json()).value("width", 0), 760);

    // A new main window, as on the next start.
    start_window();
    // The register was deleted above, so the old window and header pointers are no longer valid.
    // Both are fetched again before use.
    window = open_register();
    EXPECT_EQ(window->size(), QSize(760, 540));
    header = window->table()->horizontalHeader();
    EXPECT_EQ(header->sectionSize(Column::LAST_NAME), 333);
    // A column the user did not touch is fitted to its content again.
    EXPECT_EQ(header->sectionSize(Column::FIRST_NAME), fitted_first_name);
}
