// The practice lessons window with real widgets, on a main window stand-in that keeps the
// project, the settings and the registry as the main window does.
#include "core/practice_programs.h"
#include "exporter/document_registry.h"
#include "keyboard_typing.h"
#include "scripted_dialogs.h"
#include "ui/clock.h"
#include "ui/commit_line_edit.h"
#include "ui/date_picker_dialog.h"
#include "ui/declaration_writers.h"
#include "ui/practice_lessons_window.h"
#include "ui/practice_window_host.h"
#include "ui/smart_time_entry.h"
#include "ui/vehicle_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace korvel;
using korvel::testing::ScriptedDialogs;
using korvel::ui::PracticeLessonsWindow;

namespace {

// The strings are taken by value and moved into the lesson, so string literals can be passed
// directly. Fields other than the date and the two times keep their defaults.
TheoryLesson theory_row(std::string date, std::string start, std::string end) {
    TheoryLesson lesson;
    lesson.date = std::move(date);
    lesson.start = std::move(start);
    lesson.end = std::move(end);
    return lesson;
}

// Implements every host call the window makes without a real main window: getters answer from the
// members below, and calls with an outside effect only raise a counter or append to a vector, so a
// test can open the window, act on it and then read what was asked of the host.
class FakeMainWindow : public ui::PracticeWindowHost {
public:
    // Tests depend on these values. The two theory programs give the window its two protocols, the
    // first instructor is also the answer of default_instructor(), and the plate-to-category pairs
    // are the fleet from which a row takes its category. The two theory lessons follow each other
    // on the same day and do not overlap.
    FakeMainWindow() {
        project.student.last_name = "Παπαδόπουλος";
        project.student.first_name = "Γιώργος";
        project.student.father_name = "Ιωάννης";
        project.student.issue_date = "01/01/2025";
        project.theory_programs = {
            TheoryProgram::make("12.345/2024", "B", "", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β", "", true,
                                {theory_row("10/01/2025", "08:00", "08:45")}),
            TheoryProgram::make("222/2024", "A1", "", "ΜΟΤΟ", "", true, {theory_row("10/01/2025", "09:00", "09:45")}),
        };
        settings_record.instructors = {"Νίκου Ανδρέας", "Γεωργίου Μαρία"};
        settings_record.vehicles = vehicles_to_json({{"ΑΒΓ-1234", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β"}, {"ΜΟΤ-55", "ΜΟΤΟ A1"}});
    }

    QWidget* host_window() override { return &window; }
    ui::UserDialogs& dialogs() override { return scripted; }
    void set_status(const QString& text) override { status = text; }
    std::vector<TheoryProgram> all_theory_programs() override { return project.theory_programs; }
    // Works on a copy, so the kept practice data replaces the practice fields of the returned
    // project while the member project stays as it was.
    Project project_without_practice_window() override {
        Project p = project;
        p.practice_programs = kept_programs;
        p.practice_lessons = kept_lessons;
        return p;
    }
    // Fixed text that must stay in step with the two theory programs of the constructor; the
    // heading with the candidate's details is compared against it.
    QString protocol_summary() override { return QStringLiteral("12.345/2024 - B | 222/2024 - A1"); }
    bool has_b_and_moto_protocols() override { return true; }
    QString default_instructor() override { return QStringLiteral("Νίκου Ανδρέας"); }
    const Settings& settings() override { return settings_record; }
    QString suggested_filename(const QString& extension) override {
        // The argument is appended after the dot as it comes, so "praktika.xlsx" gives
        // "Παπαδόπουλος_B_A1.praktika.xlsx".
        return QStringLiteral("Παπαδόπουλος_B_A1.") + extension;
    }
    void save_project_action() override { ++project_saves; }
    // Replaces the whole list and reports success, so the window's next read through settings()
    // already sees the new plates.
    bool save_vehicles(const Json& vehicles) override {
        settings_record.vehicles = vehicles;
        return true;
    }
    // Takes over the programs and lessons the window hands back. They outlive the window, and
    // open() builds the next one from them, which is how reopening is tested.
    void keep_practice_data(std::vector<PracticeProgram> programs, std::vector<FlatPracticeLesson> lessons) override {
        kept_programs = std::move(programs);
        kept_lessons = std::move(lessons);
    }
    void practice_window_closed() override { ++closed; }
    void schedule_generated_document_update() override { ++refresh_requests; }
    void update_generated_document_buttons() override { ++button_refreshes; }
    QString record_generated_document(const QString& written_pdf, std::string_view type, const DocumentProject& doc,
                                      const std::string& key, const std::string& protocol, const std::string& category,
                                      QWidget*) override {
        return record_generated_document_in(registry, written_pdf, type, doc, key, protocol, category);
    }
    void show_generated_documents_dialog(std::string_view type) override { listed.emplace_back(type); }
    // Stores the arguments of a hand-off instead of showing anything. The protocol comes from the
    // student of the passed document, and the parent pointer is only kept, not owned.
    void offer_connected_handoff(const QString& pdf, std::string_view type, const DocumentProject& doc, QWidget* parent,
                                 bool created_now, const std::string& key) override {
        offers.push_back({pdf, std::string(type), doc.student.protocol_number, parent, created_now, key});
    }

    static QString record_generated_document_in(GeneratedDocumentRegistry& registry, const QString& pdf,
                                                std::string_view type, const DocumentProject& doc,
                                                const std::string& key, const std::string& protocol,
                                                const std::string& category) {
        // The qualified name is needed: inside the class, the member record_generated_document
        // hides the free function of the same name. The time comes from ui::now(), so records
        // carry the test's fixed clock.
        return korvel::record_generated_document(registry, pdf, type, doc, key, protocol, category, ui::now())
            .stored_path;
    }

    // Parent of each practice window that open() creates. Being declared first among the members,
    // it is destroyed last.
    QWidget window;
    ScriptedDialogs scripted;
    Project project;
    Settings settings_record;
    std::vector<PracticeProgram> kept_programs;
    std::vector<FlatPracticeLesson> kept_lessons;
    GeneratedDocumentRegistry registry;
    QString status;
    std::vector<std::string> listed;
    struct Offer {
        QString pdf;
        std::string type;
        std::string protocol;
        QWidget* parent;
        bool created_now;
        std::string key;
    };
    std::vector<Offer> offers;
    int project_saves = 0;
    int closed = 0;
    int refresh_requests = 0;
    int button_refreshes = 0;
};

// Gives each test its own host, data folder, clock and document writers. The writers, the clock
// and the environment variable are global to the process, so what SetUp changes TearDown has to
// put back, or later tests would run with it.
class PracticeWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(data_home.isValid());
        // Points the user data folder into the temporary directory before a test can open a window
        // or write a document.
        qputenv("XDG_DATA_HOME", data_home.path().toUtf8());
        // The copy must be taken before the assignments below, since TearDown restores from it.
        saved_writers = ui::declaration_writers();
        ui::declaration_writers().practice_pdf = [this](const QString& path, const Project& project) {
            // The path is noted before the possible throw, so a failed attempt counts in written
            // as well.
            written.push_back(path);
            const auto& programs = project.practice_programs;
            // Compares only the first program, because each declaration is written from a project
            // that starts with its own protocol. Setting fail_protocol to "222/2024" therefore
            // lets the first declaration through and fails the second.
            if (!programs.empty() && programs[0].protocol_number == fail_protocol) {
                throw std::runtime_error("Ο δίσκος είναι γεμάτος.");
            }
            QFile file(path);
            // A failed ASSERT here returns from the lambda only; the test body carries on, though
            // it is marked as failed.
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // Unlike the Excel writer below, which only notes the path, this one leaves a real
            // file on disk for the steps that follow the writing.
            file.write("%PDF-1.4\n% practice\n");
        };
        ui::declaration_writers().practice_xlsx = [this](const QString& path, const Project&) {
            written.push_back(path);
        };
        // Today is 20 February 2025 for every test, so the January lessons lie in the past and a
        // picker for a row without a date opens on month 2.
        ui::set_clock([] { return QDateTime(QDate(2025, 2, 20), QTime(10, 0)); });
    }
    void TearDown() override {
        // The window goes first, while the host it refers to is still alive. If the test has
        // closed it already, the QPointer is null and the delete does nothing.
        delete window.data();
        // The replaced writers capture this fixture, so they must not stay installed after it is
        // gone.
        ui::declaration_writers() = saved_writers;
        ui::set_clock({});
        qunsetenv("XDG_DATA_HOME");
    }

    PracticeLessonsWindow* open() {
        // Starts from whatever the host keeps: nothing on the first call unless the test has set
        // it, the handed-back data after a close. The fixture tracks one window only, so a second
        // call should follow the destruction of the first.
        window = new PracticeLessonsWindow(host, host.kept_programs, host.kept_lessons, &host.window);
        window->show();
        return window;
    }

    // Types into a row's field the way the user does and leaves it.
    static void type_time(ui::SmartTimeEntry* field, const QString& text) {
        field->setFocus();
        // With the old text selected, the typed digits replace it instead of being inserted into
        // it.
        field->selectAll();
        QTest::keyClicks(field, text);
        // Return ends the entry. After it the row holds the time in full form, "0830" as "08:30",
        // and the end or the hours that depend on it are updated.
        QTest::keyClick(field, Qt::Key_Return);
    }
    // Types as a keyboard does, Greek letters included (QTest types only ASCII keys).
    static void type_text(QWidget* widget, const QString& text) {
        for (const QChar c : text) {
            // Key code 0 with the character as the event's text: a line edit inserts the text, so
            // letters without an ASCII key arrive as well.
            QKeyEvent down(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(widget, &down);
            QKeyEvent up(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(widget, &up);
        }
    }
    // Clicks into a typable list, types over its text and leaves it with Tab.
    void type_and_leave(QComboBox* combo, const QString& text) {
        // A widget has focus only in the active window, so the focus checks below would fail
        // without this wait.
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        QTest::mouseClick(combo->lineEdit(), Qt::LeftButton);
        ASSERT_TRUE(combo->lineEdit()->hasFocus());
        combo->lineEdit()->selectAll();
        // An empty text sends no key events at all, so the selected content has to be removed by a
        // key of its own.
        if (text.isEmpty()) {
            QTest::keyClick(combo->lineEdit(), Qt::Key_Delete);
        }
        type_text(combo->lineEdit(), text);
        // Tab takes the focus away, which is when the window takes over the typed value and, with
        // the matching option on, spreads it to the other rows.
        QTest::keyClick(combo->lineEdit(), Qt::Key_Tab);
        ASSERT_FALSE(combo->lineEdit()->hasFocus());
    }
    static void pick(QComboBox* combo, const QString& text) {
        const int index = combo->findText(text);
        // Stops before a missing entry, index -1, would clear the list's selection. The return
        // leaves only this helper, not the calling test.
        ASSERT_GE(index, 0) << text.toStdString();
        combo->setCurrentIndex(index);
        // setCurrentIndex() does not emit activated(), which Qt keeps for a choice by the user, so
        // it is sent by hand to reach what the window does on a pick.
        Q_EMIT combo->activated(index);
    }
    void fill_row(int r, const QString& date, const QString& start, int hours = 1) {
        window->row(r).date->setText(date);
        // Text set by code is not a pick by the user: it does not fetch the fleet category, which
        // is why the category is set on its own below.
        window->row(r).vehicle->setEditText(QStringLiteral("ΑΒΓ-1234"));
        window->row(r).category->setEditText(QStringLiteral("ΕΡΑΣΙΤΕΧΝΙΚΗ Β"));
        window->row(r).instructor->setEditText(QStringLiteral("Νίκου Ανδρέας"));
        // The hours are set before the start, so leaving the start field computes the end from
        // both: 10:00 with 1 hour gives 10:45.
        pick(window->row(r).hours, QString::number(hours));
        type_time(window->row(r).start, start);
    }

    QTemporaryDir data_home;
    FakeMainWindow host;
    // Becomes null by itself when Qt deletes the window, so a test can check that closing
    // destroyed it and TearDown cannot delete it twice.
    QPointer<PracticeLessonsWindow> window;
    ui::DeclarationWriters saved_writers;
    std::vector<QString> written;
    // Matches no protocol of the tests, so by default no PDF fails.
    std::string fail_protocol = "none";
};

} // namespace

TEST_F(PracticeWindowTest, OpensWithOneProgramPerProtocolAndANewRowHoldingItsDefaults) {
    open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Πρακτικά Μαθήματα Οδήγησης"));
    EXPECT_EQ(
        window->candidate_text(),
        QStringLiteral("Υποψήφιος: Παπαδόπουλος Γιώργος | Πατέρας: Ιωάννης | ΔΕΕ: 12.345/2024 - B | 222/2024 - A1"));
    EXPECT_NE(window->findChild<QLabel*>(QStringLiteral("two_categories")), nullptr);
    ASSERT_EQ(window->program_count(), 2);
    EXPECT_EQ(window->program_selector()->itemText(1), QStringLiteral("Πρακτικά 2: 222/2024 - A1"));
    ASSERT_EQ(window->row_count(), 1);
    const PracticeLesson fresh = window->row_lesson(0);
    EXPECT_EQ(fresh.category, "ΕΡΑΣΙΤΕΧΝΙΚΗ Β");
    EXPECT_EQ(fresh.instructor, "Νίκου Ανδρέας");
    EXPECT_EQ(fresh.teaching_hours, "1");
    // The date is reported although nobody has touched the row: its default category and
    // instructor already make it a row in use.
    EXPECT_TRUE(window->check_text().contains(QStringLiteral("γραμμή 1: μη έγκυρη ημερομηνία.")))
        << window->check_text().toStdString();
    EXPECT_GT(host.refresh_requests, 0);

    // The row is kept in the program; the program never shown keeps no rows.
    const auto programs = window->collect_programs();
    ASSERT_EQ(programs[0].lessons.size(), 1u);
    EXPECT_TRUE(programs[1].lessons.empty());

    // Partly filled, it blocks the exports with the message about required fields.
    window->export_pdf();
    // The list of shown dialogs has exactly one entry, so the export stopped at the error and
    // never came to ask for a path.
    ASSERT_EQ(host.scripted.shown.size(), 1u);
    EXPECT_EQ(host.scripted.shown[0].title, QStringLiteral("Έλεγχος πρακτικών"));
    EXPECT_EQ(host.scripted.shown[0].text,
              QStringLiteral("• 12.345/2024 - B / γραμμή 1: απαιτούνται ημερομηνία, όχημα, κατηγορία, εκπαιδευτής και "
                             "ώρες."));
    window->export_excel();
    EXPECT_EQ(host.scripted.of_kind(QStringLiteral("error")).size(), 2u);
    EXPECT_TRUE(written.empty());

    // Deleting it brings a new one with the same defaults.
    window->row(0).remove->click();
    ASSERT_EQ(window->row_count(), 1);
    EXPECT_EQ(window->row_lesson(0).category, "ΕΡΑΣΙΤΕΧΝΙΚΗ Β");

    // Wholly emptied, it blocks nothing.
    window->row(0).category->setEditText(QString());
    window->row(0).instructor->setEditText(QString());
    // The answer is queued before the export, because the save dialog takes it while
    // export_excel() is still running.
    host.scripted.answer_path(QDir(data_home.path()).filePath(QStringLiteral("praktika.xlsx")));
    window->export_excel();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(host.scripted.shown.back().text,
              QStringLiteral("Το Excel πρακτικών δημιουργήθηκε με ξεχωριστό φύλλο για κάθε πρωτόκολλο."));
    EXPECT_EQ(host.scripted.of_kind(QStringLiteral("save_file")).back().text,
              QStringLiteral("Παπαδόπουλος_B_A1.praktika.xlsx"));
}

// A project file's lesson may lack a key: the row then takes what a new row would (the fleet
// category of its vehicle, else the program's category; the program's instructor), while a key
// that is there but empty stays empty.
TEST_F(PracticeWindowTest, SavedLessonsTakeTheNewRowDefaultsOnlyForTheKeysTheyLack) {
    host.kept_programs = {PracticeProgram::from_json(Json::parse(R"({
        "protocol_number": "12.345/2024", "requested_category": "B", "practice_category": "ΕΡΑΣΙΤΕΧΝΙΚΗ Β",
        "default_instructor": "Γεωργίου Μαρία",
        "lessons": [
          {"date": "20/01/2025", "vehicle": "ΜΟΤ-55", "start": "10:00", "end": "11:30"},
          {"date": "21/01/2025"},
          {"date": "22/01/2025", "vehicle": "", "category": "", "instructor": "", "teaching_hours": ""}
        ]})"))};
    open();
    ASSERT_EQ(window->row_count(), 3);
    const PracticeLesson fleet = window->row_lesson(0);
    EXPECT_EQ(fleet.vehicle, "ΜΟΤ-55");
    EXPECT_EQ(fleet.category, "ΜΟΤΟ A1");
    EXPECT_EQ(fleet.instructor, "Γεωργίου Μαρία");
    // Missing hours become 1.
    EXPECT_EQ(fleet.teaching_hours, "1");
    // Loading does not recalculate: 10:00 to 11:30 is 90 minutes, two teaching hours, yet the row
    // keeps its end and its default of 1 hour.
    EXPECT_EQ(fleet.end, "11:30");
    const PracticeLesson bare = window->row_lesson(1);
    EXPECT_EQ(bare.vehicle, "");
    EXPECT_EQ(bare.category, "ΕΡΑΣΙΤΕΧΝΙΚΗ Β");
    EXPECT_EQ(bare.instructor, "Γεωργίου Μαρία");
    const PracticeLesson empty = window->row_lesson(2);
    EXPECT_EQ(empty.vehicle, "");
    EXPECT_EQ(empty.category, "");
    EXPECT_EQ(empty.instructor, "");
    // The hours are the exception to the rule that an empty key stays empty: an empty value also
    // shows as 1.
    EXPECT_EQ(empty.teaching_hours, "1");
}

TEST_F(PracticeWindowTest, RowsSurviveSwitchingProtocolsAndReopening) {
    open();
    fill_row(0, QStringLiteral("20/01/2025"), QStringLiteral("1000"));
    // Switching stores the visible rows in the program being left and then builds the rows of the
    // chosen one, so the same row index now means another lesson.
    pick(window->program_selector(), QStringLiteral("Πρακτικά 2: 222/2024 - A1"));
    ASSERT_EQ(window->current_program_index(), 1);
    EXPECT_EQ(window->row_lesson(0).category, "ΜΟΤΟ A1");
    EXPECT_EQ(window->row_lesson(0).date, "");
    // Set without leaving the field; the switch on the next line must still collect it.
    window->row(0).date->setText(QStringLiteral("21/01/2025"));
    pick(window->program_selector(), QStringLiteral("Πρακτικά 1: 12.345/2024 - B"));
    EXPECT_EQ(window->row_lesson(0).date, "20/01/2025");
    EXPECT_EQ(window->row_lesson(0).end, "10:45");

    window->findChild<QPushButton*>(QStringLiteral("close"))->click();
    // The closed window is deleted through a posted event, and the test never returns to the event
    // loop, so the deletion has to be run here before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(host.closed, 1);
    ASSERT_EQ(host.kept_programs.size(), 2u);
    // The flat list holds the lessons of both programs in program order, one each here, and every
    // entry names its protocol.
    EXPECT_EQ(host.kept_lessons.size(), 2u);
    EXPECT_EQ(host.kept_lessons[1].protocol_number, "222/2024");

    open();
    EXPECT_EQ(window->row_lesson(0).date, "20/01/2025");
    pick(window->program_selector(), QStringLiteral("Πρακτικά 2: 222/2024 - A1"));
    EXPECT_EQ(window->row_lesson(0).date, "21/01/2025");
}

TEST_F(PracticeWindowTest, SameVehicleAndSameInstructorReachEveryRow) {
    open();
    window->add_row();
    window->add_row();
    ASSERT_EQ(window->row_count(), 3);
    // A plate typed in another letter case still brings its fleet category.
    type_and_leave(window->row(1).vehicle, QStringLiteral("μοτ-55"));
    for (int r = 0; r < 3; ++r) {
        // The list may complete the typed plate to its own spelling; either way it is that plate.
        EXPECT_EQ(QString::fromStdString(window->row_lesson(r).vehicle).toUpper(), QStringLiteral("ΜΟΤ-55"));
        EXPECT_EQ(window->row_lesson(r).category, "ΜΟΤΟ A1");
    }
    // Leaving an empty vehicle list empties every row's vehicle.
    type_and_leave(window->row(2).vehicle, QString());
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(window->row_lesson(r).vehicle, "") << r;
    }
    pick(window->row(0).instructor, QStringLiteral("Γεωργίου Μαρία"));
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(window->row_lesson(r).instructor, "Γεωργίου Μαρία");
    }
    // With the options off only the row itself changes. (A click on an option applies the quick
    // fill, so the instructor option goes first.)
    window->same_instructor_box()->click();
    window->same_vehicle_box()->click();
    pick(window->row(1).instructor, QStringLiteral("Νίκου Ανδρέας"));
    EXPECT_EQ(window->row_lesson(0).instructor, "Γεωργίου Μαρία");
    // Picking a plate still brings its fleet category into the row itself, while row 0 keeps the
    // vehicle emptied earlier.
    pick(window->row(1).vehicle, QStringLiteral("ΑΒΓ-1234"));
    EXPECT_EQ(window->row_lesson(1).category, "ΕΡΑΣΙΤΕΧΝΙΚΗ Β");
    EXPECT_EQ(window->row_lesson(0).vehicle, "");

    // Typing into a quick-fill list changes no row until an entry is picked.
    window->same_vehicle_box()->click(); // on again: the quick fill runs with an empty vehicle
    window->vehicle_combo()->setEditText(QStringLiteral("ΜΟΤ-55"));
    EXPECT_EQ(window->row_lesson(0).vehicle, "");
    pick(window->vehicle_combo(), QStringLiteral("ΜΟΤ-55"));
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(window->row_lesson(r).vehicle, "ΜΟΤ-55");
        EXPECT_EQ(window->row_lesson(r).category, "ΜΟΤΟ A1");
    }
}

// Typed key by key, with the window's refreshes running between the keys, a two-word value keeps
// its blank in every typable list of the window.
TEST_F(PracticeWindowTest, EveryTypableListKeepsTheBlankBetweenTypedWords) {
    open();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // The row's widgets are collected once, so the refreshes between the entries must leave row 0
    // in place and not rebuild it.
    const struct {
        const char* name;
        QComboBox* list;
        QString text;
    } lists[] = {
        {"quick category", window->quick_category(), QStringLiteral("ΕΙΔΙΚΗ ΚΑΤΗΓΟΡΙΑ")},
        {"quick vehicle", window->vehicle_combo(), QStringLiteral("ΙΡΧ 1234")},
        {"quick instructor", window->quick_instructor(), QStringLiteral("ΔΗΜΗΤΡΙΟΥ ΜΑΡΙΑ")},
        {"row vehicle", window->row(0).vehicle, QStringLiteral("ΚΗΧ 9876")},
        {"row category", window->row(0).category, QStringLiteral("ΕΙΔΙΚΗ ΚΑΤΗΓΟΡΙΑ")},
        {"row instructor", window->row(0).instructor, QStringLiteral("ΔΗΜΗΤΡΙΟΥ ΜΑΡΙΑ")},
    };
    for (const auto& c : lists) {
        QTest::mouseClick(c.list->lineEdit(), Qt::LeftButton);
        // Depending on how the combo box passes on its focus, either it or its line edit reports
        // having it.
        ASSERT_TRUE(c.list->hasFocus() || c.list->lineEdit()->hasFocus()) << c.name;
        c.list->lineEdit()->selectAll();
        korvel::testing::type_keys(c.list, c.text);
        EXPECT_EQ(c.list->currentText(), c.text) << c.name;
        QTest::keyClick(c.list, Qt::Key_Tab);
        // Lets queued events and short timers run after the list was left, before the next one is
        // clicked.
        QTest::qWait(20);
    }
    EXPECT_EQ(window->row_lesson(0).vehicle, "ΚΗΧ 9876");
    EXPECT_EQ(window->row_lesson(0).instructor, "ΔΗΜΗΤΡΙΟΥ ΜΑΡΙΑ");
}

// With "Ίδιο όχημα…" and "Ίδιος εκπαιδευτής…" on, every row holds one vehicle and one instructor;
// a new row joins them, also when they were typed into a row rather than picked in quick fill.
TEST_F(PracticeWindowTest, ANewRowJoinsTheVehicleAndInstructorTheRowsShare) {
    open();
    QPushButton* add = window->findChild<QPushButton*>(QStringLiteral("add_row"));
    ASSERT_NE(add, nullptr);
    add->click();
    type_and_leave(window->row(1).vehicle, QStringLiteral("ΤΡΧ-9"));
    pick(window->row(0).instructor, QStringLiteral("Γεωργίου Μαρία"));
    // Set in both rows because the text of one does not spread to the other; only a category that
    // the rows share is handed to a new row.
    window->row(0).category->setEditText(QStringLiteral("ΜΟΤΟ A2"));
    window->row(1).category->setEditText(QStringLiteral("ΜΟΤΟ A2"));
    // Confirms that the plate typed into row 1 has reached row 0, which the rest of the test
    // builds on.
    ASSERT_EQ(window->row_lesson(0).vehicle, "ΤΡΧ-9");
    ASSERT_EQ(window->vehicle_combo()->currentText(), QString()); // the quick fill holds none

    add->click();
    ASSERT_EQ(window->row_count(), 3);
    PracticeLesson fresh = window->row_lesson(2);
    EXPECT_EQ(fresh.vehicle, "ΤΡΧ-9");
    EXPECT_EQ(fresh.category, "ΜΟΤΟ A2");
    EXPECT_EQ(fresh.instructor, "Γεωργίου Μαρία");

    // Rows that differ share nothing: the new row takes the quick fill.
    window->row(2).vehicle->setEditText(QStringLiteral("ΑΛΛΟ-1"));
    window->row(2).instructor->setEditText(QStringLiteral("Άλλος Εκπαιδευτής"));
    add->click();
    fresh = window->row_lesson(3);
    EXPECT_EQ(fresh.vehicle, "");
    EXPECT_EQ(fresh.category, "ΕΡΑΣΙΤΕΧΝΙΚΗ Β");
    EXPECT_EQ(fresh.instructor, "Νίκου Ανδρέας");

    // With the options off the rows' shared values are no default either.
    window->row(2).remove->click();
    window->row(2).remove->click();
    ASSERT_EQ(window->row_count(), 2);
    // setChecked() does not emit clicked() as a click would, so the option is switched without the
    // action of a user's click.
    window->same_instructor_box()->setChecked(false);
    window->same_vehicle_box()->setChecked(false);
    add->click();
    fresh = window->row_lesson(2);
    EXPECT_EQ(fresh.vehicle, "");
    EXPECT_EQ(fresh.instructor, "Νίκου Ανδρέας");
}

TEST_F(PracticeWindowTest, EndFromHoursAndHoursFromTimes) {
    open();
    pick(window->row(0).hours, QStringLiteral("2"));
    // A teaching hour lasts 45 minutes, so 2 hours from 08:30 end at 10:00, and 1 hour, picked
    // next, ends at 09:15.
    type_time(window->row(0).start, QStringLiteral("0830"));
    EXPECT_EQ(window->row_lesson(0).start, "08:30");
    EXPECT_EQ(window->row_lesson(0).end, "10:00");
    pick(window->row(0).hours, QStringLiteral("1"));
    EXPECT_EQ(window->row_lesson(0).end, "09:15");

    // An end 90 minutes after the start makes 2 hours; one 60 minutes after leaves them.
    type_time(window->row(0).end, QStringLiteral("1000"));
    EXPECT_EQ(window->row_lesson(0).teaching_hours, "2");
    // 60 minutes are no whole number of 45-minute hours, so the typed end is accepted and the
    // hours stay at the 2 set just before.
    type_time(window->row(0).end, QStringLiteral("0930"));
    EXPECT_EQ(window->row_lesson(0).teaching_hours, "2");
    EXPECT_EQ(window->row_lesson(0).end, "09:30");

    // Three hours from 23:30 end at 01:45, which the check reports.
    window->row(0).date->setText(QStringLiteral("20/01/2025"));
    pick(window->row(0).hours, QStringLiteral("3"));
    type_time(window->row(0).start, QStringLiteral("2330"));
    // 135 minutes from 23:30 pass midnight and wrap to 01:45, a time before the start.
    EXPECT_EQ(window->row_lesson(0).end, "01:45");
    EXPECT_TRUE(window->check_text().contains(QStringLiteral("η λήξη πρέπει να είναι μετά την έναρξη.")));
}

TEST_F(PracticeWindowTest, SummaryUsesDecimalCommasEverywhere) {
    open();
    window->row(0).start->setText(QStringLiteral("08:00"));
    window->row(0).end->setText(QStringLiteral("09:00"));
    // Called directly because the times were set by code. The total comes from the times and not
    // from the hours list, which still says 1: 60 / 45 = 1.33.
    window->refresh_summary();
    EXPECT_EQ(window->summary_text(),
              QStringLiteral("Πρακτικά 1: 12,345/2024 - B: 1,33 ώρες | Συνολικές ώρες όλων των πρωτοκόλλων: 1,33"));
    // The comma replaces each dot of the text, so even the protocol number reads "12,345/2024".
    EXPECT_FALSE(window->summary_text().contains(QLatin1Char('.')));
}

TEST_F(PracticeWindowTest, DatePickerSetsDateHoursAndEndAndEscapeChangesNothing) {
    open();
    window->row(0).hours->setCurrentText(QStringLiteral("2"));
    window->row(0).start->setText(QStringLiteral("09:00"));
    window->row(0).pick_date->click();
    auto* picker = window->findChild<ui::DatePickerDialog*>(QStringLiteral("practice_date_picker"));
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->windowTitle(), QStringLiteral("Ημερομηνία και διάρκεια πρακτικού"));
    EXPECT_EQ(picker->month(), 2); // today's month: the row has no date
    EXPECT_EQ(picker->chosen_hours(), 2);
    EXPECT_EQ(picker->findChild<QPushButton*>(QStringLiteral("cancel")), nullptr);
    EXPECT_EQ(picker->findChild<QRadioButton*>(QStringLiteral("hours_4")), nullptr);
    EXPECT_EQ(picker->findChild<QPushButton*>(QStringLiteral("day_20"))->text(), QStringLiteral("20"));
    QTest::keyClick(picker, Qt::Key_Escape);
    // Runs the pending deletion of the dismissed picker; otherwise the searches by name below
    // could still find the old one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window->findChild<ui::DatePickerDialog*>(QStringLiteral("practice_date_picker")), nullptr);
    EXPECT_EQ(window->row_lesson(0).date, "");

