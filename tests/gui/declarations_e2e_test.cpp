// The road of one candidate through the real windows: a DEE with two protocols, both theory
// programs filled with the picker and the time fields, the theory declarations into a folder,
// practice lessons and their declarations, and the declaration buttons following every step.
#include "fixtures/dee_fixture.h"
#include "main_window_fixture.h"
#include "storage/stored_files.h"
#include "ui/connected_handoff_dialog.h"
#include "ui/generated_documents.h"
#include "ui/generated_documents_dialog.h"
#include "ui/practice_lessons_window.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace korvel;
using korvel::testing::MainWindowTest;

namespace {

// Runs the declarations workflow through the main window: a generated DEE is opened, lessons are
// filled in, declarations are exported, and the two declaration buttons are read as a summary of
// the result. The fixture replaces the dialogs with a script, so an answer must be queued before
// the click that asks for it, and the dialogs shown can be examined afterwards. Button states are
// refreshed at idle time, so after an edit the tests call settle before reading them. Their text
// tells whether the recorded declarations still match the project: a tick when they do, a warning
// sign when one is out of date.
class DeclarationsTest : public MainWindowTest {
protected:
    QString path(const QString& name) const { return QDir(data_dir_.path()).filePath(name); }

    QPushButton* theory_button() const { return window_->candidate_panel()->theory_document_button(); }
    QPushButton* practice_button() const { return window_->candidate_panel()->practice_document_button(); }

    // Lets the idle-time refresh run.
    static void settle() {
        // Several rounds are made because handling one event may post another. The deferred
        // deletions afterwards destroy closed windows, so later child lookups do not find them.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void close_documents_dialog() {
        // The first settle lets a dialog that is opened late appear before the search; the second
        // one removes the closed dialogs and runs the refresh that follows.
        settle();
        for (auto* dialog : window_->findChildren<ui::GeneratedDocumentsDialog*>()) {
            dialog->close();
        }
        settle();
    }

    // Writes the PDF, queues its path as the file dialog's answer and then opens it. The fatal
    // check at the end only leaves this helper, so the calling test continues even when the count
    // is wrong.
    void open_dee() {
        const QString dee = path(QStringLiteral("dee_b_a1.pdf"));
        fixtures::write_dee_pdf(dee.toStdString(), fixtures::dee_b_a1());
        dialogs_->answer_path(dee);
        find<QPushButton>(QStringLiteral("open_pdf"))->click();
        ASSERT_EQ(window_->program_count(), 2);
    }

    // Fills the first row of whichever program the practice window is showing, so the program must
    // be selected before the call. The start time is typed as digits and confirmed with Return,
    // like a user's entry, while the other fields are set directly. The end time is not filled in
    // here.
    void fill_practice_row(ui::PracticeLessonsWindow* practice, const QString& date, const QString& start) {
        const ui::PracticeRow& row = practice->row(0);
        row.date->setText(date);
        row.vehicle->setEditText(QStringLiteral("ΙΡΧ-1234"));
        row.instructor->setEditText(QStringLiteral("34 / Παππάς Νίκος / ΕΦΚΑ"));
        row.start->setFocus();
        QTest::keyClicks(row.start, start);
        QTest::keyClick(row.start, Qt::Key_Return);
    }
};

} // namespace

