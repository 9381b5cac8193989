// The main window: its frame, toolbar, view states, programs and settings dialogs.
#include "core/product_config.h"
#include "main_window_fixture.h"
#include "ui/clipboard_support.h"
#include "ui/instructor_dialog.h"
#include "ui/main_toolbar.h"
#include "ui/school_settings_dialog.h"

#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSplitter>

namespace {

using korvel::TheoryLesson;
using korvel::TheoryProgram;
using korvel::testing::MainWindowTest;
using korvel::ui::TavrinApp;

// Both dimensions are held between 1100x700 and 1500x900. The first case covers the middle: 1240
// lies between the width limits and is 40 less than the screen, while the height is already at its
// minimum. The second hits both upper limits. In the third the minimum width wins even though the
// screen has 1024 pixels, so the window may be wider than the screen. The function is static, so
// no window or fixture is needed.
TEST(MainWindowSizeTest, FollowsTheScreenWithinItsLimits) {
    struct Case {
        QSize screen;
        QSize window;
    };
    const Case cases[] = {
        {{1280, 720}, {1240, 700}},
        {{1920, 1080}, {1500, 900}},
        {{1024, 768}, {1100, 700}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TavrinApp::window_size_for_screen(c.screen), c.window) << c.screen.width();
    }
}

TEST_F(MainWindowTest, StartsWithTitleBannerEmptyTableAndOneProgram) {
    EXPECT_EQ(window_->windowTitle(), QStringLiteral("Korvel Vazaro Dazav Beta — 1.1.10-beta1"));
    EXPECT_EQ(window_->minimumSize(), QSize(1100, 700));
    EXPECT_EQ(find<QLabel>(QStringLiteral("title_banner"))->text(),
              QStringLiteral("KORVEL VAZARO DAZAV BETA — ΘΕΩΡΗΤΙΚΑ ΚΑΙ ΠΡΑΚΤΙΚΑ ΜΑΘΗΜΑΤΑ"));
    EXPECT_EQ(window_->program_count(), 1);
    EXPECT_EQ(find<QComboBox>(QStringLiteral("program_selector"))->currentText(),
              QStringLiteral("Πρόγραμμα 1: Χωρίς πρωτόκολλο"));
    EXPECT_EQ(table()->row_count(), 0);
    EXPECT_NE(find<QLabel>(QStringLiteral("empty_table_text")), nullptr);
    EXPECT_FALSE(find<QPushButton>(QStringLiteral("view_source_pdf"))->isEnabled());
    // find() already fails the test for a missing widget, so this check and the next mean that the
    // widget exists but is hidden. A single program is loaded; the indicator shows once there are
    // two, as SwitchingProgramsKeepsTypedRows checks.
    EXPECT_FALSE(find<QLabel>(QStringLiteral("two_category_indicator"))->isVisible());
    EXPECT_FALSE(find<QGroupBox>(QStringLiteral("help_panel"))->isVisible());
    // The first-run prompt does not come up inside the constructor but a little later, so the
    // event loop has to run for a while before its absence means anything.
    QTest::qWait(300);
    EXPECT_TRUE(dialogs_->shown.empty()); // a school name is set: no first-run prompt
}

// The upper pane gets the height its content asks for plus 4 pixels, as long as the table below
// keeps 230. With 600 pixels to share, content wanting 300 in all gets 300, but content wanting
// 450 is cut to 370.
TEST_F(MainWindowTest, DividerKeepsRoomForTheTable) {
    window_->resize(1100, 700);
    // The resize has to pass through the layouts first; place_divider and the sizes read below
    // depend on the splitter's new height.
    QTest::qWait(20);
    window_->place_divider();
    auto* splitter = find<QSplitter>(QStringLiteral("pane_divider"));
    // QSplitter::sizes() leaves the handle out, so the handle's width is taken off before the two
    // panes are compared with the total.
    const int area = splitter->height() - splitter->handleWidth();
    const QList<int> sizes = splitter->sizes();
    const int wanted = find<QScrollArea>(QStringLiteral("top_pane"))->widget()->sizeHint().height() + 4;
    // The inner max keeps the limit from going negative when the splitter is shorter than the 230
    // pixels reserved for the table.
    EXPECT_EQ(sizes[0], std::min(wanted, std::max(0, area - 230)));
    EXPECT_GE(sizes[1], 230);
}

TEST_F(MainWindowTest, LongStatusDoesNotWidenTheWindow) {
    window_->resize(1100, 700);
    QTest::qWait(20);
    // 400 characters need far more than 1100 pixels, so a window that grew with its status text
    // would show it in the width below.
    window_->set_status(QStringLiteral("Το έργο αποθηκεύτηκε: ") + QString(400, QLatin1Char('x')));
    // Layout changes caused by the new text are handled in the event loop; without this wait the
    // width would be read before the window had a chance to grow.
    QTest::qWait(20);
    EXPECT_EQ(window_->width(), 1100);
}

TEST_F(MainWindowTest, HelpToggleShowsTheGuideAndSaysSo) {
    auto* toggle = find<QPushButton>(QStringLiteral("help_toggle"));
    EXPECT_EQ(toggle->text(), QStringLiteral("Οδηγίες θεωρητικών ▼"));
    toggle->click();
    EXPECT_TRUE(find<QGroupBox>(QStringLiteral("help_panel"))->isVisible());
    // The button's text names what the next click will do, so it has to change together with the
    // panel's visibility.
    EXPECT_EQ(toggle->text(), QStringLiteral("Απόκρυψη οδηγιών θεωρητικών ▲"));
    EXPECT_TRUE(
        find<QLabel>(QStringLiteral("help_text"))->text().startsWith(QStringLiteral("1. Πατήστε «Άνοιγμα PDF ΔΕΕ».")));
    toggle->click();
    EXPECT_FALSE(find<QGroupBox>(QStringLiteral("help_panel"))->isVisible());
}

TEST_F(MainWindowTest, FocusModeEnlargesTheTableAndEscReturns) {
    auto* top = find<QScrollArea>(QStringLiteral("top_pane"));
    // The guide is opened first so that focus mode has something to hide and, on Esc, something to
    // bring back; with the guide closed the last visibility check would prove nothing.
    find<QPushButton>(QStringLiteral("help_toggle"))->click();
    const QString before = window_->status_text();

    QTest::keyClick(window_.get(), Qt::Key_Escape); // outside focus mode: nothing
    EXPECT_EQ(window_->status_text(), before);
    EXPECT_TRUE(top->isVisible());
    EXPECT_FALSE(window_->focus_mode());

    find<QPushButton>(QStringLiteral("pane_focus_toggle"))->click();
    EXPECT_TRUE(window_->focus_mode());
    EXPECT_FALSE(top->isVisible());
    EXPECT_FALSE(find<QGroupBox>(QStringLiteral("help_panel"))->isVisible());
    // Two buttons stand for the same mode, one of them in the pane itself. Clicking either must
    // relabel both, or the other would offer to enlarge a table that is already enlarged.
    EXPECT_EQ(find<QPushButton>(QStringLiteral("focus_toggle"))->text(), QStringLiteral("Κανονική προβολή ↩"));
    EXPECT_EQ(find<QPushButton>(QStringLiteral("pane_focus_toggle"))->text(), QStringLiteral("Κανονική προβολή ↩"));
    EXPECT_EQ(window_->status_text(),
              QStringLiteral("Μεγεθυμένη προβολή θεωρητικών μαθημάτων — πατήστε Esc για επιστροφή."));

    QTest::keyClick(window_.get(), Qt::Key_Escape);
    EXPECT_FALSE(window_->focus_mode());
    EXPECT_TRUE(top->isVisible());
    EXPECT_TRUE(find<QGroupBox>(QStringLiteral("help_panel"))->isVisible()); // shown again
    EXPECT_EQ(find<QPushButton>(QStringLiteral("focus_toggle"))->text(), QStringLiteral("Μεγέθυνση πίνακα ⛶"));
    EXPECT_EQ(window_->status_text(), QStringLiteral("Επαναφέρθηκε η κανονική προβολή."));
}

TEST_F(MainWindowTest, NewAnsweredNoChangesNothingAndYesEmptiesAll) {
    field("last_name")->setText(QStringLiteral("Παπαδόπουλος"));
    // Choosing a category creates the rows, six for this one; before that the table is empty and
    // date_entry(0) would have no row to refer to.
    choose_category(QStringLiteral("ΜΟΤΟ"));
    table()->date_entry(0)->setText(QStringLiteral("20/05/2025"));
    // Taken after the category choice, which writes a status of its own, so that the comparison
    // below covers the refused question alone.
    const QString status = window_->status_text();

    // The answer is queued before the click because the question is asked and answered inside it.
    dialogs_->answer_no();
    find<QPushButton>(QStringLiteral("new_project"))->click();
    ASSERT_EQ(dialogs_->shown.size(), 1u);
    EXPECT_EQ(dialogs_->shown[0].title, QStringLiteral("Νέο"));
    EXPECT_EQ(dialogs_->shown[0].text, QStringLiteral("Να καθαριστούν όλα τα στοιχεία και οι γραμμές;"));
    EXPECT_EQ(dialogs_->shown[0].default_button, QStringLiteral("Όχι")); // one Return wipes nothing
    EXPECT_EQ(field("last_name")->text(), QStringLiteral("Παπαδόπουλος"));
    EXPECT_EQ(table()->row_count(), 6);
    EXPECT_EQ(date_of(0), QStringLiteral("20/05/2025"));
    EXPECT_EQ(window_->status_text(), status);

    // The option is on at the start, so it is switched off here; otherwise finding it on after the
    // reset would not show that the reset restores it.
    find<QCheckBox>(QStringLiteral("same_instructor"))->setChecked(false);
    dialogs_->answer_yes();
    find<QPushButton>(QStringLiteral("new_project"))->click();
    EXPECT_TRUE(field("last_name")->text().isEmpty());
    EXPECT_EQ(table()->row_count(), 0);
    EXPECT_TRUE(find<QComboBox>(QStringLiteral("category_selector"))->currentText().isEmpty());
    EXPECT_TRUE(find<QCheckBox>(QStringLiteral("same_instructor"))->isChecked());
    EXPECT_EQ(window_->status_text(), QStringLiteral("Νέο κενό έργο."));
}

// One table and one set of fields serve all the programs, so a switch has to store the rows of the
// program being left and then build those of the chosen one. The test types into both programs and
// goes back to each.
TEST_F(MainWindowTest, SwitchingProgramsKeepsTypedRows) {
    // The first program given is shown at once. The first two arguments appear in the selector's
    // label and in the candidate fields; the last is a catalogue category and decides the rows,
    // ten for the first program and six for the second.
    window_->set_theory_programs({TheoryProgram::make("111/2024", "B", "111/2024 Β", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β"),
                                  TheoryProgram::make("222/2024", "A1", "222/2024 Α1", "ΜΟΤΟ")});
    auto* selector = find<QComboBox>(QStringLiteral("program_selector"));
    ASSERT_EQ(selector->count(), 2);
    EXPECT_EQ(selector->itemText(0), QStringLiteral("Πρόγραμμα 1: 111/2024 - B"));
    EXPECT_EQ(selector->itemText(1), QStringLiteral("Πρόγραμμα 2: 222/2024 - A1"));
    EXPECT_TRUE(find<QLabel>(QStringLiteral("two_category_indicator"))->isVisible());
    EXPECT_EQ(field("protocol_number")->text(), QStringLiteral("111/2024"));
    EXPECT_EQ(table()->row_count(), 10);

    table()->date_entry(0)->setText(QStringLiteral("20/05/2025"));
    table()->start_entry(0)->setText(QStringLiteral("08:00"));
    table()->end_entry(0)->setText(QStringLiteral("08:45"));

    choose_program(1);
    EXPECT_EQ(table()->row_count(), 6);
    EXPECT_EQ(field("protocol_number")->text(), QStringLiteral("222/2024"));
    EXPECT_EQ(field("requested_category")->text(), QStringLiteral("A1"));
    EXPECT_EQ(window_->status_text(), QStringLiteral("Επεξεργασία Πρόγραμμα 2: 222/2024 - A1."));
    // The first program's date must not leak into the same row of the second. The next line dates
    // row 1 instead of row 0, so a mix-up between the two programs would show.
    EXPECT_TRUE(date_of(0).isEmpty());
    table()->date_entry(1)->setText(QStringLiteral("02/06/2025"));

    const QString status = window_->status_text();
    choose_program(1); // the one already shown: nothing at all
    EXPECT_EQ(window_->status_text(), status);

    choose_program(0);
    EXPECT_EQ(table()->row_count(), 10);
    EXPECT_EQ(date_of(0), QStringLiteral("20/05/2025"));
    EXPECT_EQ(start_of(0), QStringLiteral("08:00"));
    EXPECT_EQ(end_of(0), QStringLiteral("08:45"));
    EXPECT_EQ(table()->kind_selector(0)->currentText(), QStringLiteral("ΚΟΚ 1"));
    choose_program(1);
    EXPECT_EQ(date_of(1), QStringLiteral("02/06/2025"));
    EXPECT_EQ(table()->kind_selector(1)->currentText(), QStringLiteral("ΜΟΤΟ 1"));

    // The result holds the program on screen as well as the one out of sight, in selector order,
    // with lessons indexed like the table's rows.
    const std::vector<TheoryProgram> programs = window_->all_theory_programs();
    ASSERT_EQ(programs.size(), 2u);
    EXPECT_EQ(programs[0].lessons[0].start, "08:00");
    EXPECT_EQ(programs[1].lessons[1].date, "02/06/2025");
    EXPECT_EQ(window_->protocol_summary(), QStringLiteral("111/2024 - B | 222/2024 - A1"));
}

// The index counts from 0 and the label from 1. Protocol and requested category are joined by a
// dash when both are there; one alone stands without the dash, as "B" does here. The catalogue
// category is used when both are empty, and the fixed text when that is missing too.
TEST_F(MainWindowTest, ProgramLabelsFallBackToTheCategory) {
    EXPECT_EQ(window_->program_label(TheoryProgram::make(), 0), QStringLiteral("Πρόγραμμα 1: Χωρίς πρωτόκολλο"));
    EXPECT_EQ(window_->program_label(TheoryProgram::make("", "", "", "ΜΟΤΟ"), 1), QStringLiteral("Πρόγραμμα 2: ΜΟΤΟ"));
    EXPECT_EQ(window_->program_label(TheoryProgram::make("", "B"), 0), QStringLiteral("Πρόγραμμα 1: B"));
}

TEST_F(MainWindowTest, EditMenuOpensOnlyOnEditableFields) {
    QMenu* menu = window_->clipboard_support()->menu();
    // The rows have to exist before the lists below ask for a picker button in row 0 and a start
    // field in row 2.
    choose_category(QStringLiteral("ΜΟΤΟ"));
    const QList<QWidget*> not_editable = {find<QLabel>(QStringLiteral("total_hours")),
                                          find<QPushButton>(QStringLiteral("open_pdf")),
                                          table()->scroll_area()->viewport(), table()->picker_button(0)};
    for (QWidget* widget : not_editable) {
        QTest::mouseClick(widget, Qt::RightButton, {}, QPoint(2, 2));
        EXPECT_FALSE(menu->isVisible()) << widget->objectName().toStdString();
    }
    const QList<QWidget*> editable = {field("afm"), table()->start_entry(2), table()->description_entry(0)};
    for (QWidget* widget : editable) {
        // The menu has to open without blocking, since the checks below run while it is still up.
        // The right click must also move the focus to the field under the pointer.
        QTest::mouseClick(widget, Qt::RightButton, {}, QPoint(4, 4));
        EXPECT_TRUE(menu->isVisible()) << widget->objectName().toStdString();
        EXPECT_TRUE(widget->hasFocus()) << widget->objectName().toStdString();
        // Left open, the menu would make the next field's visibility check pass whether or not its
        // own click had opened it.
        menu->hide();
    }
}

TEST_F(MainWindowTest, SchoolSettingsAreStoredAndReported) {
    find<QPushButton>(QStringLiteral("edit_school_settings"))->click();
    // The dialog is modal, yet the click has already returned: it is opened without a nested event
    // loop, which is what lets the test fill it in from here.
    auto* dialog = window_->findChild<korvel::ui::SchoolSettingsDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isModal());
    // The blanks at both ends are deliberate; they must be gone from the stored name below.
    dialog->findChild<QLineEdit*>(QStringLiteral("school_name"))->setText(QStringLiteral(" Σχολή Οδηγών Βήτα "));
    dialog->findChild<QLineEdit*>(QStringLiteral("study_director"))->setText(QStringLiteral("Μαρία Δ."));
    dialog->findChild<QPushButton*>(QStringLiteral("save"))->click();
    EXPECT_EQ(window_->status_text(), QStringLiteral("Οι ρυθμίσεις της σχολής αποθηκεύτηκαν τοπικά."));
    // Reads the settings back from the data folder, so this checks what was written and not the
    // window's own copy. That copy is checked through collect_project at the end.
    const korvel::Settings stored = korvel::load_settings();
    EXPECT_EQ(stored.school.school_name, "Σχολή Οδηγών Βήτα");
    EXPECT_EQ(stored.school.study_director, "Μαρία Δ.");
    EXPECT_EQ(stored.instructors.size(), 2u); // other members untouched
    EXPECT_EQ(window_->collect_project().school.school_name, "Σχολή Οδηγών Βήτα");
}

TEST_F(MainWindowTest, InstructorListReachesEverySelectorAndKeepsChosenValues) {
    choose_category(QStringLiteral("ΜΟΤΟ"));
    // This name is not in the list about to be saved, so it shows that refilling a selector's
    // choices leaves the text already entered alone.
    table()->instructor_selector(0)->setEditText(QStringLiteral("Παλιός Διδάσκων"));
    find<QPushButton>(QStringLiteral("edit_instructors"))->click();
    auto* dialog = window_->findChild<korvel::ui::InstructorDialog*>();
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QPlainTextEdit*>(QStringLiteral("instructors"))
        ->setPlainText(QStringLiteral("Α Διδάσκων\n\nΒ Διδάσκων\nΑ Διδάσκων"));
    dialog->findChild<QPushButton*>(QStringLiteral("save"))->click();
    EXPECT_EQ(window_->status_text(), QStringLiteral("Η λίστα διδασκόντων αποθηκεύτηκε τοπικά."));
    // Four lines become two entries: the empty line is dropped, and so is the repeated name, which
    // keeps its first position.
    EXPECT_EQ(korvel::load_settings().instructors, (std::vector<std::string>{"Α Διδάσκων", "Β Διδάσκων"}));
    QComboBox* selector = find<QComboBox>(QStringLiteral("instructor_selector"));
    EXPECT_EQ(selector->count(), 2);
    EXPECT_EQ(table()->instructor_selector(3)->itemText(1), QStringLiteral("Β Διδάσκων"));
    EXPECT_EQ(table()->instructor(0), QStringLiteral("Παλιός Διδάσκων"));
}

TEST_F(MainWindowTest, SettingsThatCannotBeWrittenKeepTheDialogOpen) {
    // The data folder becomes a file: nothing can be written under it.
    const QString blocked = data_dir_.path() + QStringLiteral("/blocked");
    QFile file(blocked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // Redirected after the window has started, so its settings were loaded normally and saving
    // alone meets the blocked path. TearDown removes the variable again.
    qputenv("XDG_DATA_HOME", blocked.toUtf8());
    find<QPushButton>(QStringLiteral("edit_school_settings"))->click();
    auto* dialog = window_->findChild<korvel::ui::SchoolSettingsDialog*>();
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QLineEdit*>(QStringLiteral("school_name"))->setText(QStringLiteral("Νέα Σχολή"));
    dialog->findChild<QPushButton*>(QStringLiteral("save"))->click();
    ASSERT_EQ(dialogs_->of_kind(QStringLiteral("error")).size(), 1u);
    EXPECT_EQ(dialogs_->shown.back().title, QStringLiteral("Ρυθμίσεις σχολής"));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("school_name"))->text(), QStringLiteral("Νέα Σχολή"));
    // The window's own settings must keep the old name after a failed write, or the program would
    // go on with a school name that is not on disk.
    EXPECT_EQ(window_->settings().school.school_name, "Σχολή Οδηγών Δοκιμή");
    dialog->reject();
}

