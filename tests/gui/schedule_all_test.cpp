// Dating a whole program at once, the picker's preset from the catalogue day, and a second
// program of one DEE starting with the first one's instructor.
#include "core/theory_rules.h"
#include "fixtures/dee_fixture.h"
#include "main_window_fixture.h"
#include "storage/settings_store.h"
#include "ui/date_picker_dialog.h"
#include "ui/schedule_program_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QRadioButton>

#include <algorithm>

namespace {

using korvel::testing::MainWindowTest;
using korvel::ui::ScheduleProgramDialog;

// Drives the dialog that dates all rows of a program at once: the tests set a first date, a first
// start and the weekdays, apply, and read the table back. Window, table and scripted answers come
// from the fixture and last for a whole test, so later steps build on the rows and hours left by
// earlier ones. An answer must be scripted before the click that raises its question. After a
// successful apply, settle() has to run before the dialog is looked up again. Without earlier
// dates, the expected ones count from 14/05/2025, a Wednesday.
const QString IOANNOU = QStringLiteral("12 / Ιωάννου Ιωάννης / ΙΚΑ");
const QString PAPPAS = QStringLiteral("34 / Παππάς Νίκος / ΕΦΚΑ");

class ScheduleAllTest : public MainWindowTest {
protected:
    // The click returns while the dialog is still open, so a test can go on to drive it. When no
    // dialog appears, the failure is recorded and null is returned, so callers assert on the
    // result before using it. The wait for activation matters to tests that send keystrokes.
    ScheduleProgramDialog* open_dialog() {
        QTest::mouseClick(find<QPushButton>(QStringLiteral("schedule_all")), Qt::LeftButton);
        auto* dialog = window_->findChild<ScheduleProgramDialog*>();
        EXPECT_NE(dialog, nullptr);
        if (dialog != nullptr) {
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
        }
        return dialog;
    }

