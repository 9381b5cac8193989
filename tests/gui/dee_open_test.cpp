// Opening a certified DEE PDF from the main window.
#include "fixtures/dee_fixture.h"
#include "main_window_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

using korvel::testing::MainWindowTest;

// Cards are written into the test's own data folder, and a test hands the returned path to the
// scripted dialogs before it clicks the button. The order matters: the click asks for a path at
// once, so the answer has to be waiting.
class DeeOpenTest : public MainWindowTest {
protected:
    QString write_card(const char* name, const korvel::fixtures::DeeFixture& card) {
        const QString file = data_dir_.filePath(QString::fromUtf8(name));
        korvel::fixtures::write_dee_pdf(file.toStdString(), card);
        return file;
    }
};

TEST_F(DeeOpenTest, TwoProtocolCardGivesTwoProgramsAndTheRedIndicator) {
    const QString card = write_card("dee_b_a1.pdf", korvel::fixtures::dee_b_a1());
    dialogs_->answer_path(card);
    find<QPushButton>(QStringLiteral("open_pdf"))->click();

    // The only dialog is the file chooser, so a card that reads well brings no message box. An
    // assertion, because the next line indexes the list.
    ASSERT_EQ(dialogs_->shown.size(), 1u);
    EXPECT_EQ(dialogs_->shown[0].title, QStringLiteral("Επιλογή πιστοποιημένου PDF ΔΕΕ"));
    EXPECT_EQ(window_->status_text(),
              QStringLiteral("Διαβάστηκε: ΝΙΚΟΛΑΟΥ ΜΑΡΙΑ - 2 προγράμματα/πρωτόκολλα: 111/2024 - B | 222/2024 - A1. Η "
                             "εγκυρότητα δεν ελέγχεται online από την εφαρμογή."));
    EXPECT_EQ(window_->program_count(), 2);
    auto* selector = find<QComboBox>(QStringLiteral("program_selector"));
    // Positions count from 0 and the labels from 1, so item 0 reads as program 1.
    EXPECT_EQ(selector->itemText(0), QStringLiteral("Πρόγραμμα 1: 111/2024 - B"));
    EXPECT_EQ(selector->itemText(1), QStringLiteral("Πρόγραμμα 2: 222/2024 - A1"));
    EXPECT_TRUE(find<QLabel>(QStringLiteral("two_category_indicator"))->isVisible());

    EXPECT_EQ(field("last_name")->text(), QStringLiteral("ΝΙΚΟΛΑΟΥ"));
    EXPECT_EQ(field("father_name")->text(), QStringLiteral("ΚΩΝΣΤΑΝΤΙΝΟΣ"));
    // Until another program is chosen, these fields show the first of the two: 111/2024 with
    // category B.
    EXPECT_EQ(field("protocol_number")->text(), QStringLiteral("111/2024"));
    EXPECT_EQ(field("requested_category")->text(), QStringLiteral("B"));
    EXPECT_EQ(find<QComboBox>(QStringLiteral("category_selector"))->currentText(), QStringLiteral("ΕΡΑΣΙΤΕΧΝΙΚΗ Β"));
    EXPECT_EQ(table()->row_count(), 10);

    // The card is kept in the data folder, and "Προβολή ΔΕΕ" can open the copy.
    const QString kept = window_->candidate_panel()->value("source_pdf");
    EXPECT_TRUE(kept.startsWith(data_dir_.path() + QStringLiteral("/Tavrin/documents/"))) << kept.toStdString();
    EXPECT_TRUE(QFileInfo(kept).isFile());
    EXPECT_TRUE(find<QPushButton>(QStringLiteral("view_source_pdf"))->isEnabled());

    // Position 1 is the second program, 222/2024 - A1, and the category selector follows it.
    choose_program(1);
    EXPECT_EQ(find<QComboBox>(QStringLiteral("category_selector"))->currentText(), QStringLiteral("ΜΟΤΟ"));
    const korvel::Project project = window_->collect_project();
    // The collected student joins both programs even though only the second is selected: protocols
    // with a bar, categories with a slash.
    EXPECT_EQ(project.student.protocol_number, "111/2024 | 222/2024");
    EXPECT_EQ(project.student.requested_category, "B / A1");
    EXPECT_EQ(project.protocol_entries.size(), 2u);
}

