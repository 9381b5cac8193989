// The edit keys and the right-click edit menu, installed once for the whole application.
#include "ui/clipboard_support.h"
#include "ui/smart_time_entry.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include <functional>
#include <gtest/gtest.h>

namespace {

using korvel::ui::ClipboardSupport;

// Drives the application-wide edit keys and right-click edit menu against real widgets in a shown
// window. Tests focus a field, send a key chord, a right click or a menu action, then compare the
// field's text and the system clipboard with what that action must leave behind. The fixture holds
// one window with editable, read-only, choose-only and non-text widgets, plus a known clipboard
// text that serves as the "nothing was copied" marker. The clipboard is shared by the whole
// process, so a test that checks it depends on what was put there last. A paste must also survive
// the clipboard changing owner during or right after it.
class ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window_.get());
        entry_ = new QLineEdit(QStringLiteral("Καλημέρα"), window_.get());
        other_ = new QLineEdit(window_.get());
        read_only_ = new QLineEdit(QStringLiteral("σταθερό"), window_.get());
        read_only_->setReadOnly(true);
        choose_only_ = new QComboBox(window_.get());
        choose_only_->addItems({QStringLiteral("ΕΡΑΣΙΤΕΧΝΙΚΗ Β"), QStringLiteral("ΜΟΤΟ")});
        area_ = new QPlainTextEdit(QStringLiteral("πρώτη\nδεύτερη\n"), window_.get());
        label_ = new QLabel(QStringLiteral("Ετικέτα"), window_.get());
        button_ = new QPushButton(QStringLiteral("Κουμπί"), window_.get());
        for (QWidget* w :
             std::initializer_list<QWidget*>{entry_, other_, read_only_, choose_only_, area_, label_, button_}) {
            // The layout only places the widgets; they already belong to the window through their
            // parent argument, so the raw pointers stay valid until TearDown resets it.
            layout->addWidget(w);
        }
        support_ = new ClipboardSupport(window_.get());
        window_->show();
        // Focus and mouse events need a window that is really on screen. A failure here ends SetUp
        // and skips the test body, but TearDown still runs, so support_ has to be set before this
        // line.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        // Set last, so that every test starts from the same text whatever the previous one copied.
        QGuiApplication::clipboard()->setText(QStringLiteral("πρόχειρο"));
    }

    // The menu is hidden while support_ and the window still exist; after the reset the fixture's
    // raw pointers dangle, so the order matters. Some tests end with the menu open.
    void TearDown() override {
        support_->menu()->hide();
        window_.reset();
    }

    std::unique_ptr<QWidget> window_;
    QLineEdit* entry_ = nullptr;
    QLineEdit* other_ = nullptr;
    QLineEdit* read_only_ = nullptr;
    QComboBox* choose_only_ = nullptr;
    QPlainTextEdit* area_ = nullptr;
    QLabel* label_ = nullptr;
    QPushButton* button_ = nullptr;
    ClipboardSupport* support_ = nullptr;
};

