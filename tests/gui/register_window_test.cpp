// The school's register through the real windows: "Υποψήφιοι" lists the folder's projects with
// an unreadable one and its reason, searches as the user types, sorts by a clicked column, opens
// a project on a double click (asking first when the open one has unsaved changes) and lists the
// double bookings; the practice window warns of them live and asks before writing declarations;
// the school dialog sets the folder; a candidate copied into a second file, files that could not
// be checked and an index that cannot be kept.
#include "core/project_file.h"
#include "keyboard_typing.h"
#include "main_window_fixture.h"
#include "storage/data_folder.h"
#include "storage/settings_store.h"
#include "ui/practice_lessons_window.h"
#include "ui/register_window.h"
#include "ui/school_register.h"
#include "ui/school_settings_dialog.h"

#include <QDir>
#include <QHeaderView>
#include <QListWidget>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>

#include <sys/stat.h>

using namespace korvel;

namespace {

// a and b of the fixture share this instructor. b spells the name in small letters, without
// capital accents and with a leading space, so their clash is found only if the spellings are
// compared loosely.
const std::string INSTRUCTOR = "12 / Ιωάννου Ιωάννης / ΙΚΑ";

// Builds a project with one theory and one practice program, both category B and under the same
// protocol number. An empty practice list still gives a practice program, just one without
// lessons.
Project candidate(const std::string& last, const std::string& first, const std::string& protocol, int dated_theory,
                  std::vector<PracticeLesson> practice) {
    Project project;
    project.school.school_name = "Σχολή Οδηγών Δοκιμή";
    project.student.last_name = last;
    project.student.first_name = first;
    project.student.issue_date = "01/02/2025";
    std::vector<TheoryLesson> theory;
    for (int i = 0; i < dated_theory; ++i) {
        TheoryLesson lesson;
        // The days run from the 3rd: i = 0 gives 03/02/2025 and i = 1 gives 04/02/2025. The fixed
        // leading zero holds up to seven lessons (09/02/2025); the tests here ask for two at most.
        lesson.date = "0" + std::to_string(i + 3) + "/02/2025";
        theory.push_back(lesson);
    }
    project.theory_programs.push_back(
        TheoryProgram::make(protocol, "B", protocol + " B", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β", INSTRUCTOR, true, theory));
    PracticeProgram program;
    program.protocol_number = protocol;
    program.requested_category = "B";
    program.training_category = "ΕΡΑΣΙΤΕΧΝΙΚΗ Β";
    program.practice_category = "ΕΡΑΣΙΤΕΧΝΙΚΗ Β";
    program.lessons = std::move(practice);
    project.practice_programs.push_back(program);
    return project;
}

// The date is fixed, so two drives fall on the same day and can clash by hours alone, provided
// they share an instructor or a vehicle. Note the order: the vehicle comes before the instructor
// in the lesson, but after it in the parameters.
PracticeLesson drive(const std::string& start, const std::string& end, const std::string& instructor,
                     const std::string& vehicle) {
    return {"10/03/2025", vehicle, "ΕΡΑΣΙΤΕΧΝΙΚΗ Β", instructor, "1", start, end};
}

// Gives each test a school folder of its own with four files: a and b clash over their instructor,
// c has dated theory but no drives, and the fourth is damaged. Tests add or overwrite files by the
// same names, and the row and clash counts they expect all start from this set.
class RegisterWindowTest : public korvel::testing::MainWindowTest {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test works on a folder
        // that was not made.
        ASSERT_TRUE(school.isValid());
        MainWindowTest::SetUp();
        // b lives one level down, so it appears only if subfolders are read as well.
        QDir(school.path()).mkpath(QStringLiteral("2025"));
        save_project(path("a.dee.json"), candidate("Παπαδοπούλου", "Ελένη", "111/2025", 1,
                                                   {drive("10:00", "10:45", INSTRUCTOR, "ΙΡΧ-1234")}));
        // The same instructor, typed in other letters, at an overlapping hour.
        save_project(path("2025/b.dee.json"),
                     candidate("Γεωργίου", "Νίκος", "222/2025", 0,
                               {drive("10:30", "11:15", " 12 / ιωάννου ιωάννης / ικα", "ΖΗΚ-1")}));
        // Two dated theory lessons put c apart from a (1) and b (0) in the sorting test, and the
        // empty practice list means it adds no bookings.
        save_project(path("c.dee.json"), candidate("Αλεξίου", "Μαρία", "333/2025", 2, {}));
        QFile broken(path("broken.dee.json"));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        // The JSON stops inside an open array, so the file exists and can be opened but does not
        // parse.
        broken.write("{\"student\": [");
        // Closing flushes the text to the disk before the window starts and the register can read
        // the folder.
        broken.close();

        Settings settings = load_settings();
        // The folder must be in the saved settings before start_window(), so that the main window
        // comes up with it already set.
        settings.extra["school_projects_folder"] = school.path().toStdString();
        save_settings(settings);
        start_window();
    }

    QString path(const QString& relative) const { return QDir(school.path()).filePath(relative); }

    // Opens the register from the main window's button and waits until it shows the expected
    // number of rows. The default counts a, b, c and the damaged file; a test that adds a file
    // before opening passes 5. EXPECT is used because the ASSERT macros cannot return from a
    // function that yields a value.
    ui::RegisterWindow* open_register(int rows = 4) {
        QTest::mouseClick(find<QPushButton>(QStringLiteral("candidates")), Qt::LeftButton);
        auto* window = window_->register_window();
        EXPECT_NE(window, nullptr);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        // The folder is read on the register's own thread; the window shows it when done.
        EXPECT_TRUE(QTest::qWaitFor([&] { return window->visible_rows() == rows; }, 10000));
        return window;
    }

    // Searches the rows as now filtered and sorted and returns the first whose path ends with the
    // name, or -1. The number goes stale once a search or a sort changes the rows, so look it up
    // again after either.
    int row_of(ui::RegisterWindow* window, const QString& name) {
        for (int row = 0; row < window->visible_rows(); ++row) {
            if (window->path_at(row).endsWith(name)) {
                return row;
            }
        }
        return -1;
    }

    // A failed ASSERT leaves only this helper and the calling test goes on, so callers check the
    // outcome themselves.
    void double_click(ui::RegisterWindow* window, const QString& name) {
        const int row = row_of(window, name);
        ASSERT_GE(row, 0);
        QTableView* table = window->table();
        // visualRect() answers in the viewport's coordinates, which is why the mouse events below
        // go to the viewport and not to the table.
        const QRect cell = table->visualRect(table->model()->index(row, 0));
        // A double click begins with a click, which selects the row.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    }

    // Clicks the middle of the section, away from the edges where a press would start resizing the
    // column. A section at x = 200 and 100 wide is clicked at x = 250.
    void click_header(ui::RegisterWindow* window, int column) {
        QHeaderView* header = window->table()->horizontalHeader();
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2));
    }

    QTemporaryDir school;
};

} // namespace

