// The theory road as the office walks it, with the shipped catalogue (a B program has 21 units
// over 6 days): from "Άνοιγμα PDF ΔΕΕ" to the written declaration, every click, typed field and
// answered dialog counted, on the real widgets the user would touch.
#include "core/theory_rules.h"
#include "fixtures/dee_fixture.h"
#include "main_window_fixture.h"
#include "ui/schedule_program_dialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QScrollArea>
#include <QSplitter>

#include <iostream>

namespace {

using korvel::testing::MainWindowTest;
using korvel::testing::ScriptedDialogs;

const QString IOANNOU = QStringLiteral("12 / Ιωάννου Ιωάννης / ΙΚΑ");

// What the user does, counted: each click and each typed field is one action, and so is each
// dialog answered (a file dialog, a message box).
class Road {
public:
    explicit Road(const ScriptedDialogs& dialogs) : dialogs_(dialogs) {}

    // A click on a widget the user can see and use (at its centre unless told).
    void click(QWidget* widget, QPoint at = {}) {
        ASSERT_NE(widget, nullptr);
        ASSERT_TRUE(widget->isVisible() && widget->isEnabled()) << widget->objectName().toStdString();
        if (at.isNull()) {
            at = widget->rect().center();
        }
        ASSERT_TRUE(widget->visibleRegion().contains(at)) << "out of sight: " << widget->objectName().toStdString();
        QTest::mouseClick(widget, Qt::LeftButton, {}, at);
        ++actions_;
    }

    // A choice from a selector's list: one click on its arrow opens it, one picks the entry.
    void choose(QComboBox* combo, const QString& text) {
        click(combo, QPoint(combo->width() - 8, combo->height() / 2));
        QAbstractItemView* list = combo->view();
        ASSERT_TRUE(list->isVisible());
        const QModelIndex entry = combo->model()->index(combo->findText(text), 0);
        ASSERT_TRUE(entry.isValid()) << text.toStdString();
        list->scrollTo(entry);
        // The list ignores a release that comes as fast as a double click after it opened.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        const QPoint at = list->visualRect(entry).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        ++actions_;
        ASSERT_FALSE(list->isVisible());
        ASSERT_EQ(combo->currentText(), text);
    }

    // Typing into a field, after a click into it.
    void type(QWidget* field, const QString& text) {
        click(field);
        QTest::keyClicks(field, text);
        ++actions_;
    }

    int actions() const { return actions_ + static_cast<int>(dialogs_.shown.size()); }

private:
    const ScriptedDialogs& dialogs_;
    int actions_ = 0;
};

class TheoryRoadTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // The shipped catalogue, at the window's default size on a 1920 × 1080 screen.
        window_.reset();
        auto dialogs = std::make_unique<ScriptedDialogs>();
        dialogs_ = dialogs.get();
        window_ = std::make_unique<korvel::ui::TavrinApp>(
            korvel::CategoryCatalogue::load_file(QStringLiteral(KORVEL_DATA_DIR "/categories.json")),
            std::move(dialogs));
        window_->resize(korvel::ui::TavrinApp::window_size_for_screen({1920, 1080}));
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        QTest::qWait(150); // the first placing of the divider
    }

    QString write_card(const char* name, const korvel::fixtures::DeeFixture& card) {
        const QString file = data_dir_.filePath(QString::fromUtf8(name));
        korvel::fixtures::write_dee_pdf(file.toStdString(), card);
        return file;
    }

    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Rows of the lesson table whose whole height is inside its visible area (the description
    // column may run past the right edge; that scrolls sideways).
    int visible_rows() const {
        QWidget* viewport = table()->scroll_area()->viewport();
        int count = 0;
        for (int i = 0; i < table()->row_count(); ++i) {
            QWidget* cell = table()->instructor_selector(i);
            const int top = cell->mapTo(viewport, QPoint(0, 0)).y();
            if (top >= 0 && top + cell->height() <= viewport->height()) {
                ++count;
            }
        }
        return count;
    }

    // Schedule all: the button, the first start when the dialog has none yet, "Εφαρμογή".
    void schedule_all(Road& road) {
        road.click(find<QPushButton>(QStringLiteral("schedule_all")));
        auto* dialog = window_->findChild<korvel::ui::ScheduleProgramDialog*>();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
        if (dialog->first_start_entry()->text().isEmpty()) {
            road.type(dialog->first_start_entry(), QStringLiteral("0800"));
        }
        road.click(dialog->apply_button());
        settle();
        ASSERT_EQ(window_->findChild<korvel::ui::ScheduleProgramDialog*>(), nullptr);
    }
};