TEST_F(DeclarationsTest, TheoryAndPracticeDeclarationsFollowTheProject) {
    open_dee();
    EXPECT_EQ(theory_button()->text(), QStringLiteral("Δηλώσεις Θεωρητικών"));
    // No lesson has been entered yet, so neither kind of declaration can be opened.
    EXPECT_FALSE(theory_button()->isEnabled());
    EXPECT_FALSE(practice_button()->isEnabled());

    // Program 1 (B): three days; program 2 (A1): two days, after the first program.
    choose_instructor(QStringLiteral("12 / Ιωάννου Ιωάννης / ΙΚΑ"));
    // Ten rows split into days of 4, 4 and 2, which is why the fills below begin at rows 0, 4 and
    // 8.
    ASSERT_EQ(table()->row_count(), 10);
    fill_day(0, 19, 4);
    fill_day(4, 20, 4);
    fill_day(8, 21, 2);
    EXPECT_EQ(end_of(3), QStringLiteral("11:15"));
    choose_program(1);
    choose_instructor(QStringLiteral("12 / Ιωάννου Ιωάννης / ΙΚΑ"));
    // The second program has six rows, split 4 and 2, and its days 22 and 23 follow the first
    // program's 19 to 21.
    ASSERT_EQ(table()->row_count(), 6);
    fill_day(0, 22, 4);
    fill_day(4, 23, 2);

    // The theory declarations, one per protocol, into a folder.
    const QString folder = path(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // Two protocols mean two files, so the dialog is answered with a folder and the file names
    // come from the program.
    dialogs_->answer_path(folder);
    find<QPushButton>(QStringLiteral("theory_declarations"))->click();
    ASSERT_TRUE(dialogs_->of_kind(QStringLiteral("error")).empty()) << dialogs_->shown.back().text.toStdString();
    EXPECT_EQ(dialogs_->of_kind(QStringLiteral("information")).back().title, QStringLiteral("Δύο ξεχωριστές δηλώσεις"));
    EXPECT_EQ(window_->status_text(), QStringLiteral("Δημιουργήθηκαν 2 ξεχωριστές δηλώσεις θεωρητικών."));
    EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("ΝΙΚΟΛΑΟΥ_111_2024_B_ΘΕΩΡΗΤΙΚΑ.pdf"))));
    EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("ΝΙΚΟΛΑΟΥ_222_2024_A1_ΘΕΩΡΗΤΙΚΑ.pdf"))));
    // The documents dialog that follows the export is closed before the buttons are read, and
    // closing it also lets the pending refresh run.
    close_documents_dialog();
    EXPECT_EQ(theory_button()->text(), QStringLiteral("Δηλώσεις Θεωρητικών 2/2 ✓"));
    EXPECT_EQ(theory_button()->property("kstyle").toString(), QStringLiteral("Ready"));
    EXPECT_EQ(practice_button()->text(), QStringLiteral("Δηλώσεις Πρακτικών"));

    // Practice lessons after the theory of each protocol, and their declarations.
    find<QPushButton>(QStringLiteral("practice_lessons"))->click();
    ui::PracticeLessonsWindow* practice = window_->practice_window();
    ASSERT_NE(practice, nullptr);
    // The practice dates, 26 and 27 May, come after the last theory day of either program, so the
    // checks find no violation.
    fill_practice_row(practice, QStringLiteral("26/05/2025"), QStringLiteral("0900"));
    practice->program_selector()->setCurrentIndex(1);
    // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the
    // signal is sent by hand to make the window switch programs.
    Q_EMIT practice->program_selector()->activated(1);
    fill_practice_row(practice, QStringLiteral("27/05/2025"), QStringLiteral("0900"));
    EXPECT_EQ(practice->check_text(), QStringLiteral("Δεν υπάρχουν παραβιάσεις στους ελέγχους πρακτικών."));
    dialogs_->answer_path(folder);
    practice->findChild<QPushButton*>(QStringLiteral("export_pdf"))->click();
    ASSERT_TRUE(dialogs_->of_kind(QStringLiteral("error")).empty()) << dialogs_->shown.back().text.toStdString();
    EXPECT_EQ(window_->status_text(), QStringLiteral("Δημιουργήθηκαν 2 ξεχωριστές δηλώσεις πρακτικών."));
    close_documents_dialog();
    EXPECT_EQ(practice_button()->text(), QStringLiteral("Δηλώσεις Πρακτικών 2/2 ✓"));

    // One practice lesson changed: only its declaration is out of date.
    ui::SmartTimeEntry* start = practice->row(0).start;
    start->setFocus();
    start->selectAll();
    QTest::keyClicks(start, QStringLiteral("1000"));
    QTest::keyClick(start, Qt::Key_Return);
    settle();
    EXPECT_EQ(practice_button()->text(), QStringLiteral("Δηλώσεις Πρακτικών 1/2 ⚠"));
    EXPECT_EQ(practice_button()->property("kstyle").toString(), QStringLiteral("Warning"));
    EXPECT_EQ(theory_button()->text(), QStringLiteral("Δηλώσεις Θεωρητικών 2/2 ✓"));

    // The list shows which one; the stale one cannot be continued with.
    practice_button()->click();
    settle();
    auto* list = window_->findChild<ui::GeneratedDocumentsDialog*>();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->continue_buttons().size(), 2u);
    // The entries follow the order of the programs: B at index 0 is still current, A1 at index 1
    // is the one just changed.
    EXPECT_TRUE(list->continue_buttons()[0]->isEnabled());
    EXPECT_FALSE(list->continue_buttons()[1]->isEnabled());
    list->close();
    settle();

    // Closing the practice window hands its lessons back: the state stays.
    practice->findChild<QPushButton*>(QStringLiteral("close"))->click();
    // The practice window may be destroyed here, so the local pointers practice and start must not
    // be used after this line.
    settle();
    EXPECT_EQ(window_->practice_window(), nullptr);
    EXPECT_EQ(practice_button()->text(), QStringLiteral("Δηλώσεις Πρακτικών 1/2 ⚠"));
    // The changed lesson has to be in the project data itself, now that the window that held it is
    // gone.
    EXPECT_EQ(window_->collect_project().practice_programs[1].lessons[0].start, "10:00");
}

