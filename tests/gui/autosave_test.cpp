// Crash recovery: the open project is autosaved a moment after the last edit, the autosave goes
// with a save, an opened project, "Νέο" or a close with nothing unsaved, and work that a killed
// program or a close with unsaved work left is offered back at the next start.
#include "core/project_file.h"
#include "main_window_fixture.h"
#include "ui/project_autosave.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

namespace {

using korvel::testing::MainWindowTest;
using korvel::testing::ScriptedDialogs;

constexpr int WAIT_MS = 10000;

class AutosaveTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        window_->set_autosave_delay(150);
    }

    QString autosave() const { return window_->autosave_path(); }

    bool autosave_holds(const QByteArray& text) const {
        QFile file(autosave());
        return file.open(QIODevice::ReadOnly) && file.readAll().contains(text);
    }

    void type_surname(const QString& text) {
        window_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        field("last_name")->setFocus();
        QTest::keyClicks(field("last_name"), text);
    }
};

TEST_F(AutosaveTest, EditsAreWrittenAfterAPauseAndACloseWithNothingUnsavedRemovesThem) {
    ASSERT_FALSE(autosave().isEmpty());
    EXPECT_TRUE(autosave().startsWith(data_dir_.path()));
    type_surname(QStringLiteral("Papadopoulos"));
    EXPECT_FALSE(QFile::exists(autosave())) << "written on the keystroke path";
    ASSERT_TRUE(QTest::qWaitFor([&] { return autosave_holds("Papadopoulos"); }, WAIT_MS));
    const korvel::Project saved = korvel::load_project(autosave());
    EXPECT_EQ(saved.student.last_name, "Papadopoulos");

    // The work saved, a real close of the window leaves nothing to offer.
    const QString file = autosave();
    choose_category(QStringLiteral("ΕΡΑΣΙΤΕΧΝΙΚΗ Β")); // a project is saved once it has one
    dialogs_->answer_path(data_dir_.filePath(QStringLiteral("p.dee.json")));
    find<QPushButton>(QStringLiteral("save_project"))->click();
    type_surname(QStringLiteral("x"));
    QTest::keyClick(field("last_name"), Qt::Key_Backspace); // an edit undone by hand
    EXPECT_TRUE(window_->close());
    EXPECT_FALSE(QFile::exists(file));
    start_window();
    QTest::qWait(50);
    EXPECT_TRUE(dialogs_->shown.empty());
    EXPECT_TRUE(field("last_name")->text().isEmpty());
}

// Closing asks nothing and loses nothing: the unsaved work, newer than the last autosave too,
// waits for the next start, which says it was left by a close.
TEST_F(AutosaveTest, ACloseWithUnsavedWorkKeepsItForTheNextStart) {
    choose_category(QStringLiteral("ΕΡΑΣΙΤΕΧΝΙΚΗ Β"));
    type_surname(QStringLiteral("Papadopoulos"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return autosave_holds("Papadopoulos"); }, WAIT_MS));
    type_surname(QStringLiteral("Jr"));
    const QString file = autosave();
    EXPECT_TRUE(window_->close());
    EXPECT_TRUE(dialogs_->shown.empty()); // no question on the way out
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_EQ(korvel::load_project(file).student.last_name, "PapadopoulosJr");

    start_window([](ScriptedDialogs& dialogs) { dialogs.answer_yes(); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs_->shown.empty(); }, WAIT_MS));
    const auto& offer = dialogs_->shown.front();
    EXPECT_EQ(offer.kind, QStringLiteral("question"));
    EXPECT_EQ(offer.title, QStringLiteral("Επαναφορά εργασίας"));
    EXPECT_EQ(offer.text, QStringLiteral("Βρέθηκε εργασία που δεν είχε αποθηκευτεί σε αρχείο έργου όταν έκλεισε η "
                                         "εφαρμογή (υποψήφιος: PapadopoulosJr), κρατημένη αυτόματα στο κλείσιμο στις "
                                         "14/05/2025 09:30. Να επαναφερθεί;\n\nΜε «Όχι» η εργασία αυτή διαγράφεται "
                                         "οριστικά."));
    EXPECT_EQ(offer.default_button, QStringLiteral("Ναι"));
    EXPECT_EQ(field("last_name")->text(), QStringLiteral("PapadopoulosJr"));
    EXPECT_EQ(table()->row_count(), 10);

    // Restored but still not saved: the next close keeps it again; "Όχι" then lets it go.
    EXPECT_TRUE(window_->close());
    ASSERT_TRUE(QFile::exists(file));
    start_window([](ScriptedDialogs& dialogs) { dialogs.answer_no(); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs_->shown.empty(); }, WAIT_MS));
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(field("last_name")->text().isEmpty());
}