TEST_F(RegisterWindowTest, ListsSearchesAsTypedAndSortsByTheClickedColumn) {
    ui::RegisterWindow* window = open_register();
    const QAbstractItemModel* model = window->table()->model();
    // Holds the direction seen after the first click. Its starting value is never compared, since
    // the comparison runs on the second click alone.
    bool first_ascending = false;
    // The damaged file is listed with the project reader's reason.
    const int broken = row_of(window, QStringLiteral("broken.dee.json"));
    // Stops here on -1, because an invalid index would yield empty data and bury the real cause
    // under further failures.
    ASSERT_GE(broken, 0);
    EXPECT_EQ(model->index(broken, 0).data().toString(), QStringLiteral("⚠ broken.dee.json"));
    EXPECT_TRUE(model->index(broken, 6).data().toString().startsWith(
        QStringLiteral("Δεν διαβάστηκε: Το αρχείο δεν είναι έγκυρο JSON")));
    const int a = row_of(window, QStringLiteral("a.dee.json"));
    EXPECT_EQ(model->index(a, 2).data().toString(), QStringLiteral("111/2025 B"));
    EXPECT_EQ(model->index(a, 3).data().toString(), QStringLiteral("1 / 1"));
    EXPECT_EQ(model->index(a, 5).data().toString(), QStringLiteral("1,00"));
    // The cell abbreviates the theory and the practice program, and its tooltip spells out both
    // states, one to a line.
    EXPECT_EQ(model->index(a, 6).data().toString(), QStringLiteral("Θ B, Π B"));
    EXPECT_EQ(model->index(a, 6).data(Qt::ToolTipRole).toString(),
              QStringLiteral("Θεωρητικά B: δεν έχει δημιουργηθεί\nΠρακτικά B: δεν έχει δημιουργηθεί"));
    // The damaged file counts among the four projects.
    EXPECT_EQ(window->progress_text(), QStringLiteral("Έργα: 4 · συγκρούσεις: 1"));

    // Without accents or capitals, with a space: the surname and first name of one candidate.
    QLineEdit* search = window->search_field();
    search->setFocus();
    // The typed text runs past the surname into the first two letters of the first name, so a
    // match needs both names joined by a space.
    korvel::testing::type_keys(search, QStringLiteral("παπαδοπουλου ελ"));
    ASSERT_EQ(window->visible_rows(), 1);
    EXPECT_TRUE(window->path_at(0).endsWith(QStringLiteral("/a.dee.json")));
    // With the old text selected, the first key replaces it; otherwise the new search would be
    // appended to the previous one.
    search->selectAll();
    korvel::testing::type_keys(search, QStringLiteral("222/2025"));
    ASSERT_EQ(window->visible_rows(), 1);
    EXPECT_TRUE(window->path_at(0).endsWith(QStringLiteral("/b.dee.json")));
    search->selectAll();
    // The damaged file has no candidate to search by, so it has to be found by its file name, here
    // in capitals.
    korvel::testing::type_keys(search, QStringLiteral("BROKEN"));
    ASSERT_EQ(window->visible_rows(), 1);
    search->selectAll();
    // One backspace deletes the whole selection, and the empty search brings all four rows back.
    QTest::keyClick(search, Qt::Key_Backspace);
    ASSERT_EQ(window->visible_rows(), 4);

    // Theory hours dated: c 2, a 1, b and the damaged file 0; each click turns the order round.
    QHeaderView* header = window->table()->horizontalHeader();
    // The test does not assume which way the first click sorts: it reads the direction from the
    // header's indicator, and two clicks cover both.
    for (int click = 0; click < 2; ++click) {
        click_header(window, 3);
        ASSERT_EQ(header->sortIndicatorSection(), 3);
        const bool ascending = header->sortIndicatorOrder() == Qt::AscendingOrder;
        SCOPED_TRACE(ascending ? "ascending" : "descending");
        // Ascending the hours are 0, 0, 1, 2, which puts a at row 2 and c at row 3; descending
        // they are 2, 1, 0, 0, with c at 0 and a at 1. b and the damaged file tie, so their places
        // are not checked.
        EXPECT_TRUE(window->path_at(ascending ? 3 : 0).endsWith(QStringLiteral("/c.dee.json")));
        EXPECT_TRUE(window->path_at(ascending ? 2 : 1).endsWith(QStringLiteral("/a.dee.json")));
        if (click == 1) {
            EXPECT_NE(ascending, first_ascending);
        }
        first_ascending = ascending;
    }

    // "Συγκρούσεις": the one pair.
    QTableWidget* conflicts = window->conflicts_table();
    window->tabs()->setCurrentIndex(1);
    // item() returns null for a row that does not exist, so the count has to hold before the cells
    // are read.
    ASSERT_EQ(conflicts->rowCount(), 1);
    EXPECT_EQ(conflicts->item(0, 0)->text(), QStringLiteral("10/03/2025"));
    EXPECT_EQ(conflicts->item(0, 1)->text() + QLatin1Char('|') + conflicts->item(0, 3)->text(),
              QStringLiteral("Παπαδοπούλου Ελένη|Γεωργίου Νίκος"));
    // The two lessons share the quarter from 10:30 to 10:45.
    EXPECT_EQ(conflicts->item(0, 2)->text(), QStringLiteral("10:00-10:45 / 10:30-11:15"));
    // Both spellings are shown as each file has them, apart from b's leading space, which is
    // dropped.
    EXPECT_EQ(conflicts->item(0, 4)->text(),
              QStringLiteral("εκπαιδευτής «12 / Ιωάννου Ιωάννης / ΙΚΑ» / «12 / ιωάννου ιωάννης / ικα»"));
}

