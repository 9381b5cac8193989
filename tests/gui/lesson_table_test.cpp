// The theory lesson table in the main window: the date picker, the time fields, the kinds by
// lesson day and the instructor options.
#include "keyboard_typing.h"
#include "main_window_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

using korvel::testing::MainWindowTest;
namespace ui = korvel::ui;

class LessonTableTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        choose_category(QStringLiteral("ΕΡΑΣΙΤΕΧΝΙΚΗ Β"));
        ASSERT_EQ(table()->row_count(), 10);
    }
};

TEST_F(LessonTableTest, CategoryChoiceBuildsTheRowsFromTheCatalogue) {
    EXPECT_EQ(window_->status_text(), QStringLiteral("Δημιουργήθηκαν 10 γραμμές για: ΕΡΑΣΙΤΕΧΝΙΚΗ Β."));
    EXPECT_EQ(table()->description_entry(4)->text(), QStringLiteral("Κανόνες οδικής κυκλοφορίας — ενότητα 5"));
    EXPECT_EQ(table()->kind_selector(4)->currentText(), QStringLiteral("ΚΟΚ 2"));
    EXPECT_EQ(table()->hours_entry(0)->text(), QStringLiteral("1"));
    EXPECT_TRUE(table()->hours_entry(0)->isReadOnly());
    EXPECT_TRUE(table()->description_entry(0)->isReadOnly());
    EXPECT_EQ(find<QLabel>(QStringLiteral("total_hours"))->text(),
              QStringLiteral("Άθροισμα των συνολικών ωρών εκπαίδευσης: 0"));
}

TEST_F(LessonTableTest, HeadersKeepTheirDarkStyleInsideTheWhiteTable) {
    QLabel* header = nullptr;
    for (QLabel* label : table()->findChildren<QLabel*>()) {
        if (label->text() == QStringLiteral("ΗΜΕΡΟΜΗΝΙΑ") && label->isVisible()) {
            header = label;
        }
    }
    ASSERT_NE(header, nullptr);
    const QImage image = header->grab().toImage();
    EXPECT_EQ(image.pixelColor(2, 2), QColor(QStringLiteral("#17365d")));
}

TEST_F(LessonTableTest, TypingTheFirstStartFillsTheDay) {
    pick_date(0, 20, 4);
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(date_of(row), QStringLiteral("20/05/2025"));
    }
    EXPECT_TRUE(date_of(4).isEmpty());
    EXPECT_EQ(find<QLabel>(QStringLiteral("total_hours"))->text(),
              QStringLiteral("Άθροισμα των συνολικών ωρών εκπαίδευσης: 4"));
    table()->start_entry(0)->setFocus();
    QTest::keyClicks(table()->start_entry(0), QStringLiteral("080"));
    EXPECT_EQ(start_of(0), QStringLiteral("080"));
    QTest::keyClick(table()->start_entry(0), Qt::Key_0);
    EXPECT_EQ(start_of(0), QStringLiteral("08:00")); // at the fourth digit
    EXPECT_TRUE(end_of(0).isEmpty());                // the day waits until the field is left

    table()->start_entry(1)->setFocus();
    const QString expected[][2] = {{QStringLiteral("08:00"), QStringLiteral("08:45")},
                                   {QStringLiteral("08:45"), QStringLiteral("09:30")},
                                   {QStringLiteral("09:45"), QStringLiteral("10:30")},
                                   {QStringLiteral("10:30"), QStringLiteral("11:15")}};
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(start_of(row), expected[row][0]) << row;
        EXPECT_EQ(end_of(row), expected[row][1]) << row;
    }
    EXPECT_TRUE(start_of(4).isEmpty());
    EXPECT_TRUE(window_->status_text().startsWith(QStringLiteral("Συμπληρώθηκαν αυτόματα 4 ώρες για 20/05/2025")));
}

TEST_F(LessonTableTest, ThreeHoursOnTheLastRowButOneWarnsAndDatesTwoRows) {
    pick_date(8, 21, 3);
    ASSERT_EQ(dialogs_->shown.size(), 1u);
    EXPECT_EQ(dialogs_->shown[0].kind, QStringLiteral("warning"));
    EXPECT_EQ(dialogs_->shown[0].title, QStringLiteral("Ημερομηνία μαθημάτων"));
    EXPECT_EQ(dialogs_->shown[0].text, QStringLiteral("Υπάρχουν μόνο 2 διαθέσιμες γραμμές από αυτό το σημείο. Η "
                                                      "ημερομηνία θα εφαρμοστεί σε αυτές."));
    EXPECT_TRUE(date_of(7).isEmpty());
    EXPECT_EQ(date_of(8), QStringLiteral("21/05/2025"));
    EXPECT_EQ(date_of(9), QStringLiteral("21/05/2025"));
    EXPECT_EQ(window_->status_text(), QStringLiteral("Η ημερομηνία 21/05/2025 εφαρμόστηκε σε 2 ώρα/ώρες. "
                                                     "Πληκτρολογήστε μόνο την πρώτη ώρα έναρξης, π.χ. 0800."));
    EXPECT_TRUE(table()->start_entry(8)->hasFocus());
}