    // A closed dialog is removed through a DeferredDelete event, which processEvents() alone does
    // not deliver when no event loop is running. Without the second call findChild() could still
    // return the closed dialog, and the checks for null would fail.
    static void settle() {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The dates of the table's rows.
    QStringList dates() const {
        QStringList out;
        for (int i = 0; i < table()->row_count(); ++i) {
            out << date_of(i);
        }
        return out;
    }

    // Writes the card into the test's data directory and scripts its path before the click,
    // because the file dialog takes its answer during the click. The program indexes are 0 and 1,
    // while the messages call them program 1 and 2. The ASSERT leaves only this helper, not the
    // test that called it.
    void open_two_protocol_dee() {
        const QString card = data_dir_.filePath(QStringLiteral("dee_b_a1.pdf"));
        korvel::fixtures::write_dee_pdf(card.toStdString(), korvel::fixtures::dee_b_a1());
        dialogs_->answer_path(card);
        find<QPushButton>(QStringLiteral("open_pdf"))->click();
        ASSERT_EQ(window_->program_count(), 2);
    }
};

TEST_F(ScheduleAllTest, OneApplyDatesEveryDayAndRemembersTheHours) {
    choose_category(QStringLiteral("ΕΡΑΣΙΤΕΧΝΙΚΗ Β")); // days of 4, 4 and 2 rows
    choose_instructor(IOANNOU);
    ScheduleProgramDialog* dialog = open_dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Προγραμματισμός όλου του προγράμματος"));
    EXPECT_EQ(dialog->first_date_entry()->text(), QStringLiteral("14/05/2025")); // the picker's start: today
    // Days are numbered from Monday as 1 to Sunday as 7, so a new dialog offers Monday to Friday.
    for (int day = 1; day <= 7; ++day) {
        EXPECT_EQ(dialog->weekday_box(day)->isChecked(), day <= 5) << day;
    }
    EXPECT_EQ(dialog->first_start_entry()->text(), QString());

    // Typed without a colon, and read as 08:30.
    QTest::keyClicks(dialog->first_start_entry(), QStringLiteral("0830"));
    QTest::mouseClick(dialog->apply_button(), Qt::LeftButton);
    settle();
    EXPECT_EQ(window_->findChild<ScheduleProgramDialog*>(), nullptr);
    // Each catalogue day takes the next ticked weekday: four rows on Wednesday, four on Thursday
    // and the last two on Friday.
    EXPECT_EQ(dates(), (QStringList{"14/05/2025", "14/05/2025", "14/05/2025", "14/05/2025", "15/05/2025", "15/05/2025",
                                    "15/05/2025", "15/05/2025", "16/05/2025", "16/05/2025"}));
    // Lessons last 45 minutes. Three of them after 08:30 would put the fourth at 10:45, so the
    // expected 11:00 includes a break of 15 minutes. Row 9 is the second lesson of the third day
    // and follows the first without a break: 08:30 plus 45 minutes is 09:15.
    EXPECT_EQ(start_of(3), QStringLiteral("11:00"));
    EXPECT_EQ(end_of(3), QStringLiteral("11:45"));
    EXPECT_EQ(start_of(9), QStringLiteral("09:15"));
    EXPECT_EQ(table()->kind_selector(9)->currentText(), QStringLiteral("ΚΟΚ 3"));
    EXPECT_EQ(window_->status_text(), QStringLiteral("Προγραμματίστηκαν 3 ημέρες (10 ώρες) από 14/05/2025 έως "
                                                     "16/05/2025, με πρώτη ώρα 08:30."));
    EXPECT_EQ(find<QLabel>(QStringLiteral("total_hours"))->text(),
              QStringLiteral("Άθροισμα των συνολικών ωρών εκπαίδευσης: 10"));
    EXPECT_TRUE(dialogs_->shown.empty()); // nothing held a date: no question

    // The next program, even after a restart, opens with the same hours and weekdays.
    EXPECT_EQ(korvel::load_settings().extra.value("theory_schedule", korvel::Json()),
              korvel::Json::parse(R"({"first_start": "08:30", "weekdays": [1, 2, 3, 4, 5]})"));
    start_window();
    choose_category(QStringLiteral("ΜΟΤΟ"));
    dialog = open_dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->first_start_entry()->text(), QStringLiteral("08:30"));
    dialog->reject();
}

TEST_F(ScheduleAllTest, DatedRowsAreReplacedOnlyWhenTheUserSaysSo) {
    choose_category(QStringLiteral("ΕΡΑΣΙΤΕΧΝΙΚΗ Β"));
    fill_day(0, 12, 4); // the first day by hand, on Monday 12/05
    ScheduleProgramDialog* dialog = open_dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->first_date_entry()->text(), QStringLiteral("12/05/2025")); // the first row's date
    EXPECT_EQ(dialog->first_start_entry()->text(), QStringLiteral("08:00"));     // the first row's start

    // Another first date would move the dated day: asked, and "no" keeps it and fills the rest.
    dialog->first_date_entry()->setText(QStringLiteral("19/05/2025"));
    dialogs_->answer_no();
    QTest::mouseClick(dialog->apply_button(), Qt::LeftButton);
    settle();
    ASSERT_EQ(dialogs_->of_kind(QStringLiteral("question")).size(), 1u);
    EXPECT_EQ(dialogs_->shown.back().title, QStringLiteral("Αλλαγή ημερομηνίας"));
    // The four kept rows do not use up the new first date: the first day without dates gets 19/05
    // itself, and the two rows of the last day get 20/05.
    EXPECT_EQ(dates(), (QStringList{"12/05/2025", "12/05/2025", "12/05/2025", "12/05/2025", "19/05/2025", "19/05/2025",
                                    "19/05/2025", "19/05/2025", "20/05/2025", "20/05/2025"}));
    EXPECT_TRUE(window_->status_text().endsWith(QStringLiteral("Έμειναν ως είχαν 4 γραμμές με ημερομηνία.")));