TEST_F(DeeOpenTest, UnreadableCardChangesNothing) {
    field("last_name")->setText(QStringLiteral("Προηγούμενος"));
    choose_category(QStringLiteral("ΜΟΤΟ"));
    // Taken after the name and category were entered, so the later comparison also proves that the
    // user's own edits survive.
    const korvel::Project before = window_->collect_project();
    const QString text_file = data_dir_.filePath(QStringLiteral("notes.pdf"));
    QFile file(text_file);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Plain text under a .pdf name: the heading words are there but no PDF structure, so the
    // failure comes from the content and not from the name.
    file.write("ΔΕΛΤΙΟ ΕΚΠΑΙΔΕΥΣΗΣ ΥΠΟΨΗΦΙΟΥ ΟΔΗΓΟΥ\n");
    file.close();

    dialogs_->answer_path(text_file);
    find<QPushButton>(QStringLiteral("open_pdf"))->click();
    // Filtered by kind, because the file chooser is recorded in the same list as the message
    // boxes.
    ASSERT_EQ(dialogs_->of_kind(QStringLiteral("error")).size(), 1u);
    EXPECT_EQ(dialogs_->shown.back().title, QStringLiteral("Αδυναμία ανάγνωσης"));
    EXPECT_FALSE(dialogs_->shown.back().text.isEmpty());
    EXPECT_EQ(window_->status_text(), QStringLiteral("Αποτυχία ανάγνωσης PDF."));
    EXPECT_EQ(window_->collect_project(), before);

    dialogs_->answer_path(QString()); // a cancelled dialog: silence
    find<QPushButton>(QStringLiteral("open_pdf"))->click();
    // Chooser, error and the second chooser make 3. Cancelling adds no box and leaves the status
    // of the earlier failure standing.
    EXPECT_EQ(dialogs_->shown.size(), 3u);
    EXPECT_EQ(window_->status_text(), QStringLiteral("Αποτυχία ανάγνωσης PDF."));
}

TEST_F(DeeOpenTest, CopyThatCannotBeKeptWarnsAndPointsAtTheOpenedFile) {
    const QString card = write_card("dee_b.pdf", korvel::fixtures::dee_b());
    // A regular file takes the place of the data folder. No directory can be made beneath a file,
    // whatever the permissions of the user running the test.
    const QString blocked = data_dir_.filePath(QStringLiteral("blocked"));
    QFile file(blocked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    qputenv("XDG_DATA_HOME", blocked.toUtf8()); // the data folder cannot be made

    dialogs_->answer_path(card);
    find<QPushButton>(QStringLiteral("open_pdf"))->click();
    const auto warnings = dialogs_->of_kind(QStringLiteral("warning"));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].title, QStringLiteral("Αποθήκευση αρχικού ΔΕΕ"));
    EXPECT_TRUE(warnings[0].text.startsWith(QStringLiteral(
        "Το PDF διαβάστηκε, αλλά δεν ήταν δυνατό να αποθηκευτεί αντίγραφο στον φάκελο της εφαρμογής:\n")));
    // Without a copy the entry falls back to the absolute path of the file that was opened, and
    // the card's contents are still loaded, as the next checks show.
    EXPECT_EQ(window_->candidate_panel()->value("source_pdf"), QFileInfo(card).absoluteFilePath());
    EXPECT_EQ(field("last_name")->text(), QStringLiteral("ΠΑΠΑΔΟΠΟΥΛΟΣ"));
    EXPECT_EQ(window_->program_count(), 1);
}

} // namespace
