// The date picker: months, today's mark, the hours preset and the choice it hands over.
#include "ui/clock.h"
#include "ui/date_picker_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using korvel::ui::DatePickerDialog;

// Tests the date picker with the application clock fixed at 14 May 2025, 09:30, so that today's
// mark and the opening month do not depend on the day of the run. Each test opens a picker, finds
// its buttons by object name and clicks them. The picker's callback writes the chosen date and
// hours into a Choice and counts its calls, which separates one choice from none or two. The clock
// is shared state, so it is set before and cleared after every test.
class DatePickerTest : public ::testing::Test {
protected:
    void SetUp() override {
        korvel::ui::set_clock([] { return QDateTime(QDate(2025, 5, 14), QTime(9, 30)); });
    }
    void TearDown() override { korvel::ui::set_clock({}); }

    struct Choice {
        QString date;
        int hours = 0;
        int count = 0;
    };

    // The callback keeps a reference to choice, so the caller's variable must live as long as the
    // picker can still report. The picker has no parent and is shown without blocking, so the test
    // goes on with the returned pointer.
    DatePickerDialog* open(std::optional<QDate> start, std::optional<int> hours, Choice& choice) {
        auto* picker = new DatePickerDialog(nullptr, start, hours, [&choice](const QString& date, int h) {
            choice.date = date;
            choice.hours = h;
            ++choice.count;
        });
        picker->show();
        return picker;
    }
};

TEST_F(DatePickerTest, OpensOnTheRowsMonthAndMarksToday) {
    Choice choice;
    // QPointer turns null when the dialog is destroyed, which lets the last check see the deletion
    // without touching freed memory.
    QPointer<DatePickerDialog> picker = open(QDate(2025, 5, 2), 3, choice);
    EXPECT_EQ(picker->windowTitle(), QStringLiteral("Επιλογή ημερομηνίας"));
    EXPECT_EQ(picker->findChild<QLabel*>(QStringLiteral("month_title"))->text(), QStringLiteral("Μάιος 2025"));
    EXPECT_EQ(picker->findChild<QPushButton*>(QStringLiteral("day_14"))->text(), QStringLiteral("•14"));
    EXPECT_EQ(picker->findChild<QPushButton*>(QStringLiteral("day_13"))->text(), QStringLiteral("13"));
    EXPECT_EQ(picker->findChild<QPushButton*>(QStringLiteral("day_32")), nullptr);
    EXPECT_TRUE(picker->findChild<QRadioButton*>(QStringLiteral("hours_3"))->isChecked());

    // Replaces the preset of 3, so the hours handed over must come from the button and not from
    // the constructor argument.
    picker->findChild<QRadioButton*>(QStringLiteral("hours_2"))->click();
    picker->findChild<QPushButton*>(QStringLiteral("day_9"))->click();
    EXPECT_EQ(choice.count, 1);
    EXPECT_EQ(choice.date, QStringLiteral("09/05/2025"));
    EXPECT_EQ(choice.hours, 2);
    QTest::qWait(0);
    // Deferred deletions are not certain to run in a plain wait, so they are delivered explicitly
    // before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(picker.isNull()); // closed with the choice
}

TEST_F(DatePickerTest, MonthsRunAcrossYearsAndTodayStillPicksToday) {
    Choice choice;
    DatePickerDialog* picker = open(std::nullopt, 9, choice); // preset clamped to 4
    EXPECT_TRUE(picker->findChild<QRadioButton*>(QStringLiteral("hours_4"))->isChecked());
    auto* next = picker->findChild<QPushButton*>(QStringLiteral("next_month"));
    // With no start date the picker opens on the clock's month. Eight steps from May 2025 pass
    // December and reach January 2026, so the year has to move too.
    for (int i = 0; i < 8; ++i) {
        next->click();
    }
    EXPECT_EQ(picker->findChild<QLabel*>(QStringLiteral("month_title"))->text(), QStringLiteral("Ιανουάριος 2026"));
    picker->findChild<QPushButton*>(QStringLiteral("previous_month"))->click();
    EXPECT_EQ(picker->findChild<QLabel*>(QStringLiteral("month_title"))->text(), QStringLiteral("Δεκέμβριος 2025"));
    // February 2025 starts on a Saturday: the grid leaves five blank cells before the 1st.
    picker->show_month(2025, 2);
    // February 2025 has 28 days, so a button for the 29th would be left over from a longer month.
    EXPECT_EQ(picker->findChild<QPushButton*>(QStringLiteral("day_29")), nullptr);
    // The grid shows February at this point, yet the choice must be the clock's date, 14 May.
    picker->findChild<QPushButton*>(QStringLiteral("today"))->click();
    EXPECT_EQ(choice.date, QStringLiteral("14/05/2025"));
    EXPECT_EQ(choice.hours, 4);
}

TEST_F(DatePickerTest, CancelAndEscapeChooseNothing) {
    Choice choice;
    DatePickerDialog* picker = open(QDate(2025, 1, 1), 1, choice);
    picker->findChild<QPushButton*>(QStringLiteral("cancel"))->click();
    // Both pickers report into the same Choice, so a final count of zero covers the cancel button
    // and the Escape key together.
    picker = open(QDate(2025, 1, 1), 1, choice);
    QTest::keyClick(picker, Qt::Key_Escape);
    EXPECT_FALSE(picker->isVisible());
    EXPECT_EQ(choice.count, 0);
}

} // namespace