// A practice declaration certifies hours held. With lessons for B only, "Δημιουργία δηλώσεων
// πρακτικών" writes B's declaration alone and says why A1 has none; the button counts B's alone;
// with no lesson held anywhere nothing is written.
TEST_F(DeclarationsTest, PracticeDeclarationsOnlyForProtocolsWithALessonHeld) {
    open_dee();
    find<QPushButton>(QStringLiteral("practice_lessons"))->click();
    ui::PracticeLessonsWindow* practice = window_->practice_window();
    ASSERT_NE(practice, nullptr);
    fill_practice_row(practice, QStringLiteral("26/05/2025"), QStringLiteral("0900"));
    // Only showing a program puts values into its new row. The category and instructor are cleared
    // below so that the row counts as empty and not as an unfinished lesson.
    practice->program_selector()->setCurrentIndex(1); // A1: shown, its new row emptied again
    Q_EMIT practice->program_selector()->activated(1);
    practice->row(0).category->setEditText(QString());
    practice->row(0).instructor->setEditText(QString());
    EXPECT_EQ(practice->check_text(), QStringLiteral("Δεν υπάρχουν παραβιάσεις στους ελέγχους πρακτικών."));

    const QString folder = path(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString b_pdf = QDir(folder).filePath(QStringLiteral("ΝΙΚΟΛΑΟΥ_111_2024_B_ΠΡΑΚΤΙΚΑ.pdf"));
    // With a single declaration to write, the program asks for a file, so the queued answer is a
    // full file path and not the folder.
    dialogs_->answer_path(b_pdf);
    practice->findChild<QPushButton*>(QStringLiteral("export_pdf"))->click();
    settle();
    ASSERT_TRUE(dialogs_->of_kind(QStringLiteral("error")).empty()) << dialogs_->shown.back().text.toStdString();
    const QString left_out =
        QStringLiteral("Δεν δημιουργείται δήλωση πρακτικών για το «A1 — Πρωτόκολλο 222/2024»: δεν "
                       "έχει κανένα ολοκληρωμένο πρακτικό μάθημα (ημερομηνία, όχημα, κατηγορία, "
                       "εκπαιδευτής και ώρες), και η δήλωση βεβαιώνει ώρες που πραγματοποιήθηκαν.");
    const auto infos = dialogs_->of_kind(QStringLiteral("information"));
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0].title, QStringLiteral("Δηλώσεις πρακτικών"));
    EXPECT_EQ(infos[0].text, left_out);
    const auto saves = dialogs_->of_kind(QStringLiteral("save_file"));
    ASSERT_EQ(saves.size(), 1u); // one declaration: a file, not a folder
    EXPECT_EQ(saves[0].text, QFileInfo(b_pdf).fileName());
    EXPECT_TRUE(QFileInfo::exists(b_pdf));
    // Listing the folder shows that B's file is the only one written, which a check for B's file
    // alone would not.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QFileInfo(b_pdf).fileName()});
    EXPECT_EQ(window_->status_text(),
              QString(QStringLiteral("Δημιουργήθηκαν 1 ξεχωριστές δηλώσεις πρακτικών. ") + left_out));
    // A handoff dialog is offered after the export; it is closed so that it does not stay open
    // over the steps that follow.
    for (auto* offer : practice->findChildren<ui::ConnectedHandoffDialog*>()) {
        offer->close();
    }
    settle();
    EXPECT_EQ(window_->documents().registry().records(PRACTICE_DOCUMENT).size(), 1u);
    // With one declaration to count, the label is in the singular and carries no "1/1".
    EXPECT_EQ(practice_button()->text(), QStringLiteral("Δήλωση Πρακτικών ✓"));
    EXPECT_EQ(practice_button()->property("kstyle").toString(), QStringLiteral("Ready"));

    // The B lesson emptied too: nothing to declare, nothing written, no declaration offered.
    practice->program_selector()->setCurrentIndex(0);
    // Back to B, again with the signal sent by hand, because row 0 always belongs to the program
    // on display.
    Q_EMIT practice->program_selector()->activated(0);
    const ui::PracticeRow& row = practice->row(0);
    for (QComboBox* list : {row.vehicle, row.category, row.instructor}) {
        list->setEditText(QString());
    }
    // The casts give the three entries one common type, which a braced list in a range-based for
    // needs to be deduced.
    for (QLineEdit* entry :
         {static_cast<QLineEdit*>(row.date), static_cast<QLineEdit*>(row.start), static_cast<QLineEdit*>(row.end)}) {
        entry->clear();
    }
    settle();
    EXPECT_EQ(practice_button()->text(), QStringLiteral("Δηλώσεις Πρακτικών"));
    // The record made earlier still exists, but with no lesson held in either program there is
    // nothing to offer, so the button goes back to its plain, disabled form.
    EXPECT_FALSE(practice_button()->isEnabled());
    practice->findChild<QPushButton*>(QStringLiteral("export_pdf"))->click();
    const auto errors = dialogs_->of_kind(QStringLiteral("error"));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].title, QStringLiteral("Δημιουργία δηλώσεων"));
    EXPECT_EQ(errors[0].text, QStringLiteral("Δεν δημιουργήθηκε δήλωση πρακτικών: κανένα πρωτόκολλο δεν έχει "
                                             "ολοκληρωμένο πρακτικό μάθημα (ημερομηνία, όχημα, κατηγορία, εκπαιδευτής "
                                             "και ώρες). Η δήλωση βεβαιώνει ώρες που πραγματοποιήθηκαν· συμπληρώστε "
                                             "πρώτα τα πρακτικά μαθήματα."));
    // Still the one save dialog from the first export: the second attempt ended with the error
    // before asking for a file.
    EXPECT_EQ(dialogs_->of_kind(QStringLiteral("save_file")).size(), 1u);
    EXPECT_TRUE(dialogs_->all_answers_used());
}