TEST_F(AutosaveTest, SavingOpeningAndNewRemoveTheAutosave) {
    choose_category(QStringLiteral("ΕΡΑΣΙΤΕΧΝΙΚΗ Β"));
    type_surname(QStringLiteral("Nikou"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(autosave()); }, WAIT_MS));
    const QString project = data_dir_.filePath(QStringLiteral("p.dee.json"));
    dialogs_->answer_path(project);
    find<QPushButton>(QStringLiteral("save_project"))->click();
    EXPECT_FALSE(QFile::exists(autosave()));
    QTest::qWait(400); // nothing changed since the save: nothing to write
    EXPECT_FALSE(QFile::exists(autosave()));

    type_surname(QStringLiteral("s"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(autosave()); }, WAIT_MS));
    dialogs_->answer_path(project);
    find<QPushButton>(QStringLiteral("open_project"))->click();
    ASSERT_EQ(field("last_name")->text(), QStringLiteral("Nikou"));
    QTest::qWait(400);
    EXPECT_FALSE(QFile::exists(autosave()));

    type_surname(QStringLiteral("s"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(autosave()); }, WAIT_MS));
    dialogs_->answer_yes();
    find<QPushButton>(QStringLiteral("new_project"))->click();
    QTest::qWait(400);
    EXPECT_FALSE(QFile::exists(autosave()));
}

// A second program beside the first keeps its own autosave: it neither offers nor removes the
// first one's work.
TEST_F(AutosaveTest, ASecondWindowKeepsItsOwnAutosave) {
    type_surname(QStringLiteral("First"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(autosave()); }, WAIT_MS));
    auto second = std::make_unique<korvel::ui::TavrinApp>(
        korvel::CategoryCatalogue::load_file(korvel::testing::test_catalogue_path()),
        std::make_unique<ScriptedDialogs>());
    QTest::qWait(50);
    EXPECT_NE(second->autosave_path(), autosave());
    second.reset();
    EXPECT_TRUE(QFile::exists(autosave()));
}