// A key press as a Greek layout delivers it (QTest only types ASCII keys).
void press(QWidget* widget, int key, Qt::KeyboardModifiers modifiers) {
    // The key code goes in as given, so a Greek letter arrives as its own code point instead of a
    // Latin key. sendEvent delivers synchronously and takes no ownership, which is why the events
    // can live on the stack and the effect can be checked as soon as press returns.
    QKeyEvent down(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(widget, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(widget, &up);
}

struct Chord {
    int key;
    Qt::KeyboardModifiers modifiers;
};

TEST_F(ClipboardTest, CopyChordsInEveryLetterCaseAndLayout) {
    const Chord chords[] = {
        {Qt::Key_C, Qt::ControlModifier},
        {Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier}, // the upper-case letter
        {0x03A8, Qt::ControlModifier},                        // ψ on a Greek layout
        {Qt::Key_Insert, Qt::ControlModifier},
    };
    for (const Chord& chord : chords) {
        // Other text is put back before each chord; otherwise the copy made by an earlier chord
        // would satisfy the check for one that does nothing.
        QGuiApplication::clipboard()->setText(QStringLiteral("άλλο"));
        entry_->setFocus();
        // Characters 0 to 3 of "Καλημέρα" are "Καλη", so copying the selection can be told from
        // copying the whole field.
        entry_->setSelection(0, 4);
        press(entry_, chord.key, chord.modifiers);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Καλη")) << chord.key;
        EXPECT_EQ(entry_->text(), QStringLiteral("Καλημέρα"));
    }
}

TEST_F(ClipboardTest, CutPasteAndSelectAllChords) {
    entry_->setFocus();
    // Start 4, length 4: the selection is "μέρα", the cut leaves "Καλη" in the field and moves the
    // rest to the clipboard.
    entry_->setSelection(4, 4);
    press(entry_, 0x03A7, Qt::ControlModifier); // χ: cut
    EXPECT_EQ(entry_->text(), QStringLiteral("Καλη"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("μέρα"));

    other_->setFocus();
    QTest::keyClick(other_, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(other_->text(), QStringLiteral("μέρα")); // pasted once, not twice
    // The cursor stands after the first paste and the clipboard is unchanged, so Shift+Insert
    // appends a second "μέρα".
    QTest::keyClick(other_, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(other_->text(), QStringLiteral("μέραμέρα"));

    press(other_, 0x0391, Qt::ControlModifier); // α: select all
    EXPECT_EQ(other_->selectedText(), QStringLiteral("μέραμέρα"));
    // In a single-line field the cursor ends up behind the selected text, here at 8. The text area
    // goes the other way and leaves it at 0.
    EXPECT_EQ(other_->cursorPosition(), other_->text().size());
}

TEST_F(ClipboardTest, ReadOnlyFieldsRefuseCutAndPasteButCopy) {
    read_only_->setFocus();
    // Everything is selected first, so a cut that got through would empty the field and overwrite
    // the clipboard; both are checked.
    read_only_->selectAll();
    QTest::keyClick(read_only_, Qt::Key_X, Qt::ControlModifier);
    QTest::keyClick(read_only_, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(read_only_->text(), QStringLiteral("σταθερό"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("πρόχειρο"));
    // The copy comes last because the check above relies on the clipboard still holding the text
    // from SetUp.
    QTest::keyClick(read_only_, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("σταθερό"));

    // Index 1 is "ΜΟΤΟ". Choosing the second item shows that copy takes the current one and not
    // simply the first.
    choose_only_->setCurrentIndex(1);
    choose_only_->setFocus();
    QTest::keyClick(choose_only_, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(choose_only_, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(choose_only_->currentText(), QStringLiteral("ΜΟΤΟ"));
    // An unchanged count shows that the paste did not add the clipboard text as a new item, which
    // the current text alone would not reveal.
    EXPECT_EQ(choose_only_->count(), 2);
    QTest::keyClick(choose_only_, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("ΜΟΤΟ"));
}

TEST_F(ClipboardTest, SelectAllInTextAreaLeavesCursorAtStartWithoutFinalLineBreak) {
    area_->setFocus();
    QTest::keyClick(area_, Qt::Key_A, Qt::ControlModifier);
    // textCursor returns a copy, so it has to be taken after the key press to see the new
    // selection.
    const QTextCursor cursor = area_->textCursor();
    EXPECT_EQ(cursor.position(), 0);
    // Qt reports line breaks inside a selection as the paragraph separator character, not as a
    // newline. The area's text ends in a line break, and the expected value has none at its end.
    EXPECT_EQ(cursor.selectedText(),
              QStringLiteral("πρώτη") + QChar(QChar::ParagraphSeparator) + QStringLiteral("δεύτερη"));
}

TEST_F(ClipboardTest, EditMenuOpensOnlyOnEditableFieldsAndActsOnTheClickedOne) {
    QMenu* menu = support_->menu();
    // Separators are turned into a dash so that one list comparison covers the labels, their order
    // and the place of the separator.
    QStringList entries;
    for (QAction* action : menu->actions()) {
        entries << (action->isSeparator() ? QStringLiteral("—") : action->text());
    }
    EXPECT_EQ(entries,
              (QStringList{QStringLiteral("Αποκοπή"), QStringLiteral("Αντιγραφή"), QStringLiteral("Επικόλληση"),
                           QStringLiteral("—"), QStringLiteral("Επιλογή όλων")}));

    // The menu starts hidden and nothing before this opens it, so a visible menu here could only
    // come from the click on the label or button.
    for (QWidget* not_editable : std::initializer_list<QWidget*>{label_, button_}) {
        QTest::mouseClick(not_editable, Qt::RightButton);
        EXPECT_FALSE(menu->isVisible());
    }

    // Focus begins on a different field from the one clicked. If the menu acted on the field
    // focused before the click, the paste would land in entry_ and the last two text checks would
    // fail.
    entry_->setFocus();
    QTest::mouseClick(other_, Qt::RightButton);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_TRUE(other_->hasFocus());
    // The action is triggered after the menu has closed, so the clicked field must still be its
    // target then.
    menu->hide();
    QAction* paste = menu->findChild<QAction*>(QStringLiteral("edit_paste"));
    ASSERT_NE(paste, nullptr);
    paste->trigger();
    EXPECT_EQ(other_->text(), QStringLiteral("πρόχειρο"));
    EXPECT_EQ(entry_->text(), QStringLiteral("Καλημέρα"));

    // A text area receives mouse events on its viewport, while the focus is held by the area
    // itself; the menu has to connect the two.
    QTest::mouseClick(area_->viewport(), Qt::RightButton);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_TRUE(area_->hasFocus());
}

// A text area that takes the clipboard's place in a paste the way another application can on
// X11: whatever hands it a clipboard mime object sees that object replaced under its feet. Our
// paste must never get here.
class ClipboardRaceArea : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;
    // Counts how often the widget was handed a mime object; the paste test expects it to stay at
    // zero.
    int mime_inserts = 0;

protected:
    void insertFromMimeData(const QMimeData* source) override {
        ++mime_inserts;
        QGuiApplication::clipboard()->setText(QStringLiteral("άλλη εφαρμογή")); // frees `source`
        (void)source;
    }
};

TEST_F(ClipboardTest, PasteInsertsTheClipboardTextInEveryKindOfField) {
    auto* editable = new QComboBox(window_.get());
    editable->setEditable(true);
    auto* race_area = new ClipboardRaceArea(QStringLiteral("αρχή "), window_.get());
    auto* rich = new QTextEdit(window_.get());
    auto* time = new korvel::ui::SmartTimeEntry(window_.get());
    for (QWidget* w : std::initializer_list<QWidget*>{editable, race_area, rich, time}) {
        window_->layout()->addWidget(w);
        w->show();
    }
    QAction* menu_paste = support_->menu()->findChild<QAction*>(QStringLiteral("edit_paste"));
    ASSERT_NE(menu_paste, nullptr);

    // Pairs a field with the way to read its text, since the four kinds have no common accessor.
    // The functions capture local pointers by reference and must not outlive the test.
    struct Case {
        QWidget* field;
        std::function<QString()> text;
        QString expected;
    };
    const Case cases[] = {
        {entry_, [&] { return entry_->text(); }, QStringLiteral("Καλημέραπρόχειρο")},
        {editable, [&] { return editable->currentText(); }, QStringLiteral("πρόχειρο")},
        {race_area, [&] { return race_area->toPlainText(); }, QStringLiteral("αρχή πρόχειρο")},
        {rich, [&] { return rich->toPlainText(); }, QStringLiteral("πρόχειρο")},
    };
    // Each field is pasted into twice, first by Ctrl+V and then by the menu action, so the field
    // has to be put back to its starting text on every turn.
    for (const bool by_menu : {false, true}) {
        for (const Case& c : cases) {
            QGuiApplication::clipboard()->setText(QStringLiteral("πρόχειρο"));
            if (auto* line = qobject_cast<QLineEdit*>(c.field)) {
                line->setText(line == entry_ ? QStringLiteral("Καλημέρα") : QString());
            } else if (auto* combo = qobject_cast<QComboBox*>(c.field)) {
                combo->setEditText(QString());
            } else if (c.field == race_area) {
                // Replacing the text puts the cursor at the start, so it is moved to the end;
                // otherwise the paste would come before "αρχή ". The line edit needs no such step
                // because setText leaves its cursor at the end.
                race_area->setPlainText(QStringLiteral("αρχή "));
                race_area->moveCursor(QTextCursor::End);
            } else {
                rich->clear();
            }
            // Focus and keys go to the widget that editable_target returns, which need not be the
            // field listed in the case.
            QWidget* target = ClipboardSupport::editable_target(c.field);
            target->setFocus();
            if (by_menu) {
                menu_paste->trigger();
            } else {
                QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
            }
            // Another application takes the clipboard right after: nothing of ours holds on to
            // what it had.
            QGuiApplication::clipboard()->clear();
            // Pending events run with the clipboard already empty, so a paste that read it late
            // would insert nothing and fail the check.
            QCoreApplication::processEvents();
            EXPECT_EQ(c.text(), c.expected) << c.field->metaObject()->className() << " menu " << by_menu;
        }
    }
    EXPECT_EQ(race_area->mime_inserts, 0);

    // The time field tidies the pasted text once the paste is applied.
    QGuiApplication::clipboard()->setText(QStringLiteral("0830"));
    time->setFocus();
    QTest::keyClick(time, Qt::Key_Insert, Qt::ShiftModifier);
    // The clipboard changes before pending events run, so the tidied result must come from the
    // text already pasted: "0830" becomes "08:30", with no trace of the new text.
    QGuiApplication::clipboard()->setText(QStringLiteral("άλλο"));
    QCoreApplication::processEvents();
    EXPECT_EQ(time->text(), QStringLiteral("08:30"));
}

} // namespace