TEST_F(LessonTableTest, OtherDatesAreReplacedOnlyAfterAYes) {
    pick_date(0, 20, 2);
    pick_date(0, 20, 2); // the same date: no question
    EXPECT_TRUE(dialogs_->of_kind(QStringLiteral("question")).empty());

    table()->date_entry(1)->setText(QStringLiteral("2025-05-20")); // the same day, written otherwise
    dialogs_->answer_no();
    pick_date(0, 22, 2);
    ASSERT_EQ(dialogs_->of_kind(QStringLiteral("question")).size(), 1u);
    EXPECT_EQ(dialogs_->shown.back().title, QStringLiteral("Αλλαγή ημερομηνίας"));
    EXPECT_EQ(dialogs_->shown.back().text,
              QStringLiteral("Ορισμένες από τις επόμενες γραμμές έχουν ήδη άλλη ημερομηνία. Να αντικατασταθούν;"));
    EXPECT_EQ(dialogs_->shown.back().default_button, QStringLiteral("Όχι"));
    EXPECT_EQ(date_of(0), QStringLiteral("20/05/2025"));
    EXPECT_EQ(date_of(1), QStringLiteral("2025-05-20"));

    dialogs_->answer_yes();
    pick_date(0, 22, 3);
    EXPECT_EQ(date_of(0), QStringLiteral("22/05/2025"));
    EXPECT_EQ(date_of(2), QStringLiteral("22/05/2025"));
    EXPECT_TRUE(dialogs_->all_answers_used());
}