    // "Yes" moves every day.
    dialog = open_dialog();
    ASSERT_NE(dialog, nullptr);
    // Day and month may be typed without leading zeros, and the table shows them padded. From
    // Monday 02/06 the three days run to Wednesday 04/06, where row 9 lies.
    dialog->first_date_entry()->setText(QStringLiteral("2/6/2025"));
    dialogs_->answer_yes();
    QTest::mouseClick(dialog->apply_button(), Qt::LeftButton);
    settle();
    EXPECT_EQ(dates().first(), QStringLiteral("02/06/2025"));
    EXPECT_EQ(date_of(9), QStringLiteral("04/06/2025"));
    // An answer left over would mean that one of the two questions was never asked.
    EXPECT_TRUE(dialogs_->all_answers_used());
}

// Each attempt mends the fault of the one before and brings in another, so the order of the three
// warnings shows which check refused which attempt: no weekday, then a date that does not exist,
// then a time that cannot be read.
TEST_F(ScheduleAllTest, RefusalsKeepTheDialogOpenAndTheRowsAsTheyWere) {
    choose_category(QStringLiteral("ΕΡΑΣΙΤΕΧΝΙΚΗ Β"));
    ScheduleProgramDialog* dialog = open_dialog();
    ASSERT_NE(dialog, nullptr);
    dialog->first_start_entry()->setText(QStringLiteral("0800"));
    for (int day = 1; day <= 7; ++day) {
        dialog->weekday_box(day)->setChecked(false);
    }
    QTest::mouseClick(dialog->apply_button(), Qt::LeftButton);
    // Box 6 is Saturday, and 17/05/2025 below is one, so the third attempt fails on its time
    // alone.
    dialog->weekday_box(6)->setChecked(true);
    dialog->first_date_entry()->setText(QStringLiteral("31/02/2025"));
    QTest::mouseClick(dialog->apply_button(), Qt::LeftButton);
    dialog->first_date_entry()->setText(QStringLiteral("17/05/2025"));
    dialog->first_start_entry()->setText(QStringLiteral("abc"));
    QTest::mouseClick(dialog->apply_button(), Qt::LeftButton);
    settle();

    const auto warnings = dialogs_->of_kind(QStringLiteral("warning"));
    ASSERT_EQ(warnings.size(), 3u);
    EXPECT_EQ(warnings[0].title, QStringLiteral("Προγραμματισμός όλου του προγράμματος"));
    EXPECT_EQ(warnings[0].text, QStringLiteral("Επιλέξτε τουλάχιστον μία ημέρα της εβδομάδας για τα μαθήματα."));
    EXPECT_EQ(warnings[1].text,
              QStringLiteral("Η ημερομηνία του πρώτου μαθήματος δεν είναι έγκυρη. Γράψτε την ως ΗΗ/ΜΜ/ΕΕΕΕ."));
    EXPECT_EQ(warnings[2].text, QStringLiteral("Γράψτε την πρώτη ώρα κάθε ημέρας ως ΩΩ:ΛΛ, π.χ. 0800."));
    // Undated rows give empty strings, so an empty join means that no row was dated, not even in
    // part.
    EXPECT_TRUE(dates().join(QString()).isEmpty());
    // Comparing with the first pointer shows that the same dialog stayed open through all three
    // refusals.
    ASSERT_EQ(window_->findChild<ScheduleProgramDialog*>(), dialog);

    // Saturdays only, from the first date on its calendar.
    dialog->first_start_entry()->setText(QStringLiteral("0900"));
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("pick_first_date")), Qt::LeftButton);
    auto* picker = dialog->findChild<korvel::ui::DatePickerDialog*>(QStringLiteral("date_only_picker"));
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->findChild<QRadioButton*>(QStringLiteral("hours_1")), nullptr); // a date alone
    EXPECT_EQ(picker->month(), 5);
    // One click on a day is enough: the date is in the field straight afterwards, with no button
    // to confirm it.
    QTest::mouseClick(picker->findChild<QPushButton*>(QStringLiteral("day_24")), Qt::LeftButton);
    EXPECT_EQ(dialog->first_date_entry()->text(), QStringLiteral("24/05/2025"));
    QTest::mouseClick(dialog->apply_button(), Qt::LeftButton);
    settle();
    // Rows 0, 4 and 8 open the three catalogue days. With only Saturday ticked they fall a week
    // apart, past the end of May: 24/05, 31/05 and 07/06.
    EXPECT_EQ(date_of(0), QStringLiteral("24/05/2025"));
    EXPECT_EQ(date_of(4), QStringLiteral("31/05/2025"));
    EXPECT_EQ(date_of(8), QStringLiteral("07/06/2025"));
}