TEST_F(RegisterWindowTest, DoubleClickOpensTheProjectAskingFirstWhenTheOpenOneHasUnsavedChanges) {
    ui::RegisterWindow* window = open_register();
    double_click(window, QStringLiteral("c.dee.json"));
    EXPECT_EQ(field("last_name")->text(), QStringLiteral("Αλεξίου"));
    EXPECT_EQ(window_->project_path(), path("c.dee.json"));
    EXPECT_TRUE(dialogs_->of_kind("question").empty());

    field("last_name")->setFocus();
    // Puts the cursor after the surname, so that the typed letters are appended to it and the
    // project becomes unsaved.
    QTest::keyClick(field("last_name"), Qt::Key_End);
    korvel::testing::type_keys(field("last_name"), QStringLiteral(" Β"));
    dialogs_->answer_no();
    double_click(window, QStringLiteral("b.dee.json"));
    // The list of shown dialogs must hold the question before its first entry is read.
    ASSERT_EQ(dialogs_->of_kind("question").size(), 1u);
    EXPECT_EQ(dialogs_->of_kind("question")[0].text,
              QStringLiteral("Το ανοιχτό έργο έχει αλλαγές που δεν αποθηκεύτηκαν. Να ανοίξει το «b.dee.json» και να "
                             "χαθούν οι αλλαγές;"));
    // The surname with its unsaved ending proves that "No" kept both the open project and the
    // edit.
    EXPECT_EQ(field("last_name")->text(), QStringLiteral("Αλεξίου Β"));

    dialogs_->answer_yes();
    double_click(window, QStringLiteral("b.dee.json"));
    EXPECT_EQ(field("last_name")->text(), QStringLiteral("Γεωργίου"));
    EXPECT_EQ(window_->project_path(), path("2025/b.dee.json"));
    // Both scripted answers were taken, so the second double click asked again instead of opening
    // b straight away.
    EXPECT_TRUE(dialogs_->all_answers_used());
}