// The real window in a process of its own, killed without warning after its last edit was
// autosaved; the next start offers the work back, with the project file it belonged to.
TEST_F(AutosaveTest, WorkOfAKilledProgramIsOfferedBackAtTheNextStart) {
    window_.reset(); // the killed program takes the first slot, as a lone program would
    const QString project = data_dir_.filePath(QStringLiteral("saved.dee.json"));
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), data_dir_.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(environment);
    child.start(QStringLiteral(AUTOSAVE_CHILD), {project});
    ASSERT_TRUE(child.waitForStarted(WAIT_MS));
    QByteArray output;
    while (!output.contains('\n') && child.state() == QProcess::Running) {
        child.waitForReadyRead(WAIT_MS * 3);
        output += child.readAllStandardOutput();
    }
    ASSERT_TRUE(output.startsWith("AUTOSAVED ")) << output.toStdString() << child.readAllStandardError().toStdString();
    const QString leftover = QString::fromUtf8(output.mid(10).trimmed());
    child.kill(); // SIGKILL: no destructor, no close event
    ASSERT_TRUE(child.waitForFinished(WAIT_MS));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    ASSERT_TRUE(QFile::exists(leftover));

    start_window([](ScriptedDialogs& dialogs) { dialogs.answer_yes(); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs_->shown.empty(); }, WAIT_MS));
    const auto& offer = dialogs_->shown.front();
    EXPECT_EQ(offer.kind, QStringLiteral("question"));
    EXPECT_EQ(offer.title, QStringLiteral("Επαναφορά εργασίας"));
    // The killed program ran on the real clock.
    const QRegularExpression expected(QStringLiteral(
        "^Βρέθηκε μη αποθηκευμένη εργασία από την προηγούμενη χρήση της εφαρμογής, που δεν τερματίστηκε κανονικά "
        "\\(υποψήφιος: Papadopoulos\\), με τελευταία αυτόματη αποθήκευση στις \\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d\\. "
        "Να επαναφερθεί;\n\nΜε «Όχι» η εργασία αυτή διαγράφεται οριστικά\\.$"));
    EXPECT_TRUE(expected.match(offer.text).hasMatch()) << offer.text.toStdString();
    EXPECT_EQ(offer.default_button, QStringLiteral("Ναι")); // restoring loses nothing

    EXPECT_EQ(field("last_name")->text(), QStringLiteral("Papadopoulos"));
    ASSERT_EQ(table()->row_count(), 10);
    EXPECT_EQ(date_of(0), QStringLiteral("20/05/2025")); // typed after the save
    EXPECT_EQ(window_->project_path(), project);
    EXPECT_EQ(window_->autosave_path(), leftover);
    EXPECT_TRUE(QFile::exists(leftover)); // still unsaved work
}

TEST_F(AutosaveTest, AnsweringNoDiscardsTheLeftWork) {
    type_surname(QStringLiteral("Gone"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(autosave()); }, WAIT_MS));
    const QString leftover = autosave();
    // A crash: the file stays, the slot's lock goes with the process.
    const QByteArray bytes = [&] {
        QFile file(leftover);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }();
    window_.reset();
    {
        QFile file(leftover);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    start_window([](ScriptedDialogs& dialogs) { dialogs.answer_no(); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs_->shown.empty(); }, WAIT_MS));
    EXPECT_TRUE(field("last_name")->text().isEmpty());
    EXPECT_FALSE(QFile::exists(leftover));
    EXPECT_EQ(window_->status_text(), QStringLiteral("Η μη αποθηκευμένη εργασία διαγράφηκε."));

    start_window();
    QTest::qWait(50);
    EXPECT_TRUE(dialogs_->shown.empty());
}

TEST_F(AutosaveTest, LeftWorkWithMoreProgramsThanADeeGivesIsRefusedBeforeAnythingChanges) {
    type_surname(QStringLiteral("Many"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return autosave_holds("Many"); }, WAIT_MS));
    const QString leftover = autosave();
    korvel::Json work = [&] {
        QFile file(leftover);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return korvel::Json::parse(file.readAll().toStdString());
    }();
    window_.reset();
    const korvel::Json program = work["theory_programs"][0];
    work["theory_programs"] = korvel::Json::array();
    for (int i = 0; i < 2000; ++i) {
        work["theory_programs"].push_back(program);
    }
    {
        QFile file(leftover);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(work.dump()));
    }

    start_window();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs_->shown.empty(); }, WAIT_MS));
    const auto& shown = dialogs_->shown.front();
    EXPECT_EQ(shown.kind, QStringLiteral("error"));
    EXPECT_EQ(shown.title, QStringLiteral("Επαναφορά εργασίας"));
    EXPECT_TRUE(shown.text.endsWith(QStringLiteral("Το αρχείο δεν είναι έγκυρο έργο: έχει 2000 θεωρητικά προγράμματα "
                                                   "(50 το πολύ).")))
        << shown.text.toStdString();
    EXPECT_TRUE(field("last_name")->text().isEmpty());
    EXPECT_EQ(window_->program_count(), 1);
}

} // namespace