// Return (and the keypad's Enter) in the time field applies, once the field has made a time of
// what was typed, as "Εφαρμογή" is the dialog's default button.
TEST_F(ScheduleAllTest, ReturnAfterTypingTheFirstStartApplies) {
    choose_category(QStringLiteral("ΕΡΑΣΙΤΕΧΝΙΚΗ Β"));
    // Short forms are completed by the field: "830" becomes 08:30 and a lone "9" becomes 09:00.
    // The keypad's key is sent with its modifier, as a real keypad does.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* typed;
        const char* start;
    } presses[] = {
        {Qt::Key_Return, Qt::NoModifier, "830", "08:30"},
        {Qt::Key_Enter, Qt::KeypadModifier, "9", "09:00"},
    };
    for (const auto& press : presses) {
        ScheduleProgramDialog* dialog = open_dialog();
        ASSERT_NE(dialog, nullptr);
        dialog->activateWindow(); // keys go to the active window, as they do for the user
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
        dialog->first_start_entry()->setFocus(Qt::TabFocusReason); // as the user tabs to it
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->first_start_entry()->hasFocus(); }));
        // On the second pass the field already holds 08:30 from the first, so it is selected for
        // the new keys to replace.
        dialog->first_start_entry()->selectAll();
        QTest::keyClicks(dialog->first_start_entry(), QString::fromLatin1(press.typed));
        // Only the second pass finds dated rows. An answer scripted on the first would go unused
        // there and be left over at the end.
        if (!date_of(0).isEmpty()) {
            dialogs_->answer_yes(); // the dated rows get new times
        }
        QTest::keyClick(dialog->first_start_entry(), press.key, press.modifiers);
        settle();
        EXPECT_EQ(window_->findChild<ScheduleProgramDialog*>(), nullptr) << press.typed;
        EXPECT_EQ(date_of(0), QStringLiteral("14/05/2025")) << press.typed;
        EXPECT_EQ(start_of(0), QString::fromLatin1(press.start)) << press.typed;
        // Row 4 opens the second day, so this checks that the start holds for each day and not
        // just for the first.
        EXPECT_EQ(start_of(4), QString::fromLatin1(press.start)) << press.typed;
    }
    EXPECT_TRUE(dialogs_->all_answers_used());
}