TEST_F(RegisterWindowTest, PracticeWindowWarnsLiveAndAsksBeforeWritingDeclarations) {
    // The project is opened from its saved file, which gives the practice window a path by which
    // to tell its own lessons from those of the other files.
    ASSERT_TRUE(window_->open_project_at(path("a.dee.json")));
    QTest::mouseClick(find<QPushButton>(QStringLiteral("practice_lessons")), Qt::LeftButton);
    ui::PracticeLessonsWindow* practice = window_->practice_window();
    ASSERT_NE(practice, nullptr);
    // Its own saved file is in the folder too and must not count.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return practice->check_text().contains(QStringLiteral("διπλή κράτηση")); }, 10000))
        << practice->check_text().toStdString();
    EXPECT_TRUE(practice->check_text().endsWith(
        QStringLiteral("111/2025 - B / γραμμή 1: διπλή κράτηση την 10/03/2025 10:00-10:45: ο εκπαιδευτής «12 / Ιωάννου "
                       "Ιωάννης / ΙΚΑ» είναι ήδη στο πρακτικό του/της υποψηφίου/ας Γεωργίου Νίκος (10:30-11:15), "
                       "γραμμένο εκεί ως «12 / ιωάννου ιωάννης / ικα».")))
        << practice->check_text().toStdString();

    // Moved to noon: the warning goes as the time is typed.
    ui::SmartTimeEntry* start = practice->row(0).start;
    start->setFocus();
    start->selectAll();
    korvel::testing::type_keys(start, QStringLiteral("1200"));
    QTest::keyClick(start, Qt::Key_Return);
    // The end follows the typed start and keeps the 45 minutes: 12:00 becomes 12:00-12:45, clear
    // of b's 10:30-11:15. Nothing is saved here, so the check works on what the fields hold.
    EXPECT_EQ(practice->row(0).end->text(), QStringLiteral("12:45"));
    EXPECT_FALSE(practice->check_text().contains(QStringLiteral("διπλή κράτηση")))
        << practice->check_text().toStdString();

    start->setFocus();
    start->selectAll();
    // Back into b's hours: with the same 45 minutes the lesson runs 10:15-11:00 and meets b's from
    // 10:30.
    korvel::testing::type_keys(start, QStringLiteral("1015"));
    QTest::keyClick(start, Qt::Key_Return);
    EXPECT_TRUE(practice->check_text().contains(QStringLiteral("διπλή κράτηση")));

    // "Όχι": nothing is written, not even asked for.
    auto* export_pdf = practice->findChild<QPushButton*>(QStringLiteral("export_pdf"));
    ASSERT_NE(export_pdf, nullptr);
    dialogs_->answer_no();
    QTest::mouseClick(export_pdf, Qt::LeftButton);
    ASSERT_EQ(dialogs_->of_kind("question").size(), 1u);
    EXPECT_EQ(dialogs_->of_kind("question")[0].title, QStringLiteral("Διπλή κράτηση"));
    EXPECT_TRUE(dialogs_->of_kind("question")[0].text.contains(QStringLiteral("Γεωργίου Νίκος (10:30-11:15)")));
    // "No" is the default, so a hasty Enter does not write the declarations.
    EXPECT_EQ(dialogs_->of_kind("question")[0].default_button, QStringLiteral("Όχι"));
    EXPECT_TRUE(dialogs_->of_kind("save_file").empty());

    // "Ναι": the export goes on to ask where to write (cancelled here).
    dialogs_->answer_yes();
    dialogs_->answer_path({});
    QTest::mouseClick(export_pdf, Qt::LeftButton);
    // The counts add up over the whole test: two questions, one for each click, but a single file
    // dialog, from the click answered with "Yes".
    EXPECT_EQ(dialogs_->of_kind("question").size(), 2u);
    EXPECT_EQ(dialogs_->of_kind("save_file").size(), 1u);
    EXPECT_TRUE(dialogs_->all_answers_used());
}