TEST_F(DeclarationsTest, EditsAreRefreshedOncePerIdlePeriodWithoutReadingFiles) {
    open_dee();
    // Leaves a single theory program, so there is one descriptor and the button uses its singular
    // label.
    window_->set_theory_programs({TheoryProgram::make("111/2024", "B", "", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β")});
    ui::GeneratedDocuments& documents = window_->documents();
    // A recorded declaration whose stored copy is then changed by hand.
    const QString pdf = path(QStringLiteral("made.pdf"));
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("%PDF-1.4\n% theory\n");
    file.close();
    const DocumentDescriptor d = documents.descriptors(THEORY_DOCUMENT).front();
    // record returns the path of the stored copy, which is separate from the source file. The
    // bytes appended below go into that copy, and made.pdf stays as written.
    const QString stored =
        documents.record(pdf, THEORY_DOCUMENT, d.project, d.key, d.protocol_number, d.category, window_.get());
    EXPECT_EQ(theory_button()->text(), QStringLiteral("Δήλωση Θεωρητικών ✓"));
    {
        QFile copy(stored);
        ASSERT_TRUE(copy.open(QIODevice::Append));
        copy.write("% edited\n");
    }

    // Refreshes still pending from the steps above are finished first, so that the count starts
    // from a quiet state.
    settle();
    const int before = documents.refresh_count();
    // No events are processed between the four edits, so they must be gathered into one pending
    // refresh and raise the count by exactly one.
    for (const char* text : {"Α", "ΑΒ", "ΑΒΓ", "ΑΒΓΔ"}) {
        field("father_name")->setText(QString::fromUtf8(text));
    }
    EXPECT_TRUE(documents.update_pending());
    settle();
    EXPECT_EQ(documents.refresh_count(), before + 1);
    // The father's name is in the fingerprint; putting it back makes the copy current again,
    // and the buttons never looked at the changed bytes.
    EXPECT_EQ(theory_button()->text(), QStringLiteral("Δήλωση Θεωρητικών ⚠"));
    // This is the name the DEE supplied, so the project data is again what it was when the
    // declaration was recorded.
    field("father_name")->setText(QStringLiteral("ΚΩΝΣΤΑΝΤΙΝΟΣ"));
    settle();
    EXPECT_EQ(theory_button()->text(), QStringLiteral("Δήλωση Θεωρητικών ✓"));

    // Opening finds the change, refuses, and the mark outlives a save and reopen.
    theory_button()->click();
    // Opening does read the file, so the appended line is noticed here even though the refreshes
    // above showed a tick.
    ASSERT_EQ(dialogs_->of_kind(QStringLiteral("warning")).size(), 1u);
    EXPECT_EQ(dialogs_->of_kind(QStringLiteral("warning"))[0].title, QStringLiteral("Το PDF έχει αλλάξει"));
    EXPECT_EQ(theory_button()->text(), QStringLiteral("Δήλωση Θεωρητικών ⚠"));
    const QString project = path(QStringLiteral("έργο.dee.json"));
    dialogs_->answer_path(project);
    find<QPushButton>(QStringLiteral("save_project"))->click();
    // The answers are queued in the order the dialogs ask: the path for saving, a yes for starting
    // a new project, then the path for opening.
    dialogs_->answer_yes();
    find<QPushButton>(QStringLiteral("new_project"))->click();
    // The new project has nothing recorded, so the warning sign seen after reopening must have
    // come from the saved file and not from state left in the window.
    EXPECT_FALSE(theory_button()->isEnabled());
    dialogs_->answer_path(project);
    find<QPushButton>(QStringLiteral("open_project"))->click();
    EXPECT_EQ(theory_button()->text(), QStringLiteral("Δήλωση Θεωρητικών ⚠"));

    // A deleted copy is missing.
    ASSERT_TRUE(QFile::remove(stored));
    // The refusal for a missing file has its own title, different from the one for changed
    // content, so the latest warning is the one compared.
    theory_button()->click();
    EXPECT_EQ(dialogs_->of_kind(QStringLiteral("warning")).back().title, QStringLiteral("Το PDF δεν βρέθηκε"));
    EXPECT_TRUE(dialogs_->all_answers_used());
}

TEST_F(DeclarationsTest, AFailedProjectSaveAfterRecordingOnlyWarns) {
    open_dee();
    ui::GeneratedDocuments& documents = window_->documents();
    const QString pdf = path(QStringLiteral("made.pdf"));
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("%PDF-1.4\n% theory\n");
    file.close();

    // The project file's folder disappears after the first save: recording still succeeds.
    const QString folder = path(QStringLiteral("projects"));
    ASSERT_TRUE(QDir().mkpath(folder));
    window_->set_theory_programs({TheoryProgram::make("111/2024", "B", "", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β"),
                                  TheoryProgram::make("222/2024", "A1", "", "ΜΟΤΟ")});
    // The first save gives the project a path. Removing its folder afterwards makes the save that
    // follows a recording fail, without needing another dialog answer.
    dialogs_->answer_path(QDir(folder).filePath(QStringLiteral("έργο.dee.json")));
    find<QPushButton>(QStringLiteral("save_project"))->click();
    ASSERT_TRUE(QDir(folder).removeRecursively());
    const DocumentDescriptor first = documents.descriptors(THEORY_DOCUMENT).front();
    const QString stored = documents.record(pdf, THEORY_DOCUMENT, first.project, first.key, first.protocol_number,
                                            first.category, window_.get());
    // The stored copy does not live in the project's folder, so it exists even though that folder
    // is gone.
    EXPECT_TRUE(QFileInfo::exists(stored));
    const auto warnings = dialogs_->of_kind(QStringLiteral("warning"));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].title, QStringLiteral("Αποθήκευση έργου"));
    // Only the fixed opening is compared; the text after the line break is left open.
    EXPECT_TRUE(warnings[0].text.startsWith(
        QStringLiteral("Το μόνιμο αντίγραφο δημιουργήθηκε, αλλά η νέα σύνδεση δεν αποθηκεύτηκε στο έργο:\n")));
    // The failed save does not undo the recording: the first of the two protocols counts as done
    // and the second has no declaration yet, which gives 1/2.
    EXPECT_EQ(theory_button()->text(), QStringLiteral("Δηλώσεις Θεωρητικών 1/2 ⚠"));
}