// A first date that would start a program before the one before it ends is refused in the
// dialog, with the export's own reason, before anything is written; on the last day of the
// program before, a start after its last lesson is fine.
TEST_F(ScheduleAllTest, AFirstDateBeforeTheEndOfTheProgramBeforeIsRefusedInTheDialog) {
    open_two_protocol_dee();
    choose_instructor(IOANNOU);
    ScheduleProgramDialog* dialog = open_dialog();
    ASSERT_NE(dialog, nullptr);
    QTest::keyClicks(dialog->first_start_entry(), QStringLiteral("0800"));
    QTest::mouseClick(dialog->apply_button(), Qt::LeftButton);
    settle();
    // The last day has two lessons from 08:00, so it runs to 08:45 and then 09:30. This end is the
    // limit that the attempts below are measured against.
    ASSERT_EQ(date_of(9), QStringLiteral("16/05/2025")); // program 1 ends on 16/05 at 09:30
    ASSERT_EQ(end_of(9), QStringLiteral("09:30"));

    choose_program(1);
    const QString reason = QStringLiteral("Πρόγραμμα 2 (222/2024 - A1): πρέπει να ξεκινά μετά το τελευταίο μάθημα "
                                          "του Πρόγραμμα 1 (111/2024 - B).");
    // The attempts close in on the end of program 1: days before it, on its day but half an hour
    // too early, at the exact minute, and half an hour after. The start must be later than the
    // end, so an equal time is refused.
    const struct {
        const char* first_date;
        const char* first_start;
        bool refused;
    } tries[] = {
        {"12/05/2025", "0800", true},
        {"16/05/2025", "0900", true},
        {"16/05/2025", "0930", true}, // the very minute program 1 ends
        {"16/05/2025", "1000", false},
    };
    for (const auto& attempt : tries) {
        // A refused attempt leaves its dialog open for the next one to reuse, so a new dialog is
        // opened only for the first attempt.
        dialog = window_->findChild<ScheduleProgramDialog*>();
        if (dialog == nullptr) {
            dialog = open_dialog();
        }
        ASSERT_NE(dialog, nullptr);
        // Emptied for each attempt, so that the single warning expected below belongs to this one.
        dialogs_->shown.clear();
        dialog->first_date_entry()->setText(QString::fromLatin1(attempt.first_date));
        dialog->first_start_entry()->setText(QString::fromLatin1(attempt.first_start));
        QTest::mouseClick(dialog->apply_button(), Qt::LeftButton);
        settle();
        if (attempt.refused) {
            ASSERT_EQ(dialogs_->shown.size(), 1u) << attempt.first_date;
            EXPECT_EQ(dialogs_->shown[0].kind, QStringLiteral("warning"));
            EXPECT_EQ(dialogs_->shown[0].title, QStringLiteral("Προγραμματισμός όλου του προγράμματος"));
            EXPECT_EQ(dialogs_->shown[0].text, reason);
            EXPECT_EQ(window_->findChild<ScheduleProgramDialog*>(), dialog); // still open
            EXPECT_TRUE(dates().join(QString()).isEmpty()) << "nothing written";
        } else {
            EXPECT_TRUE(dialogs_->shown.empty());
            EXPECT_EQ(window_->findChild<ScheduleProgramDialog*>(), nullptr);
            EXPECT_EQ(date_of(0), QStringLiteral("16/05/2025"));
            EXPECT_EQ(start_of(0), QStringLiteral("10:00"));
        }
    }

    // The export's check, with the instructors on every row, agrees with the dialog: the dates
    // pass it, and the refused ones would have given the same reason.
    const std::vector<std::string> messages = korvel::validate_project(window_->collect_project());
    // The project may draw messages about other things, so only the wording of the order rule is
    // looked for.
    for (const std::string& message : messages) {
        EXPECT_EQ(message.find("πρέπει να ξεκινά μετά"), std::string::npos) << message;
    }
    // Typing into the row goes round the dialog and its check. The lesson now starts at 09:00,
    // before program 1 ends at 09:30, and the project's validation must give the very text the
    // dialog showed.
    table()->date_entry(0)->setText(QStringLiteral("16/05/2025"));
    table()->start_entry(0)->setText(QStringLiteral("09:00"));
    table()->end_entry(0)->setText(QStringLiteral("09:45"));
    const std::vector<std::string> refused = korvel::validate_project(window_->collect_project());
    EXPECT_NE(std::find(refused.begin(), refused.end(), reason.toStdString()), refused.end());
}

TEST_F(ScheduleAllTest, PickerPresetsTheHoursOfTheCatalogueDay) {
    choose_category(QStringLiteral("ΕΡΑΣΙΤΕΧΝΙΚΗ Β")); // days of 4, 4 and 2 rows
    // Opens the picker of a row, reads the hours it proposes and rejects it, so the table stays as
    // it was for the next call. settle() removes the old picker, which findChild() might otherwise
    // return again. A missing picker counts as 0 hours, which no expectation below accepts.
    const auto preset = [this](int row) {
        QTest::mouseClick(table()->picker_button(row), Qt::LeftButton);
        auto* picker = window_->findChild<korvel::ui::DatePickerDialog*>(QStringLiteral("date_picker"));
        EXPECT_NE(picker, nullptr);
        const int hours = picker != nullptr ? picker->chosen_hours() : 0;
        if (picker != nullptr) {
            picker->reject();
        }
        settle();
        return hours;
    };
    EXPECT_EQ(preset(0), 4);
    EXPECT_EQ(preset(4), 4);
    EXPECT_EQ(preset(8), 2);
    // The second day holds rows 4 to 7, so from row 6 only rows 6 and 7 remain.
    EXPECT_EQ(preset(6), 2); // inside a day: the rows left of it
    pick_date(0, 19, 4);
    EXPECT_EQ(preset(0), 4);
}