TEST_F(RegisterWindowTest, SchoolDialogSetsTheFolderAndTheRegisterFollowsIt) {
    // The second folder holds one project, so the row count alone tells which folder the register
    // is showing.
    QTemporaryDir other;
    save_project(QDir(other.path()).filePath(QStringLiteral("d.dee.json")),
                 candidate("Δήμου", "Άννα", "444/2025", 0, {}));
    // Opened before the setting changes, so that the same window has to pick up the new folder
    // without being reopened.
    ui::RegisterWindow* window = open_register();

    QTest::mouseClick(find<QPushButton>(QStringLiteral("edit_school_settings")), Qt::LeftButton);
    auto* dialog = window_->findChild<ui::SchoolSettingsDialog*>();
    ASSERT_NE(dialog, nullptr);
    auto* folder = dialog->findChild<QLineEdit*>(QStringLiteral("school_projects_folder"));
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->text(), school.path());

    // A folder that is not there is refused and nothing is saved.
    folder->setFocus();
    folder->selectAll();
    korvel::testing::type_keys(folder, other.path() + QStringLiteral("/λείπει"));
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("save")), Qt::LeftButton);
    ASSERT_EQ(dialogs_->of_kind("warning").size(), 1u);
    EXPECT_EQ(dialogs_->of_kind("warning")[0].text,
              QStringLiteral("Ο φάκελος έργων της σχολής «%1/λείπει» δεν υπάρχει.").arg(other.path()));
    // The settings are loaded again, so this checks what was stored and not what the dialog's
    // field holds.
    EXPECT_EQ(json_text(load_settings().extra, "school_projects_folder"), school.path().toStdString());
    // The dialog stays open after the refusal, and the steps below correct the folder in it.
    ASSERT_TRUE(dialog->isVisible());

    dialogs_->answer_path(other.path());
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("choose_projects_folder")), Qt::LeftButton);
    EXPECT_EQ(folder->text(), other.path());
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("save")), Qt::LeftButton);

    // The new folder has to reach three places: the stored settings, the main window and the
    // register window already open.
    EXPECT_EQ(json_text(load_settings().extra, "school_projects_folder"), other.path().toStdString());
    EXPECT_EQ(window_->school_projects_folder(), other.path());
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->visible_rows() == 1; }, 10000));
    EXPECT_TRUE(window->path_at(0).endsWith(QStringLiteral("/d.dee.json")));
}