TEST_F(TheoryRoadTest, TwentyOneRowProgramShowsFourteenRowsAtTheDefaultSize) {
    ASSERT_EQ(window_->size(), QSize(1500, 900));
    dialogs_->answer_path(write_card("dee_b.pdf", korvel::fixtures::dee_b()));
    find<QPushButton>(QStringLiteral("open_pdf"))->click();
    QTest::qWait(300); // the divider is placed once the window is idle
    ASSERT_EQ(table()->row_count(), 21);
    EXPECT_FALSE(window_->focus_mode());
    const QList<int> panes = find<QSplitter>(QStringLiteral("pane_divider"))->sizes();
    EXPECT_GE(visible_rows(), 14) << "panes " << panes.value(0) << " + " << panes.value(1);
    // What the road needs of the top pane stays in sight: the program's choices.
    for (QWidget* widget : {static_cast<QWidget*>(window_->program_panel()->instructor_selector()),
                            static_cast<QWidget*>(window_->program_panel()->schedule_button())}) {
        EXPECT_FALSE(widget->visibleRegion().isEmpty()) << widget->objectName().toStdString();
    }
}

TEST_F(TheoryRoadTest, OneProtocolInAtMostTwelveActions) {
    Road road(*dialogs_);
    const QString declaration = data_dir_.filePath(QStringLiteral("δήλωση.pdf"));
    dialogs_->answer_path(write_card("dee_b.pdf", korvel::fixtures::dee_b()));
    dialogs_->answer_path(declaration);

    road.click(find<QPushButton>(QStringLiteral("open_pdf")));
    ASSERT_EQ(table()->row_count(), 21);
    road.choose(window_->program_panel()->instructor_selector(), IOANNOU);
    schedule_all(road);
    EXPECT_EQ(date_of(20), QStringLiteral("21/05/2025"));
    road.click(find<QPushButton>(QStringLiteral("theory_declarations")));
    settle();

    EXPECT_TRUE(dialogs_->of_kind(QStringLiteral("error")).empty()) << dialogs_->shown.back().text.toStdString();
    EXPECT_TRUE(QFileInfo(declaration).isFile());
    EXPECT_TRUE(dialogs_->all_answers_used());
    EXPECT_LE(road.actions(), 12);
    RecordProperty("actions", road.actions());
    std::cout << "one protocol: " << road.actions() << " actions\n";
}

TEST_F(TheoryRoadTest, TwoProtocolsInAtMostFifteenActions) {
    Road road(*dialogs_);
    const QString folder = data_dir_.filePath(QStringLiteral("δηλώσεις"));
    ASSERT_TRUE(QDir().mkpath(folder));
    dialogs_->answer_path(write_card("dee_b_a1.pdf", korvel::fixtures::dee_b_a1()));
    dialogs_->answer_path(folder);

    road.click(find<QPushButton>(QStringLiteral("open_pdf")));
    ASSERT_EQ(window_->program_count(), 2);
    road.choose(window_->program_panel()->instructor_selector(), IOANNOU);
    schedule_all(road);
    road.choose(window_->program_panel()->program_selector(), QStringLiteral("Πρόγραμμα 2: 222/2024 - A1"));
    ASSERT_EQ(table()->row_count(), 31);
    schedule_all(road);
    EXPECT_EQ(date_of(0), QStringLiteral("22/05/2025")); // after the first program's last day
    road.click(find<QPushButton>(QStringLiteral("theory_declarations")));
    settle();

    EXPECT_TRUE(dialogs_->of_kind(QStringLiteral("error")).empty()) << dialogs_->shown.back().text.toStdString();
    EXPECT_EQ(QDir(folder).entryList({QStringLiteral("*.pdf")}, QDir::Files).size(), 2);
    EXPECT_TRUE(dialogs_->all_answers_used());
    EXPECT_LE(road.actions(), 15);
    RecordProperty("actions", road.actions());
    std::cout << "two protocols: " << road.actions() << " actions\n";
}

} // namespace