    window->row(0).pick_date->click();
    picker = window->findChild<ui::DatePickerDialog*>(QStringLiteral("practice_date_picker"));
    ASSERT_NE(picker, nullptr);
    picker->findChild<QPushButton*>(QStringLiteral("next_month"))->click();
    // The hours come before the day, because clicking a day is what accepts the picker; no
    // confirming button is pressed.
    picker->findChild<QRadioButton*>(QStringLiteral("hours_3"))->click();
    picker->findChild<QPushButton*>(QStringLiteral("day_5"))->click();
    EXPECT_EQ(window->row_lesson(0).date, "05/03/2025");
    EXPECT_EQ(window->row_lesson(0).teaching_hours, "3");
    // 3 hours are 135 minutes, so the start at 09:00 gives 11:15.
    EXPECT_EQ(window->row_lesson(0).end, "11:15");
    // The window's own focus widget is asked, which is known even when the window is not the
    // active one. Either the list or its line edit may hold the focus.
    const QWidget* focused = window->focusWidget();
    EXPECT_TRUE(focused == window->row(0).vehicle || focused == window->row(0).vehicle->lineEdit());
}

TEST_F(PracticeWindowTest, VehicleDialogWritesTheSettingsAndTheListsOfferTheNewPlates) {
    open();
    window->findChild<QPushButton*>(QStringLiteral("vehicles"))->click();
    auto* dialog = window->findChild<ui::VehicleDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->text_area()->toPlainText(), QStringLiteral("ΑΒΓ-1234 | ΕΡΑΣΙΤΕΧΝΙΚΗ Β\nΜΟΤ-55 | ΜΟΤΟ A1"));
    // Covers the parsing rules: a plate that differs only in letter case from an earlier one is
    // dropped and the first category stays, blank lines are skipped, and a line without a
    // separator gives a plate with an empty category.
    dialog->text_area()->setPlainText(QStringLiteral("ΝΕΟ-1 | ΜΟΤΟ A2\nνεο-1 | ΕΡΑΣΙΤΕΧΝΙΚΗ Β\n\nΙΡΧ-2"));
    dialog->findChild<QPushButton*>(QStringLiteral("save"))->click();
    EXPECT_EQ(vehicles_from_settings(host.settings_record.vehicles),
              (std::vector<Vehicle>{{"ΝΕΟ-1", "ΜΟΤΟ A2"}, {"ΙΡΧ-2", ""}}));
    ASSERT_EQ(window->vehicle_combo()->count(), 2);
    EXPECT_EQ(window->vehicle_combo()->itemText(1), QStringLiteral("ΙΡΧ-2"));
    EXPECT_EQ(window->row(0).vehicle->itemText(0), QStringLiteral("ΝΕΟ-1"));
}