// Drives a SchoolRegister directly, without its window. Work is started by set_folder(),
// file_saved() or refresh(), wait() lets it finish, and snapshot() then gives the current picture.
// Whether something was redone or kept is told by comparing addresses, not contents.
TEST_F(RegisterWindowTest, ASavedFileUpdatesItsRowAloneAndTheOthersLessonsAreNotDecodedAgain) {
    ui::SchoolRegister school_register;
    school_register.set_folder(school.path());
    school_register.wait();
    // Held to the end of the test on purpose: while the old picture lives, its blocks cannot be
    // freed and their addresses reused, so the comparisons with later blocks stay meaningful.
    const auto before = school_register.snapshot();
    ASSERT_TRUE(before);
    ASSERT_EQ(before->conflicts.size(), 1u);
    ASSERT_EQ(before->bookings.blocks().size(), 2u); // a and b; c has no practice lessons

    // b's lesson moved to noon, saved: the clash goes; a's lessons are the very ones decoded before.
    save_project(path("2025/b.dee.json"),
                 candidate("Γεωργίου", "Νικόλαος", "222/2025", 0, {drive("12:00", "12:45", INSTRUCTOR, "ΖΗΚ-1")}));
    school_register.file_saved(path("2025/b.dee.json"));
    school_register.wait();
    const auto after = school_register.snapshot();
    ASSERT_NE(after, before);
    EXPECT_TRUE(after->conflicts.empty());
    // Still four: the saved file replaces its own entry and adds none.
    ASSERT_EQ(after->files.size(), 4u);
    const auto b = std::find_if(after->files.begin(), after->files.end(), [&](const RegisterFile& f) {
        return QString::fromStdString(f.path).endsWith("b.dee.json");
    });
    ASSERT_NE(b, after->files.end());
    EXPECT_EQ(b->summary.first_name, "Νικόλαος");
    // Returns the address of the block whose first booking comes from the named file, or null.
    // Reading front() relies on a block holding at least one booking; a file without lessons has
    // no block.
    const auto block_of = [](const ui::RegisterSnapshot& snapshot, const char* name) -> const std::vector<Booking>* {
        for (const BookingBlock& block : snapshot.bookings.blocks()) {
            if (QString::fromStdString(block->front().source).endsWith(QLatin1String(name))) {
                return block.get();
            }
        }
        return nullptr;
    };
    // Checked first because two missing blocks would both be null, and the equality below would
    // then pass without proving anything.
    ASSERT_NE(block_of(*after, "/a.dee.json"), nullptr);
    EXPECT_EQ(block_of(*after, "/a.dee.json"), block_of(*before, "/a.dee.json"));
    EXPECT_NE(block_of(*after, "/b.dee.json"), block_of(*before, "/b.dee.json"));
    // Times are held as minutes from midnight, so 12:00 is 720.
    EXPECT_EQ(block_of(*after, "/b.dee.json")->front().start, 12 * 60);

    // A new file, then a file saved outside the folder: the latter changes nothing.
    save_project(path("2025/d.dee.json"),
                 candidate("Δήμου", "Άννα", "444/2025", 0, {drive("10:15", "11:00", "Άλλος", "ΙΡΧ-1234")}));
    school_register.file_saved(path("2025/d.dee.json"));
    school_register.wait();
    EXPECT_EQ(school_register.snapshot()->files.size(), 5u);
    // d has another instructor but a's car, 10:15-11:00 against 10:00-10:45. b has moved to noon,
    // so this is the one clash and it is over the vehicle.
    ASSERT_EQ(school_register.snapshot()->conflicts.size(), 1u); // the car of a
    EXPECT_TRUE(school_register.snapshot()->conflicts[0].vehicle);
    QTemporaryDir elsewhere;
    const QString outside = QDir(elsewhere.path()).filePath("x.dee.json");
    save_project(outside, candidate("Ξένου", "Ξ", "999/2025", 0, {}));
    const auto kept = school_register.snapshot();
    school_register.file_saved(outside);
    school_register.wait();
    // The same picture object is expected, not merely an equal one.
    EXPECT_EQ(school_register.snapshot(), kept);

    // A refresh with nothing changed keeps the very picture (the window keeps its rows).
    school_register.refresh();
    school_register.wait();
    EXPECT_EQ(school_register.snapshot(), kept);

    // Another PC saved c with a lesson on a's car, and removed d: a refresh finds both.
    save_project(path("c.dee.json"),
                 candidate("Αλεξίου", "Μαρία", "333/2025", 2, {drive("10:30", "11:00", "Τρίτος", "ιρχ-1234")}));
    // file_saved() is not called for c or d, so the refresh has to notice a changed and a vanished
    // file from the folder itself.
    ASSERT_TRUE(QFile::remove(path("2025/d.dee.json")));
    school_register.refresh();
    school_register.wait();
    ASSERT_NE(school_register.snapshot(), kept);
    EXPECT_EQ(school_register.snapshot()->files.size(), 4u);
    ASSERT_EQ(school_register.snapshot()->conflicts.size(), 1u);
    // c's lesson meets a's from 10:30 to 10:45, with the plate written in small letters. d would
    // have overlapped both on that car, so a single clash also shows that its bookings are gone.
    EXPECT_EQ(school_register.snapshot()->conflicts[0].other->candidate, "Αλεξίου Μαρία");

    // And a register built from nothing (its index deleted) agrees with the pictures made a file
    // at a time.
    ui::SchoolRegister fresh;
    // Deleted before set_folder(), so the new register has no stored index to start from and must
    // read the files.
    QFile::remove(RegisterIndex::database_path_for(school.path()));
    fresh.set_folder(school.path());
    fresh.wait();
    ASSERT_EQ(fresh.snapshot()->files.size(), 4u);
    // Comparing by position also requires both registers to list the files in the same order.
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(fresh.snapshot()->files[i].path, school_register.snapshot()->files[i].path);
        EXPECT_EQ(fresh.snapshot()->files[i].sha256, school_register.snapshot()->files[i].sha256);
    }
    ASSERT_EQ(fresh.snapshot()->conflicts.size(), 1u);
    // The two pictures hold separate objects, so the clashes are compared by their text.
    EXPECT_EQ(conflict_pair_text(fresh.snapshot()->conflicts[0]),
              conflict_pair_text(school_register.snapshot()->conflicts[0]));
}