TEST_F(ScheduleAllTest, SecondProgramStartsWithTheFirstOnesInstructorAndAfterIt) {
    open_two_protocol_dee();
    choose_instructor(IOANNOU);
    open_dialog();
    auto* dialog = window_->findChild<ScheduleProgramDialog*>();
    ASSERT_NE(dialog, nullptr);
    QTest::keyClicks(dialog->first_start_entry(), QStringLiteral("1700"));
    QTest::mouseClick(dialog->apply_button(), Qt::LeftButton);
    settle();
    EXPECT_EQ(date_of(9), QStringLiteral("16/05/2025"));

    choose_program(1);
    EXPECT_EQ(window_->program_panel()->instructor_selector()->currentText(), IOANNOU);
    ASSERT_EQ(table()->row_count(), 6);
    // Nobody chose an instructor for this program: the selector and all six rows took the first
    // program's choice when it was shown.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(table()->instructor(i), IOANNOU) << i;
    }
    dialog = open_dialog();
    ASSERT_NE(dialog, nullptr);
    // Program 1 ends on Friday 16/05 and only Monday to Friday are ticked, so the proposal skips
    // the weekend. The start of 17:00 also carries over.
    EXPECT_EQ(dialog->first_date_entry()->text(), QStringLiteral("19/05/2025")); // Monday after program 1
    EXPECT_EQ(dialog->first_start_entry()->text(), QStringLiteral("17:00"));
    dialog->reject();

    // A program with its own instructor keeps it.
    choose_instructor(PAPPAS);
    // Going to the first program and back shows that neither choice overwrites the other once both
    // programs have one.
    choose_program(0);
    EXPECT_EQ(window_->program_panel()->instructor_selector()->currentText(), IOANNOU);
    choose_program(1);
    EXPECT_EQ(window_->program_panel()->instructor_selector()->currentText(), PAPPAS);
}

// Showing a program before there is an instructor to take over must not settle it as having none.
// The choice is taken over when the program is shown again, down to its last row, row 5.
TEST_F(ScheduleAllTest, SecondProgramShownFirstTakesTheInstructorChosenLater) {
    open_two_protocol_dee();
    choose_program(1); // seen once, still without an instructor
    EXPECT_EQ(window_->program_panel()->instructor_selector()->currentText(), QString());
    choose_program(0);
    choose_instructor(IOANNOU);
    choose_program(1);
    EXPECT_EQ(window_->program_panel()->instructor_selector()->currentText(), IOANNOU);
    EXPECT_EQ(table()->instructor(5), IOANNOU);
}

TEST_F(ScheduleAllTest, ProgramWithoutRowsHasNothingToSchedule) {
    // Clicked directly, because open_dialog() records a failure when no dialog appears, which is
    // the expected result here.
    QTest::mouseClick(find<QPushButton>(QStringLiteral("schedule_all")), Qt::LeftButton);
    EXPECT_EQ(window_->findChild<ScheduleProgramDialog*>(), nullptr);
    ASSERT_EQ(dialogs_->of_kind(QStringLiteral("warning")).size(), 1u);
    EXPECT_EQ(dialogs_->shown.back().text,
              QStringLiteral("Το πρόγραμμα δεν έχει γραμμές μαθημάτων. Επιλέξτε πρώτα είδος εκπαίδευσης."));
}

} // namespace