TEST_F(PracticeWindowTest, DeclarationsStopAtTheFirstFailureAndKeepTheOnesBefore) {
    open();
    fill_row(0, QStringLiteral("20/01/2025"), QStringLiteral("1000"));
    pick(window->program_selector(), QStringLiteral("Πρακτικά 2: 222/2024 - A1"));
    // Same vehicle, instructor and hour as in the first program but a day later, so the two
    // lessons cannot overlap and the check stays clear.
    fill_row(0, QStringLiteral("21/01/2025"), QStringLiteral("1000"));
    EXPECT_EQ(window->check_text(), QStringLiteral("Δεν υπάρχουν παραβιάσεις στους ελέγχους πρακτικών."));

    fail_protocol = "222/2024";
    host.scripted.answer_path(data_home.path());
    window->export_pdf();
    const auto infos = host.scripted.of_kind(QStringLiteral("information"));
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0].title, QStringLiteral("Δύο ξεχωριστές δηλώσεις"));
    EXPECT_EQ(host.scripted.of_kind(QStringLiteral("folder"))[0].title,
              QStringLiteral("Επιλέξτε φάκελο για τις 2 δηλώσεις πρακτικών"));
    // Two paths although one declaration failed, since the writer notes the path before it throws.
    // The first name shows the dot and the slash of the protocol turned into underscores.
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(QFileInfo(written[0]).fileName(), QStringLiteral("Παπαδόπουλος_12_345_2024_B_ΠΡΑΚΤΙΚΑ.pdf"));
    const auto errors = host.scripted.of_kind(QStringLiteral("error"));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].text, QStringLiteral("Δεν δημιουργήθηκε η δήλωση «A1 — Πρωτόκολλο 222/2024»:\nΟ δίσκος "
                                             "είναι γεμάτος."));
    EXPECT_EQ(host.registry.records(PRACTICE_DOCUMENT).size(), 1u); // the first stays recorded
    // The buttons are refreshed once even though the run broke off, because the first declaration
    // does exist; the list of documents is not opened.
    EXPECT_EQ(host.button_refreshes, 1);
    EXPECT_TRUE(host.listed.empty());

    fail_protocol = "none";
    host.scripted.answer_path(data_home.path());
    window->export_pdf();
    // The repeated run writes both declarations again, yet the count is 2 and not 3: the one
    // recorded before is not listed twice.
    EXPECT_EQ(host.registry.records(PRACTICE_DOCUMENT).size(), 2u);
    EXPECT_EQ(host.status, QStringLiteral("Δημιουργήθηκαν 2 ξεχωριστές δηλώσεις πρακτικών."));
    EXPECT_EQ(host.listed, std::vector<std::string>{"practice"});
    EXPECT_TRUE(host.offers.empty()); // several declarations go to the list, not to the hand-off
    EXPECT_TRUE(host.scripted.all_answers_used());
}