namespace {

QStringList notes_of(ui::RegisterWindow* window) {
    QStringList texts;
    for (int i = 0; i < window->conflict_notes()->count(); ++i) {
        texts << window->conflict_notes()->item(i)->text();
    }
    return texts;
}

} // namespace

TEST_F(RegisterWindowTest, ACopyOfOneCandidateIsMarkedListedToResolveAndNeverClashesWithHerself) {
    // A copy left by "Αποθήκευση με άλλο όνομα", its first name edited since: one candidate.
    Project original =
        candidate("Παπαδοπούλου", "Ελένη", "111/2025", 1, {drive("10:00", "10:45", INSTRUCTOR, "ΙΡΧ-1234")});
    // Set before the project is copied, so both files carry the same number as well as the same
    // protocol. The first save overwrites the fixture's a, which leaves five files in all.
    original.student.afm = "123456789";
    save_project(path("a.dee.json"), original);
    Project copy = original;
    copy.student.first_name = "Ελένη-Μαρία";
    save_project(path("2025/a - Αντίγραφο.dee.json"), copy);

    ui::RegisterWindow* window = open_register(5);
    const QAbstractItemModel* model = window->table()->model();
    for (const QString& name : {QStringLiteral("/a.dee.json"), QStringLiteral("/a - Αντίγραφο.dee.json")}) {
        SCOPED_TRACE(name.toStdString());
        const int row = row_of(window, name);
        ASSERT_GE(row, 0);
        EXPECT_EQ(model->index(row, 0).data().toString(), QStringLiteral("Παπαδοπούλου (ίδιος υποψήφιος σε 2 αρχεία)"));
    }
    // A candidate with a single file keeps the plain surname.
    EXPECT_EQ(model->index(row_of(window, QStringLiteral("/b.dee.json")), 0).data().toString(),
              QStringLiteral("Γεωργίου"));
    // The clash with b once; the copy never clashes with a.
    EXPECT_EQ(window->conflicts_table()->rowCount(), 1);
    // The note uses the first name from the copy and lists the copy's path first, so the expected
    // text depends on that order.
    EXPECT_TRUE(notes_of(window).contains(
        QStringLiteral("Ίδιος υποψήφιος σε 2 αρχεία (κρατήστε ένα): Παπαδοπούλου Ελένη-Μαρία, 111/2025: %1, %2")
            .arg(QDir::toNativeSeparators(path("2025/a - Αντίγραφο.dee.json")),
                 QDir::toNativeSeparators(path("a.dee.json")))))
        << notes_of(window).join('\n').toStdString();

    // The practice window of a: b's clash, none with the copy of herself.
    ASSERT_TRUE(window_->open_project_at(path("a.dee.json")));
    QTest::mouseClick(find<QPushButton>(QStringLiteral("practice_lessons")), Qt::LeftButton);
    ui::PracticeLessonsWindow* practice = window_->practice_window();
    ASSERT_NE(practice, nullptr);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return practice->check_text().contains(QStringLiteral("διπλή κράτηση")); }, 10000));
    // The copy holds the same lesson at the same hour with the same car and instructor, so
    // counting it would give a second warning beside b's.
    EXPECT_EQ(practice->check_text().count(QStringLiteral("διπλή κράτηση")), 1) << practice->check_text().toStdString();
    EXPECT_TRUE(practice->check_text().contains(QStringLiteral("Γεωργίου Νίκος")));
}