// After a new date the window puts the focus on the day's start field: what the user types
// replaces the old start instead of running on after it.
TEST_F(LessonTableTest, RedatedDayTakesTheStartTypedOverTheOldOne) {
    fill_day(0, 20, 2);
    ASSERT_EQ(start_of(0), QStringLiteral("08:00"));
    dialogs_->answer_yes();
    pick_date(0, 22, 2);
    ASSERT_EQ(date_of(0), QStringLiteral("22/05/2025"));
    ui::SmartTimeEntry* start = table()->start_entry(0);
    ASSERT_TRUE(start->hasFocus());
    EXPECT_EQ(start->selectedText(), QStringLiteral("08:00"));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("0900"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(start_of(0), QStringLiteral("09:00"));
    EXPECT_EQ(start_of(1), QStringLiteral("09:45"));
}

TEST_F(LessonTableTest, KindsFollowTheLessonDays) {
    table()->date_entry(0)->setText(QStringLiteral("10/05/2025"));
    table()->date_entry(1)->setText(QStringLiteral("12/05/2025"));
    table()->date_entry(2)->setText(QStringLiteral("11/5/2025"));
    table()->on_date_committed(2);
    EXPECT_EQ(date_of(2), QStringLiteral("11/05/2025")); // written in the canonical form
    EXPECT_EQ(table()->kind_selector(0)->currentText(), QStringLiteral("ΚΟΚ 1"));
    EXPECT_EQ(table()->kind_selector(1)->currentText(), QStringLiteral("ΚΟΚ 3"));
    EXPECT_EQ(table()->kind_selector(2)->currentText(), QStringLiteral("ΚΟΚ 2"));
    EXPECT_EQ(table()->kind_selector(5)->currentText(), QStringLiteral("ΚΟΚ 2")); // undated: as the catalogue has it
}

TEST_F(LessonTableTest, SameInstructorOnFillsEveryRowAndOffOnlyTheOne) {
    QCheckBox* same = find<QCheckBox>(QStringLiteral("same_instructor"));
    ASSERT_TRUE(same->isChecked());
    QComboBox* row3 = table()->instructor_selector(3);
    row3->setCurrentIndex(1);
    Q_EMIT row3->activated(1);
    for (int row = 0; row < table()->row_count(); ++row) {
        EXPECT_EQ(table()->instructor(row), QStringLiteral("34 / Παππάς Νίκος / ΕΦΚΑ")) << row;
    }
    EXPECT_EQ(window_->default_instructor(), QStringLiteral("34 / Παππάς Νίκος / ΕΦΚΑ"));

    same->click();
    ASSERT_FALSE(same->isChecked());
    QComboBox* row5 = table()->instructor_selector(5);
    row5->setCurrentIndex(0);
    Q_EMIT row5->activated(0);
    EXPECT_EQ(table()->instructor(5), QStringLiteral("12 / Ιωάννου Ιωάννης / ΙΚΑ"));
    EXPECT_EQ(table()->instructor(4), QStringLiteral("34 / Παππάς Νίκος / ΕΦΚΑ"));
    EXPECT_EQ(window_->default_instructor(), QStringLiteral("34 / Παππάς Νίκος / ΕΦΚΑ"));
}

// The user types into a row's instructor and leaves it: with Tab after the completion finished
// the name, or with a click elsewhere after typing a name of their own.
TEST_F(LessonTableTest, TypedInstructorLeftByTabOrClickFillsEveryRow) {
    ASSERT_TRUE(find<QCheckBox>(QStringLiteral("same_instructor"))->isChecked());
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    QComboBox* row3 = table()->instructor_selector(3);
    QTest::mouseClick(row3->lineEdit(), Qt::LeftButton);
    ASSERT_TRUE(row3->lineEdit()->hasFocus());
    QTest::keyClicks(row3->lineEdit(), QStringLiteral("34"));
    EXPECT_EQ(row3->currentText(), QStringLiteral("34 / Παππάς Νίκος / ΕΦΚΑ")); // completed inline
    QTest::keyClick(row3->lineEdit(), Qt::Key_Tab);
    QTest::qWait(20);
    EXPECT_FALSE(row3->hasFocus());
    for (int row = 0; row < table()->row_count(); ++row) {
        EXPECT_EQ(table()->instructor(row), QStringLiteral("34 / Παππάς Νίκος / ΕΦΚΑ")) << row;
    }
    EXPECT_EQ(window_->default_instructor(), QStringLiteral("34 / Παππάς Νίκος / ΕΦΚΑ"));

    QComboBox* row6 = table()->instructor_selector(6);
    QTest::mouseClick(row6->lineEdit(), Qt::LeftButton);
    row6->lineEdit()->selectAll();
    QTest::keyClicks(row6->lineEdit(), QStringLiteral("Kostas K"));
    QTest::mouseClick(table()->date_entry(1), Qt::LeftButton);
    QTest::qWait(20);
    ASSERT_TRUE(table()->date_entry(1)->hasFocus());
    for (int row = 0; row < table()->row_count(); ++row) {
        EXPECT_EQ(table()->instructor(row), QStringLiteral("Kostas K")) << row;
    }
}

// Two-word names typed key by key, with the window's idle refreshes running between the keys as
// they do for a person, keep their blank in every typable list of the window; a row's instructor
// then reaches every row and the program's instructor whole.
TEST_F(LessonTableTest, EveryTypableListKeepsTheBlankBetweenTypedWords) {
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    pick_date(4, 20, 1); // a dated row, whose kind the refreshes renumber
    const struct {
        const char* name;
        QComboBox* list;
        QString text;
    } lists[] = {
        {"row instructor", table()->instructor_selector(2), QStringLiteral("ΔΗΜΗΤΡΙΟΥ ΜΑΡΙΑ")},
        {"row kind", table()->kind_selector(3), QStringLiteral("ΕΙΔΙΚΗ ΕΝΟΤΗΤΑ Α")},
        {"dated row instructor", table()->instructor_selector(4), QStringLiteral("Νίκου Ανδρέας")},
        {"program instructor", window_->program_panel()->instructor_selector(), QStringLiteral("Κ. Οδηγός Β")},
    };
    for (const auto& c : lists) {
        window_->activateWindow(); // a refresh between the lists may leave no window active
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get())) << c.name;
        c.list->lineEdit()->setFocus(Qt::TabFocusReason); // as the user tabs into the list
        ASSERT_TRUE(QTest::qWaitFor([&] { return c.list->hasFocus() || c.list->lineEdit()->hasFocus(); })) << c.name;
        c.list->lineEdit()->selectAll();
        korvel::testing::type_keys(c.list, c.text);
        EXPECT_EQ(c.list->currentText(), c.text) << c.name;
        QTest::keyClick(c.list, Qt::Key_Tab);
        QTest::qWait(20);
    }

    // A row's two-word instructor, left with Tab, becomes everyone's and the program's.
    QComboBox* row7 = table()->instructor_selector(7);
    QTest::mouseClick(row7->lineEdit(), Qt::LeftButton);
    row7->lineEdit()->selectAll();
    korvel::testing::type_keys(row7, QStringLiteral("ΔΗΜΗΤΡΙΟΥ ΜΑΡΙΑ"));
    QTest::keyClick(row7, Qt::Key_Tab);
    QTest::qWait(20);
    for (int row = 0; row < table()->row_count(); ++row) {
        EXPECT_EQ(table()->instructor(row), QStringLiteral("ΔΗΜΗΤΡΙΟΥ ΜΑΡΙΑ")) << row;
    }
    EXPECT_EQ(window_->default_instructor(), QStringLiteral("ΔΗΜΗΤΡΙΟΥ ΜΑΡΙΑ"));
}

