// Saving and opening project files from the main window.
#include "main_window_fixture.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QScrollBar>

namespace {

using korvel::Json;
using korvel::TheoryProgram;
using korvel::testing::MainWindowTest;

// Drives the main window's save, open and new-project buttons and checks what the user sees and
// what the window holds afterwards. A typical test types a candidate with fill_window, saves it to
// a file under data_dir_, clears the window, opens the file and compares the result with a
// snapshot taken before the save. Dialog answers are queued in dialogs_ before the click that
// raises the dialog, and the dialogs raised are read back from its shown list. Refused or failed
// operations are held to a stricter rule: one message, and a window, status line and project path
// left as they were.
class ProjectFileTest : public MainWindowTest {
protected:
    // Decodes the name as UTF-8, so Greek file names can be written as plain literals. It only
    // builds the path and creates nothing, so a name that was never written serves as a missing
    // file.
    QString path(const char* name) const { return data_dir_.filePath(QString::fromUtf8(name)); }

    // Returns nothing because ASSERT_TRUE can only be used in a void function. The local QFile
    // closes at the end of the scope, so the bytes are on disk before a caller goes on to open the
    // file.
    void write_file(const QString& file_path, const QByteArray& bytes) {
        QFile file(file_path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // A candidate with two programs and typed rows in both.
    void fill_window() {
        // Pairs of panel key and text to type. The values include Greek letters, a hyphen and a
        // slash, so the round trip covers more than plain ASCII.
        const char* values[][2] = {
            {"last_name", "Παπαδόπουλος-Νίκου"},   {"first_name", "Γιώργος"},
            {"father_name", "Νικόλαος"},           {"birth_date", "01/02/2000"},
            {"identity_document", "ΑΚ123456"},     {"afm", "123456789"},
            {"driving_licence_number", "999"},     {"driving_licence_categories", "AM"},
            {"issue_date", "01/03/2025"},          {"expiry_date", "01/03/2026"},
            {"created_at", "10/05/2025 14:30:12"}, {"theory_language", "ΕΛΛΗΝΙΚΑ"},
            {"document_code", "ΔΕΕ-77/2025"},
        };
        // The programs are set before any row is typed, since the rows belong to the chosen
        // program. Their categories, B and A1, reappear in the suggested file name.
        window_->set_theory_programs({TheoryProgram::make("111/2024", "B", "111/2024 Β", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β"),
                                      TheoryProgram::make("222/2024", "A1", "222/2024 Α1", "ΜΟΤΟ")});
        for (const auto& [key, value] : values) {
            field(key)->setText(QString::fromUtf8(value));
        }
        table()->date_entry(0)->setText(QStringLiteral("20/05/2025"));
        table()->start_entry(0)->setText(QStringLiteral("08:00"));
        table()->end_entry(0)->setText(QStringLiteral("08:45"));
        table()->instructor_selector(0)->setEditText(QStringLiteral("Κ. Οδηγός"));
        // From here the table shows the second program, so the rows typed below are its own and
        // not the first one's.
        choose_program(1);
        // Unchecked for the second program, so a test can tell that the box is restored from the
        // file.
        find<QCheckBox>(QStringLiteral("same_instructor"))->setChecked(false);
        // Row 5 is filled while this method types nothing in the rows before it, and its end time
        // is left out. A save that dropped gaps or half-filled rows would move or lose this one.
        table()->date_entry(5)->setText(QStringLiteral("02/06/2025"));
        table()->start_entry(5)->setText(QStringLiteral("10:00"));
        // Leaves the first program chosen, which is the index the tests expect after opening the
        // saved file.
        choose_program(0);
    }

    // Takes the keys from the panel itself, so a field added there is compared without a change
    // here. Fields that fill_window does not type are included too.
    std::map<std::string, QString> field_values() const {
        std::map<std::string, QString> values;
        for (const std::string& key : korvel::ui::CandidatePanel::field_keys()) {
            values[key] = window_->candidate_panel()->value(key);
        }
        return values;
    }
};

// Single-file dialogs start in the open project's folder, else the home folder; never in the
// process's working folder.
TEST_F(ProjectFileTest, FileDialogsStartInTheProjectFolderElseHome) {
    fill_window();
    // An empty path stands for a cancelled dialog. The dialog is still recorded in shown, which is
    // how its starting folder can be checked.
    dialogs_->answer_path({});
    find<QPushButton>(QStringLiteral("open_pdf"))->click(); // cancelled
    dialogs_->answer_path({});
    find<QPushButton>(QStringLiteral("save_project"))->click(); // cancelled
    ASSERT_EQ(dialogs_->shown.size(), 2u);
    EXPECT_EQ(dialogs_->shown[0].folder, QDir::homePath());
    EXPECT_EQ(dialogs_->shown[1].folder, QDir::homePath());

    // The folder has to exist before the save below, because a save into a folder that does not
    // exist ends in an error.
    ASSERT_TRUE(QDir(data_dir_.path()).mkpath(QStringLiteral("έργα")));
    const QString folder = path("έργα");
    // This save succeeds and so gives the window a project path. The next dialog is expected to
    // start in that path's folder.
    dialogs_->answer_path(folder + QStringLiteral("/project.dee.json"));
    find<QPushButton>(QStringLiteral("save_project"))->click();
    dialogs_->answer_path({});
    find<QPushButton>(QStringLiteral("open_project"))->click();
    EXPECT_EQ(dialogs_->shown.back().kind, QStringLiteral("open_file"));
    EXPECT_EQ(dialogs_->shown.back().folder, folder);

    // Answers the question that new_project asks before it discards the candidate.
    dialogs_->answer_yes();
    find<QPushButton>(QStringLiteral("new_project"))->click();
    dialogs_->answer_path({});
    find<QPushButton>(QStringLiteral("open_project"))->click();
    // A new project has no file yet, so the folder of the previous one must be forgotten and not
    // offered again.
    EXPECT_EQ(dialogs_->shown.back().folder, QDir::homePath());
    // An answer left in the queue would mean that an expected dialog never appeared.
    EXPECT_TRUE(dialogs_->all_answers_used());
}

// A project opened over a table scrolled to its end shows its first rows and the headers.
TEST_F(ProjectFileTest, OpeningAProjectShowsTheTopOfTheTable) {
    fill_window();
    const QString file = path("project.dee.json");
    dialogs_->answer_path(file);
    find<QPushButton>(QStringLiteral("save_project"))->click();
    // A fixed size keeps the height left for the table from depending on the default size of the
    // window.
    window_->resize(1100, 700);
    window_->toggle_theory_help(); // the guide takes the room the rows would otherwise have
    // Lets the event loop finish the layout. The range of the scroll bar is only meaningful once
    // the table has its final height.
    QTest::qWait(50);
    QScrollBar* bar = table()->scroll_area()->verticalScrollBar();
    // With a maximum of 0 the bar could only stand at 0, and the last check would pass without
    // proving anything.
    ASSERT_GT(bar->maximum(), 0) << "the table must be taller than its pane for this test";
    bar->setValue(bar->maximum());
    dialogs_->answer_path(file);
    find<QPushButton>(QStringLiteral("open_project"))->click();
    // Waits again so the position is read after any layout work the opening has queued, not just
    // before it.
    QTest::qWait(50);
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(ProjectFileTest, SaveThenOpenRestoresEveryFieldAndRow) {
    fill_window();
    // Both snapshots are taken before the save: the project as collected for the file, and the
    // texts as shown in the panel. Comparing both catches a value that is stored well but shown
    // wrongly.
    const korvel::Project before = window_->collect_project();
    const auto fields_before = field_values();
    const QString file = path("project.dee.json");

    dialogs_->answer_path(file);
    find<QPushButton>(QStringLiteral("save_project"))->click();
    ASSERT_EQ(dialogs_->shown.size(), 1u);
    EXPECT_EQ(dialogs_->shown[0].title, QStringLiteral("Αποθήκευση έργου"));
    // The suggested name is built from the last name and the categories of the programs in their
    // order: Παπαδόπουλος-Νίκου, then B, then A1.
    EXPECT_EQ(dialogs_->shown[0].text, QStringLiteral("Παπαδόπουλος-Νίκου_B_A1.dee.json"));
    EXPECT_EQ(window_->status_text(), QStringLiteral("Το έργο αποθηκεύτηκε: ") + file);

    dialogs_->answer_yes();
    find<QPushButton>(QStringLiteral("new_project"))->click();
    // Proves that the window was emptied. Otherwise the comparisons after opening could pass on
    // values that had never left it.
    ASSERT_TRUE(field("last_name")->text().isEmpty());

    dialogs_->answer_path(file);
    find<QPushButton>(QStringLiteral("open_project"))->click();
    EXPECT_EQ(window_->status_text(), QStringLiteral("Άνοιξε το έργο με 2 πρόγραμμα/προγράμματα: ") + file);
    EXPECT_EQ(field_values(), fields_before);
    EXPECT_EQ(window_->program_count(), 2);
    EXPECT_EQ(window_->current_program_index(), 0);
    EXPECT_EQ(date_of(0), QStringLiteral("20/05/2025"));
    EXPECT_EQ(start_of(0), QStringLiteral("08:00"));
    EXPECT_EQ(table()->instructor(0), QStringLiteral("Κ. Οδηγός"));
    // The table shows one program at a time, so the second has to be chosen before its rows and
    // its check box can be read.
    choose_program(1);
    EXPECT_FALSE(find<QCheckBox>(QStringLiteral("same_instructor"))->isChecked());
    EXPECT_EQ(start_of(5), QStringLiteral("10:00"));
    // The snapshot was taken with the first program chosen and this one is collected with the
    // second. They must still be equal, so the choice is no part of the collected project.
    EXPECT_EQ(window_->collect_project(), before);
    EXPECT_TRUE(find<QLabel>(QStringLiteral("two_category_indicator"))->isVisible());

    // The path is remembered: the next save asks nothing.
    find<QPushButton>(QStringLiteral("save_project"))->click();
    // The count is still the one from the first save, so the second click raised no further save
    // dialog.
    EXPECT_EQ(dialogs_->of_kind(QStringLiteral("save_file")).size(), 1u);
    EXPECT_TRUE(dialogs_->all_answers_used());
}

// A project given to the program (the system's file association) opens without a dialog, and one
// that cannot be read is refused as from the dialog.
TEST_F(ProjectFileTest, ProjectGivenByPathOpensWithoutADialog) {
    fill_window();
    const auto fields_before = field_values();
    const QString file = path("Παπαδόπουλος.dee.json");
    dialogs_->answer_path(file);
    find<QPushButton>(QStringLiteral("save_project"))->click();
    dialogs_->answer_yes();
    find<QPushButton>(QStringLiteral("new_project"))->click();
    ASSERT_TRUE(field("last_name")->text().isEmpty());
    // The save and the new project have already raised dialogs, so what follows is counted from
    // this number.
    const size_t shown = dialogs_->shown.size();

    // Called directly with no answer queued, and the count of dialogs must not move.
    window_->open_project_file(file);
    EXPECT_EQ(dialogs_->shown.size(), shown);
    EXPECT_EQ(window_->status_text(), QStringLiteral("Άνοιξε το έργο με 2 πρόγραμμα/προγράμματα: ") + file);
    EXPECT_EQ(field_values(), fields_before);
    EXPECT_EQ(window_->project_path(), file);

    // Nothing was written under this name. The failed opening must add exactly one error and leave
    // the project opened just before in place, with its path and its fields.
    window_->open_project_file(path("missing.dee.json"));
    ASSERT_EQ(dialogs_->shown.size(), shown + 1);
    EXPECT_EQ(dialogs_->shown.back().kind, QStringLiteral("error"));
    EXPECT_EQ(dialogs_->shown.back().title, QStringLiteral("Άνοιγμα έργου"));
    EXPECT_EQ(window_->project_path(), file);
    EXPECT_EQ(field_values(), fields_before);
    EXPECT_TRUE(dialogs_->all_answers_used());
}

// Only a last name is typed, with no category chosen and no answer queued. The single dialog is
// the warning, so the save stops before it asks for a path.
TEST_F(ProjectFileTest, SaveWithoutCategoryWarnsAndWritesNothing) {
    field("last_name")->setText(QStringLiteral("Κενός"));
    find<QPushButton>(QStringLiteral("save_project"))->click();
    ASSERT_EQ(dialogs_->shown.size(), 1u);
    EXPECT_EQ(dialogs_->shown[0].kind, QStringLiteral("warning"));
    EXPECT_EQ(dialogs_->shown[0].title, QStringLiteral("Αποθήκευση"));
    EXPECT_EQ(dialogs_->shown[0].text, QStringLiteral("Επιλέξτε πρώτα είδος εκπαίδευσης."));
}

TEST_F(ProjectFileTest, UnwritablePathShowsTheErrorAndKeepsAsking) {
    // A category is needed to get past the warning of the previous test and reach the file dialog.
    choose_category(QStringLiteral("ΜΟΤΟ"));
    // The folder is never created, so the file cannot be opened for writing.
    dialogs_->answer_path(path("no-such-folder/project.dee.json"));
    find<QPushButton>(QStringLiteral("save_project"))->click();
    ASSERT_EQ(dialogs_->of_kind(QStringLiteral("error")).size(), 1u);
    EXPECT_EQ(dialogs_->shown.back().title, QStringLiteral("Αποθήκευση"));
    // A path that failed must not be remembered, or the next save would try it again without
    // asking.
    EXPECT_TRUE(window_->project_path().isEmpty());
    dialogs_->answer_path(QString()); // asked again; cancelled silently
    find<QPushButton>(QStringLiteral("save_project"))->click();
    // Two save dialogs: the one whose path failed and the one cancelled just now. The errors stay
    // at one, because cancelling is not an error.
    EXPECT_EQ(dialogs_->of_kind(QStringLiteral("save_file")).size(), 2u);
    EXPECT_EQ(dialogs_->of_kind(QStringLiteral("error")).size(), 1u);
}

TEST_F(ProjectFileTest, RefusedFilesLeaveTheWindowUnchanged) {
    fill_window();
    // The window is filled but never saved, so its project path is empty here and must stay empty
    // through each refused file.
    const korvel::Project before = window_->collect_project();
    const QString status = window_->status_text();

    Json unknown = before.to_json();
    // Differs from a known name in case, accents and a doubled space. Only the second program is
    // changed, so a loader that applied programs one by one would already have replaced the first
    // before it failed.
    unknown["theory_programs"][1]["training_category"] = "ερασιτεχνικη  β"; // exact names only
    const QString unknown_file = path("unknown.dee.json");
    write_file(unknown_file, QByteArray::fromStdString(unknown.dump(2)));
    const QString broken_file = path("broken.dee.json");
    // The text ends where a value is due, so it is not valid JSON.
    write_file(broken_file, QByteArrayLiteral("{\"version\": 10, \"student\": "));
    // More programs, or more lessons in one program, than any DEE gives.
    Json many_programs = before.to_json();
    many_programs["theory_programs"] = Json::array();
    // 51 is one more than the 50 allowed, so this also fixes the limit itself. The copies are of a
    // valid program, which leaves the count as the reason for refusal.
    for (int i = 0; i < 51; ++i) {
        many_programs["theory_programs"].push_back(before.to_json()["theory_programs"][0]);
    }
    const QString many_programs_file = path("many_programs.dee.json");
    write_file(many_programs_file, QByteArray::fromStdString(many_programs.dump()));
    Json long_program = before.to_json();
    Json& lessons = long_program["theory_programs"][0]["lessons"];
    // Fills the list up to 1001, one above the limit of 1000. The conditional yields a copy of the
    // first lesson, so the array can grow without disturbing the element being copied. An empty
    // list is started with an empty object.
    while (lessons.size() < 1001) {
        lessons.push_back(lessons.empty() ? Json::object() : lessons[0]);
    }
    const QString long_program_file = path("long_program.dee.json");
    write_file(long_program_file, QByteArray::fromStdString(long_program.dump()));

    struct Case {
        QString file;
        // Only the start of the message is compared, because a parser or system error may follow
        // it with wording of its own.
        QString message_start;
    };
    const Case cases[] = {
        {unknown_file, QStringLiteral("Το έργο περιέχει άγνωστο είδος εκπαίδευσης: ερασιτεχνικη  β")},
        {broken_file, QStringLiteral("Δεν ήταν δυνατό να ανοίξει το έργο: ")},
        {path("missing.dee.json"), QStringLiteral("Δεν ήταν δυνατό να ανοίξει το έργο: ")},
        {many_programs_file, QStringLiteral("Δεν ήταν δυνατό να ανοίξει το έργο: Το αρχείο δεν είναι έγκυρο έργο: έχει "
                                            "51 θεωρητικά προγράμματα (50 το πολύ).")},
        {long_program_file, QStringLiteral("Δεν ήταν δυνατό να ανοίξει το έργο: Το αρχείο δεν είναι έγκυρο έργο: το "
                                           "θεωρητικό πρόγραμμα 1 έχει 1001 μαθήματα (1000 το πολύ).")},
    };
    // The cases share one window, and shown keeps growing, so each one looks at the last dialog. A
    // file that changed anything would also upset the cases after it.
    for (const Case& c : cases) {
        dialogs_->answer_path(c.file);
        find<QPushButton>(QStringLiteral("open_project"))->click();
        ASSERT_FALSE(dialogs_->shown.empty());
        EXPECT_EQ(dialogs_->shown.back().kind, QStringLiteral("error"));
        EXPECT_EQ(dialogs_->shown.back().title, QStringLiteral("Άνοιγμα έργου"));
        EXPECT_TRUE(dialogs_->shown.back().text.startsWith(c.message_start))
            << dialogs_->shown.back().text.toStdString();
        EXPECT_EQ(window_->collect_project(), before);
        EXPECT_EQ(window_->status_text(), status);
        EXPECT_TRUE(window_->project_path().isEmpty());
    }
}

TEST_F(ProjectFileTest, OlderFileAndMissingSourceCopy) {
    // A file of an older version: no theory_programs, the program is built from the top level.
    Json older = {{"version", 9},
                  {"training_category", "ΜΟΤΟ"},
                  {"default_instructor", "Κ. Οδηγός"},
                  {"student",
                   {{"last_name", "Αλφα"},
                    {"protocol_number", "333/2023"},
                    {"requested_category", "A2"},
                    {"source_pdf", path("gone.pdf").toStdString()}}},
                  {"lessons", {{{"date", "03/03/2025"}, {"start", "09:00"}}}}};
    const QString file = path("older.dee.json");
    write_file(file, QByteArray::fromStdString(older.dump()));
    dialogs_->answer_path(file);
    find<QPushButton>(QStringLiteral("open_project"))->click();
    // The single program comes from the top-level category and lessons together with the protocol
    // number and category of the student.
    EXPECT_EQ(window_->program_count(), 1);
    EXPECT_EQ(field("protocol_number")->text(), QStringLiteral("333/2023"));
    EXPECT_EQ(find<QComboBox>(QStringLiteral("category_selector"))->currentText(), QStringLiteral("ΜΟΤΟ"));
    EXPECT_EQ(date_of(0), QStringLiteral("03/03/2025"));
    EXPECT_EQ(table()->instructor(0), QStringLiteral("Κ. Οδηγός")); // saved without the key: the default
    // Row 1 has no lesson in the file, yet it shows the default instructor as well.
    EXPECT_EQ(table()->instructor(1), QStringLiteral("Κ. Οδηγός"));
    // The source PDF named in the file was never created, so there is nothing to view and the
    // button must be off.
    EXPECT_FALSE(find<QPushButton>(QStringLiteral("view_source_pdf"))->isEnabled());
}

} // namespace