class FirstRunTest : public MainWindowTest {
protected:
    // Must happen in the constructor, which GoogleTest runs before SetUp. SetUp then writes no
    // settings file, so the window starts with no school name and no instructors.
    FirstRunTest() { school_name_.reset(); }
};

TEST_F(FirstRunTest, EmptySchoolNameAsksOnceAndNotAfterItIsSaved) {
    QTest::qWait(400);
    ASSERT_EQ(dialogs_->shown.size(), 1u);
    EXPECT_EQ(dialogs_->shown[0].kind, QStringLiteral("information"));
    EXPECT_EQ(dialogs_->shown[0].title, QStringLiteral("Αρχική ρύθμιση"));
    EXPECT_EQ(dialogs_->shown[0].text,
              QStringLiteral("Συμπληρώστε τα στοιχεία της σχολής που θα εμφανίζονται στα PDF και Excel."));
    // Once the information box is dismissed the settings dialog opens by itself; no button was
    // clicked here.
    auto* dialog = window_->findChild<korvel::ui::SchoolSettingsDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    dialog->findChild<QLineEdit*>(QStringLiteral("school_name"))->setText(QStringLiteral("Σχολή"));
    dialog->findChild<QPushButton*>(QStringLiteral("save"))->click();
    QTest::qWait(300);
    EXPECT_EQ(dialogs_->shown.size(), 1u); // once per run

    // A second run over the same data folder: the saved name is still there, because SetUp is not
    // repeated. The old window is destroyed together with its dialog, and dialogs_ now points to a
    // new script with an empty list, so `dialog` must not be used from here on.
    start_window();
    QTest::qWait(400);
    EXPECT_TRUE(dialogs_->shown.empty());
}

} // namespace