TEST_F(LessonTableTest, TurningTheOptionOnTakesTheOnlyRowInstructor) {
    QCheckBox* same = find<QCheckBox>(QStringLiteral("same_instructor"));
    same->click(); // off
    table()->instructor_selector(2)->setEditText(QStringLiteral("Κ. Οδηγός"));
    same->click(); // on, with no default instructor
    EXPECT_EQ(window_->default_instructor(), QStringLiteral("Κ. Οδηγός"));
    for (int row = 0; row < table()->row_count(); ++row) {
        EXPECT_EQ(table()->instructor(row), QStringLiteral("Κ. Οδηγός")) << row;
    }
}

TEST_F(LessonTableTest, PickingTheCategoryAgainDropsTypedValues) {
    pick_date(0, 20, 2);
    table()->start_entry(0)->setText(QStringLiteral("09:00"));
    choose_category(QStringLiteral("ΕΡΑΣΙΤΕΧΝΙΚΗ Β"));
    EXPECT_EQ(table()->row_count(), 10);
    EXPECT_TRUE(date_of(0).isEmpty());
    EXPECT_TRUE(start_of(0).isEmpty());
}

// Scrolled to its last rows, the table still shows its column headers at the top.
TEST_F(LessonTableTest, HeadersStayInSightWhileTheRowsScroll) {
    window_->resize(1100, 700);
    window_->toggle_theory_help(); // the guide takes the room the ten rows would otherwise have
    QTest::qWait(50);
    ui::ScrollableFrame* area = table()->scroll_area();
    QScrollBar* bar = area->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the table must be taller than its pane for this test";
    bar->setValue(bar->maximum());
    QTest::qWait(20);
    const QImage image = area->viewport()->grab().toImage();
    // Inside the first header ("ΗΜΕΡΟΜΗΝΙΑ") and inside the last one.
    EXPECT_EQ(image.pixelColor(3, 3), QColor(QStringLiteral("#17365d")));
    EXPECT_EQ(image.pixelColor(image.width() - 6, 3), QColor(QStringLiteral("#17365d")));
    const QWidget* under = area->viewport()->childAt(QPoint(3, 3));
    ASSERT_NE(under, nullptr);
    auto* label = qobject_cast<const QLabel*>(under);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("ΗΜΕΡΟΜΗΝΙΑ"));

    // Back at the top the table's own headers show again; a rebuilt table scrolls the same way.
    bar->setValue(0);
    EXPECT_EQ(area->viewport()->childAt(QPoint(3, 3))->parentWidget(), area->widget());
    choose_category(QStringLiteral("ΕΡΑΣΙΤΕΧΝΙΚΗ Β"));
    QTest::qWait(20);
    bar->setValue(bar->maximum());
    QTest::qWait(20);
    under = area->viewport()->childAt(QPoint(3, 3));
    ASSERT_NE(under, nullptr);
    EXPECT_NE(under->parentWidget(), area->widget());
    ASSERT_NE(qobject_cast<const QLabel*>(under), nullptr);
    EXPECT_EQ(qobject_cast<const QLabel*>(under)->text(), QStringLiteral("ΗΜΕΡΟΜΗΝΙΑ"));
    EXPECT_EQ(area->viewport()->grab().toImage().pixelColor(3, 3), QColor(QStringLiteral("#17365d")));
}

TEST_F(LessonTableTest, WheelOverTheCandidateFieldsScrollsTheTable) {
    window_->resize(1100, 700);
    window_->toggle_theory_help(); // the guide takes the room the ten rows would otherwise have
    QTest::qWait(50);
    QScrollBar* bar = table()->scroll_area()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the table must be taller than its pane for this test";
    const int before = bar->value();
    QLineEdit* surname = field("last_name");
    QWheelEvent wheel(QPointF(5, 5), surname->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -240), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(surname, &wheel);
    EXPECT_GT(bar->value(), before);
}

} // namespace
