// The time field: tidied at the fourth digit or a separator while typing, finished on leaving.
#include "ui/clipboard_support.h"
#include "ui/smart_time_entry.h"

#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using korvel::ui::SmartTimeEntry;

// Drives the time field with key events in a shown window and compares its text while typing with
// its text once the value is finished. Each test gets its own window holding the field and a plain
// line edit, which is there so that focus has somewhere to go. Keys go in first, then leaving,
// Return or a paste finishes the value, and a signal spy counts the commits.
class TimeEntryTest : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window_.get());
        entry_ = new SmartTimeEntry(window_.get());
        next_ = new QLineEdit(window_.get());
        layout->addWidget(entry_);
        layout->addWidget(next_);
        window_->show();
        // A fatal failure here keeps the test body from running, so no test types into a window
        // that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        entry_->setFocus();
    }

    std::unique_ptr<QWidget> window_;
    // Both fields belong to window_ as their Qt parent and die with it, so they stay raw pointers
    // and must not be deleted here.
    SmartTimeEntry* entry_ = nullptr;
    QLineEdit* next_ = nullptr;
};

TEST_F(TimeEntryTest, FourthDigitShowsTheTimeAtOnce) {
    QTest::keyClicks(entry_, QStringLiteral("080"));
    EXPECT_EQ(entry_->text(), QStringLiteral("080"));
    QTest::keyClick(entry_, Qt::Key_0);
    EXPECT_EQ(entry_->text(), QStringLiteral("08:00"));
    // Position 5 is the end of 08:00: the cursor has to count the inserted colon, not stay at the
    // 4 typed characters.
    EXPECT_EQ(entry_->cursorPosition(), 5);
}

TEST_F(TimeEntryTest, TypedValuesAndWhatLeavingTheFieldMakesOfThem) {
    struct Case {
        const char* typed;
        const char* while_typing;
        const char* after_leaving;
    };
    // A separator after one or two digits goes at once, so 8.30 reads 830 until it is left.
    const Case cases[] = {
        {"830", "830", "08:30"}, {"8", "8", "08:00"},      {"8:", "8", "08:00"},     {"8.30", "830", "08:30"},
        {"abc", "abc", ""},      {"2400", "2400", "2400"}, {"1:30", "130", "01:30"},
    };
    for (const Case& c : cases) {
        entry_->clear();
        entry_->setFocus();
        // Made anew for each value, after the clear and the focus, so the count covers this value
        // alone.
        QSignalSpy commits(entry_, &korvel::ui::CommitLineEdit::committed);
        QTest::keyClicks(entry_, QString::fromUtf8(c.typed));
        EXPECT_EQ(entry_->text(), QString::fromUtf8(c.while_typing)) << c.typed;
        // The text is read straight after this call, so the field must finish its value within the
        // focus change and not in a later event.
        next_->setFocus();
        EXPECT_EQ(entry_->text(), QString::fromUtf8(c.after_leaving)) << c.typed;
        EXPECT_EQ(commits.count(), 1) << c.typed; // valid or not, the commit runs once
    }
}

TEST_F(TimeEntryTest, ReturnFinishesAndCommits) {
    QSignalSpy commits(entry_, &korvel::ui::CommitLineEdit::committed);
    QTest::keyClicks(entry_, QStringLiteral("915"));
    QTest::keyClick(entry_, Qt::Key_Return);
    EXPECT_EQ(entry_->text(), QStringLiteral("09:15"));
    EXPECT_EQ(commits.count(), 1);
}

TEST_F(TimeEntryTest, PasteIsFinishedOnceApplied) {
    korvel::ui::ClipboardSupport support(window_.get());
    QGuiApplication::clipboard()->setText(QStringLiteral(" 7.5 "));
    QSignalSpy commits(entry_, &korvel::ui::CommitLineEdit::committed);
    QTest::keyClick(entry_, Qt::Key_V, Qt::ControlModifier);
    // wait counts signals that arrive after it starts, so the commit has to come from the event
    // loop, once the key press has returned.
    EXPECT_TRUE(commits.wait(1000));
    // The blanks go, the dot parts hours from minutes, and both are padded: 7 and 5 give 07:05,
    // not 07:50.
    EXPECT_EQ(entry_->text(), QStringLiteral("07:05"));
}

} // namespace