TEST_F(RegisterWindowTest, ConflictsSayWhichFilesCouldNotBeChecked) {
    // The pipe's name ends like a project's, so it is picked up with the others. Opening a pipe
    // for reading normally blocks until something writes to it, so the register has to recognise
    // it by its type or the wait for the rows would run out.
    ASSERT_EQ(::mkfifo(path("2025/σωλήνας.dee.json").toLocal8Bit().constData(), 0644), 0);
    ui::RegisterWindow* window = open_register(5);
    const QStringList notes = notes_of(window);
    EXPECT_TRUE(notes.contains(QStringLiteral("Δεν ελέγχθηκε: %1: Δεν είναι αρχείο αλλά σωλήνας (FIFO).")
                                   .arg(QDir::toNativeSeparators(path("2025/σωλήνας.dee.json")))))
        << notes.join('\n').toStdString();
    // The damaged file gets one note of its own beside the pipe's. Its reason follows the path, so
    // only the beginning is matched.
    EXPECT_EQ(
        notes.filter(QStringLiteral("Δεν ελέγχθηκε: ") + QDir::toNativeSeparators(path("broken.dee.json"))).size(), 1)
        << notes.join('\n').toStdString();
    EXPECT_EQ(window->progress_text(), QStringLiteral("Έργα: 5 · συγκρούσεις: 1"));
}

TEST_F(RegisterWindowTest, AnIndexThatCannotBeKeptLeavesTheRegisterWorkingFromTheFiles) {
    // A file where the register's folder of indexes should be.
    const QString blocked = app_data_dir() + QStringLiteral("/register");
    // A folder left there would keep the plain file from being created under the same name. With
    // the file in place, no index can be made beneath that path.
    QDir(blocked).removeRecursively();
    QFile file(blocked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    ui::RegisterWindow* window = open_register(4);
    EXPECT_EQ(window->conflicts_table()->rowCount(), 1);
    const QString progress = window->progress_text();
    EXPECT_TRUE(progress.startsWith(QStringLiteral("Έργα: 4 · συγκρούσεις: 1"))) << progress.toStdString();
    // The notice appears once for the whole folder, not once for each of the four files.
    EXPECT_EQ(progress.count(QStringLiteral("Το ευρετήριο των έργων δεν κρατήθηκε")), 1) << progress.toStdString();
    // No SQLite or system English: nothing Latin but the path of the index.
    QString words = progress;
    // Cuts from an opening bracket through ".sqlite:", since the path of the index naturally has
    // Latin letters. Excluding brackets inside the match keeps it within one pair, so any other
    // Latin text is left for the check below.
    words.remove(QRegularExpression(QStringLiteral("\\([^()]*\\.sqlite:")));
    EXPECT_FALSE(words.contains(QRegularExpression(QStringLiteral("[A-Za-z]")))) << progress.toStdString();
}
