// A project on a folder that two office computers share: the lock beside it while it is open
// here, what opening a project that someone else has open offers, and the question a save asks
// when another program or computer has written the file meanwhile. A second lesson book in a
// process of its own (lock_child) plays the other computer where a real second holder matters.
#include "core/json_file.h"
#include "core/project_file.h"
#include "fixtures/dee_fixture.h"
#include "main_window_fixture.h"
#include "storage/data_folder.h"
#include "storage/project_lock.h"
#include "storage/this_computer.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <functional>

namespace {

namespace fs = std::filesystem;
using korvel::LockClock;
using korvel::LockHolder;
using korvel::testing::MainWindowTest;
using korvel::testing::ShownDialog;

// An upper bound for a start, an end or a whole wait for a line. Waits return as soon as the
// awaited thing happens, so the full minute passes only when the child hangs.
constexpr int CHILD_WAIT_MS = 60000; // a second window starting on a busy machine

// The labels double as keys: the tests queue them as the button to press and compare them with the
// buttons a dialog offered, so a label reworded in the window must be reworded here as well.
const QString READ_ONLY = QStringLiteral("Άνοιγμα μόνο για ανάγνωση");
const QString OPEN_ANYWAY = QStringLiteral("Άνοιγμα παρ' όλα αυτά");
const QString OVERWRITE = QStringLiteral("Αντικατάσταση");
const QString SAVE_AS = QStringLiteral("Αποθήκευση με άλλο όνομα");
const QString CANCEL = QStringLiteral("Άκυρο");

// Goes through UTF-8 and a u8string because a path built from plain char is read in the platform's
// own narrow encoding, where the Greek file names of these tests could be garbled.
fs::path fs_path(const QString& path) {
    const QByteArray utf8 = path.toUtf8();
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

// The other lesson book: opens `project` and holds it until told to close or killed.
class OtherLessonBook {
public:
    // Returns once the child has printed OPEN, so a test can read the lock straight afterwards. A
    // constructor cannot use the ASSERT macros, so a failed start is only recorded here; the tests
    // follow it with ASSERT_FALSE(HasFailure()) to stop.
    explicit OtherLessonBook(const QString& project) {
        // The child's error output goes straight to the test's own, which keeps standard output
        // free for the line protocol that wait_for_line() reads.
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral(PROJECT_LOCK_CHILD), {project});
        EXPECT_TRUE(process_.waitForStarted(CHILD_WAIT_MS));
        // Kept while the process runs, because QProcess reports 0 as the process id once it has
        // ended.
        pid_ = process_.processId();
        EXPECT_TRUE(wait_for_line(QStringLiteral("OPEN")));
    }
    // Matters when an ASSERT leaves the test early with the child still running. After a
    // successful close() or kill() there is nothing left to do.
    ~OtherLessonBook() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(CHILD_WAIT_MS);
        }
    }
    // One command per line. QProcess buffers the write and sends it while events or one of its
    // wait functions run, so a command needs a wait_for_line() or close() after it to be sure of
    // reaching the child.
    void tell(const QString& line) { process_.write((line + QLatin1Char('\n')).toUtf8()); }
    // Reads the output up to a line that is `expected`; every line read stays in `lines`.
    bool wait_for_line(const QString& expected) {
        // The limit covers the whole wait; lines that arrive without matching do not extend it.
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < CHILD_WAIT_MS) {
            // Complete lines are drained before the process state is looked at, so a line printed
            // just before the child ended is still found.
            while (process_.canReadLine()) {
                lines.push_back(QString::fromUtf8(process_.readLine()).trimmed());
                // Stops at the first match and leaves later output unread. Lines from earlier
                // calls are not searched again, so waiting for a second SAVED needs a new one from
                // the child.
                if (lines.back() == expected) {
                    return true;
                }
            }
            if (process_.state() == QProcess::NotRunning) {
                return false;
            }
            QTest::qWait(20); // the test's own window keeps painting
            process_.waitForReadyRead(50);
        }
        return false;
    }
    // A normal end, as the user closes the window.
    bool close() {
        tell(QStringLiteral("close"));
        // True only for an orderly end with exit code 0; a crash or a timeout gives false.
        // waitForFinished() also returns false for a process that has already ended, so call this
        // once, while the child is running.
        return process_.waitForFinished(CHILD_WAIT_MS) && process_.exitStatus() == QProcess::NormalExit &&
               process_.exitCode() == 0;
    }
    // The power goes: nothing of the program runs any more.
    void kill() {
        // The child gets no chance to clean up, so its lock file stays on the disk, which is what
        // the stale lock test needs.
        process_.kill();
        process_.waitForFinished(CHILD_WAIT_MS);
    }
    std::int64_t pid() const { return pid_; }

    // Grows over the child's whole life and is never cleared, so a search through it covers
    // everything read since the start.
    std::vector<QString> lines;

private:
    QProcess process_;
    std::int64_t pid_ = 0;
};

// The helpers act on both sides of a conflict: some write project and lock files as another user
// would, others press the window's own buttons, and the checks read the files back from the disk.
// Answers to dialogs have to be queued before the click that raises them.
class SharedProjectTest : public MainWindowTest {
protected:
    QString path(const char* name) const { return data_dir_.filePath(QString::fromUtf8(name)); }

    // A project as another program wrote it: a candidate and one program of category B.
    QString write_project(const QString& file, const char* last_name) {
        // Calling it again with the same path and another last name replaces the file, which is
        // how a later test plays another program writing meanwhile.
        korvel::Project project;
        project.student.last_name = last_name;
        project.theory_programs = {korvel::TheoryProgram::make("111/2024", "B", "111/2024 Β", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β")};
        korvel::save_project(file, project);
        return file;
    }
    static QString last_name_in(const QString& file) {
        return QString::fromStdString(korvel::load_project(file).student.last_name);
    }
    // A missing file and an empty one both give an empty array. The save test relies on this to
    // recognise the case where the project was deleted.
    static QByteArray bytes_of(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static QString lock_of(const QString& project) {
        const std::u8string name = korvel::project_lock_path(fs_path(project)).u8string();
        // u8string() holds char8_t, so the bytes are viewed as char and passed with their length
        // to be decoded as UTF-8.
        return QString::fromUtf8(reinterpret_cast<const char*>(name.data()), static_cast<qsizetype>(name.size()));
    }
    // Reads the lock from the disk on each call, so it shows the present holder and not one
    // remembered from before. It has no value when the text does not parse as a lock.
    static std::optional<LockHolder> holder_of(const QString& project) {
        return korvel::parse_lock_file(bytes_of(lock_of(project)).toStdString());
    }
    static bool locked_by_us(const QString& project) {
        const auto holder = holder_of(project);
        // The process id alone would not do, since a process on another computer can have the same
        // number; the host must match too.
        return holder && holder->pid == korvel::current_process_id() && holder->host == korvel::computer_name();
    }
    // Replaces whatever lock is there. The file is flushed and closed on return, so the window can
    // read it at once. A failed ASSERT leaves only this helper, not the test that called it.
    static void write_lock(const QString& project, const LockHolder& holder) {
        QFile file(lock_of(project));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(korvel::lock_file_text(holder)));
    }
    // The window's clock (14/05/2025 09:30) as the locks count time.
    static LockClock::time_point window_now() {
        // The milliseconds since 1970 are taken directly as the lock clock's own count, so this
        // holds as long as LockClock counts from 1970 too.
        return LockClock::time_point(std::chrono::duration_cast<LockClock::duration>(
            std::chrono::milliseconds(korvel::ui::now().toMSecsSinceEpoch())));
    }

    // The file dialog comes first, before any question about the file that a test has scripted.
    void open(const QString& file) {
        dialogs_->answer_path_first(file);
        find<QPushButton>(QStringLiteral("open_project"))->click();
    }
    void save() { find<QPushButton>(QStringLiteral("save_project"))->click(); }
    // Latin text: the offscreen key events carry no Greek letters.
    void type_into(const char* key, const QString& text) {
        // A widget gets the keyboard focus only in an active window, so the window is activated
        // before the field is focused.
        window_->activateWindow();
        QLineEdit* entry = field(key);
        entry->setFocus();
        // Moves the cursor to the end without selecting, so the typed text is added after what the
        // field holds instead of replacing it.
        entry->end(false);
        QTest::keyClicks(entry, text);
    }
    // The list is cumulative, so the tests compare its size with an earlier count or with the
    // total so far, not with the number for the latest click.
    std::vector<ShownDialog> choices() const { return dialogs_->of_kind(QStringLiteral("choice")); }
};

// Each round opens the same project, checks the lock, opens it once more and then leaves it in one
// of four ways, after which the lock file must be gone.
TEST_F(SharedProjectTest, TheLockIsWrittenOnOpeningAndGoesWithEveryWayOfClosingTheProject) {
    const QString project = write_project(path("Αντωνίου_B.dee.json"), "Αντωνίου");
    const QString other = write_project(path("Νίκου_B.dee.json"), "Νίκου");
    const QString card = path("dee_b.pdf");
    korvel::fixtures::write_dee_pdf(card.toStdString(), korvel::fixtures::dee_b());
    // The lock lies in the project's own folder, and its name is the full file name between
    // \".~lock.\" and \"#\".
    EXPECT_TRUE(lock_of(project).endsWith(QStringLiteral("/.~lock.Αντωνίου_B.dee.json#")));

    // Closing the window has to stay last, because the other ways go on using it in the rounds
    // that follow.
    const std::pair<const char*, std::function<void()>> closings[] = {
        {"Νέο",
         [&] {
             dialogs_->answer_yes();
             find<QPushButton>(QStringLiteral("new_project"))->click();
         }},
        {"another project opened",
         [&] {
             open(other);
             EXPECT_TRUE(locked_by_us(other));
         }},
        {"a DEE opened",
         [&] {
             dialogs_->answer_path(card);
             find<QPushButton>(QStringLiteral("open_pdf"))->click();
             // The DEE starts work that has no project file yet, so there is no path left to hold
             // a lock for.
             EXPECT_TRUE(window_->project_path().isEmpty());
         }},
        {"the window closed", [&] { window_->close(); }},
    };
    for (const auto& [what, close] : closings) {
        open(project);
        ASSERT_EQ(window_->project_path(), project) << what;
        const auto holder = holder_of(project);
        ASSERT_TRUE(holder.has_value()) << what;
        EXPECT_EQ(holder->pid, korvel::current_process_id());
        EXPECT_EQ(holder->host, korvel::computer_name());
        EXPECT_EQ(holder->user, korvel::current_user_name());
        EXPECT_EQ(holder->since, window_now());
        open(project); // opening it again here is no conflict
        EXPECT_TRUE(choices().empty()) << what;
        EXPECT_TRUE(locked_by_us(project)) << what;

        close();
        EXPECT_FALSE(QFile::exists(lock_of(project))) << what;
        EXPECT_TRUE(dialogs_->all_answers_used());
        // After the second way, the other project is still open here with its lock on the disk.
        // Removing it by hand lets the next round start without one; in the other rounds there is
        // nothing to remove.
        QFile::remove(lock_of(other));
    }
    EXPECT_TRUE(dialogs_->of_kind(QStringLiteral("error")).empty());
}

TEST_F(SharedProjectTest, AProjectOpenElsewhereSaysWhoAndSinceAndCancelChangesNothing) {
    const QString project = write_project(path("p.dee.json"), "Αντωνίου");
    // Two hours before the window's clock of 09:30 gives the 07:30 expected in the message. The
    // host is not this computer, so process id 4242 cannot be checked here.
    const LockHolder maria{"maria", "ΓΡΑΦΕΙΟ-2", 4242, window_now() - std::chrono::hours(2)};
    write_lock(project, maria);
    // Unsaved typing made before the attempt; finding it again afterwards shows that cancelling
    // did not replace the work in the window.
    type_into("last_name", QStringLiteral("Kenos"));

    dialogs_->answer_choice(CANCEL);
    open(project);
    ASSERT_EQ(choices().size(), 1u);
    const ShownDialog asked = choices().front();
    EXPECT_EQ(asked.title, QStringLiteral("Άνοιγμα έργου"));
    EXPECT_EQ(asked.text,
              QStringLiteral("Το έργο «p.dee.json» είναι ήδη ανοιχτό από τον χρήστη «maria» στον υπολογιστή "
                             "«ΓΡΑΦΕΙΟ-2» από τις 14/05/2025 07:30.\n\nΜόνο για ανάγνωση: το βλέπετε, και "
                             "το αποθηκεύετε μόνο με άλλο όνομα. Παρ' όλα αυτά: το ανοίγετε κανονικά, και "
                             "αν το αποθηκεύσετε και οι δύο, όποιος αποθηκεύσει δεύτερος θα ερωτηθεί αν "
                             "θα αντικαταστήσει τις αλλαγές του άλλου."));
    EXPECT_EQ(asked.answers, (QStringList{READ_ONLY, OPEN_ANYWAY, CANCEL}));
    // Pressing Return without reading picks the answer that leaves both the file and the other
    // user's lock alone.
    EXPECT_EQ(asked.default_button, READ_ONLY);

    EXPECT_EQ(field("last_name")->text(), QStringLiteral("Kenos"));
    EXPECT_TRUE(window_->project_path().isEmpty());
    EXPECT_EQ(holder_of(project), maria);
    EXPECT_EQ(window_->status_text(), QStringLiteral("Το άνοιγμα του έργου ακυρώθηκε."));
}

// Tries the ways of writing back to the original in turn: a declined save, the same path picked in
// the dialog, and a save that asks nothing. A real copy follows, and the original's bytes and lock
// are compared again after it.
TEST_F(SharedProjectTest, ReadOnlyShowsItselfWritesNoLockAndSavesOnlyUnderAnotherName) {
    const QString project = write_project(path("p.dee.json"), "Αντωνίου");
    const QByteArray original = bytes_of(project);
    const LockHolder maria{"maria", "ΓΡΑΦΕΙΟ-2", 4242, window_now() - std::chrono::hours(2)};
    write_lock(project, maria);

    dialogs_->answer_choice(READ_ONLY);
    open(project);
    EXPECT_EQ(field("last_name")->text(), QStringLiteral("Αντωνίου"));
    EXPECT_TRUE(window_->project_read_only());
    EXPECT_TRUE(window_->windowTitle().endsWith(QStringLiteral(" — μόνο για ανάγνωση: p.dee.json")));
    EXPECT_TRUE(window_->status_text().startsWith(QStringLiteral("Άνοιξε μόνο για ανάγνωση το έργο με 1 ")));
    EXPECT_EQ(holder_of(project), maria);
    type_into("first_name", QStringLiteral("Giorgos"));

    // Declining the other name writes nothing; the same file chosen in the dialog is refused.
    dialogs_->answer_no();
    save();
    const auto questions = dialogs_->of_kind(QStringLiteral("question"));
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].title, QStringLiteral("Αποθήκευση"));
    EXPECT_EQ(questions[0].text,
              QStringLiteral("Το έργο άνοιξε μόνο για ανάγνωση, επειδή ήταν ήδη ανοιχτό από τον χρήστη «maria» στον "
                             "υπολογιστή «ΓΡΑΦΕΙΟ-2» από τις 14/05/2025 07:30, και δεν αποθηκεύεται στο ίδιο "
                             "αρχείο.\n\nΝα αποθηκευτεί με άλλο όνομα;"));
    EXPECT_EQ(window_->status_text(), QStringLiteral("Η αποθήκευση ακυρώθηκε."));
    dialogs_->answer_yes();
    // The user agrees to another name but then picks the original file, so the refusal has to
    // compare the chosen path with the one the project was opened from.
    dialogs_->answer_path(project);
    save();
    ASSERT_EQ(dialogs_->of_kind(QStringLiteral("warning")).size(), 1u);
    EXPECT_EQ(dialogs_->of_kind(QStringLiteral("warning"))[0].text,
              QStringLiteral("Το έργο άνοιξε μόνο για ανάγνωση και δεν αποθηκεύεται στο αρχείο από το οποίο άνοιξε. "
                             "Επιλέξτε άλλο όνομα."));
    // The saves that ask nothing (a recorded declaration) do not write it either.
    EXPECT_EQ(window_->save_project_unasked(), QStringLiteral("Το έργο άνοιξε μόνο για ανάγνωση."));
    EXPECT_EQ(bytes_of(project), original);
    EXPECT_EQ(holder_of(project), maria);

    const QString copy = path("p-αντίγραφο.dee.json");
    dialogs_->answer_yes();
    dialogs_->answer_path(copy);
    save();
    EXPECT_EQ(QString::fromStdString(korvel::load_project(copy).student.first_name), QStringLiteral("Giorgos"));
    // Saving the copy moves the window over to it: the read-only state ends and a lock for the
    // copy is taken, while maria's lock beside the original stays.
    EXPECT_EQ(window_->project_path(), copy);
    EXPECT_FALSE(window_->project_read_only());
    EXPECT_FALSE(window_->windowTitle().contains(QStringLiteral("μόνο για ανάγνωση")));
    EXPECT_TRUE(locked_by_us(copy));
    EXPECT_EQ(holder_of(project), maria);
    EXPECT_EQ(bytes_of(project), original);
    EXPECT_TRUE(dialogs_->all_answers_used());

    // Closing removes the lock this window took for the copy and must not touch the one it never
    // owned.
    window_->close();
    EXPECT_FALSE(QFile::exists(lock_of(copy)));
    EXPECT_EQ(holder_of(project), maria);
}

TEST_F(SharedProjectTest, OpenAnywayTakesTheLockOverAndSavesNormally) {
    const QString project = write_project(path("p.dee.json"), "Αντωνίου");
    write_lock(project, {"maria", "ΓΡΑΦΕΙΟ-2", 4242, window_now() - std::chrono::hours(2)});
    dialogs_->answer_choice(OPEN_ANYWAY);
    open(project);
    EXPECT_EQ(field("last_name")->text(), QStringLiteral("Αντωνίου"));
    EXPECT_FALSE(window_->project_read_only());
    EXPECT_TRUE(locked_by_us(project));
    type_into("first_name", QStringLiteral("Giorgos"));
    save();
    EXPECT_EQ(QString::fromStdString(korvel::load_project(project).student.first_name), QStringLiteral("Giorgos"));
    // The single question is the one asked on opening. The save asks nothing, because the file has
    // not changed since this window read it.
    EXPECT_EQ(choices().size(), 1u);
    EXPECT_TRUE(dialogs_->all_answers_used());
}

TEST_F(SharedProjectTest, StaleLocksAreTakenOverWithoutAQuestion) {
    // A real process is started and killed to get an id that belonged to a program and no longer
    // does. Waiting for its end matters, because a killed child that has not been collected still
    // occupies its id.
    QProcess ended;
    ended.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(ended.waitForStarted(5000));
    const std::int64_t dead_pid = ended.processId();
    ended.kill();
    ASSERT_TRUE(ended.waitForFinished(5000));

    const QString project = write_project(path("p.dee.json"), "Αντωνίου");
    // Each entry is stale for its own reason: age, a process that is gone, or text that does not
    // parse. The 25 hours contrast with the two hours of the earlier tests, where the same holder
    // does raise the question.
    const std::pair<const char*, std::optional<LockHolder>> stale[] = {
        {"another computer, a day and an hour old",
         LockHolder{"maria", "ΓΡΑΦΕΙΟ-2", 4242, window_now() - std::chrono::hours(25)}},
        {"this computer, its program gone",
         LockHolder{"maria", korvel::computer_name(), dead_pid, LockClock::now() - std::chrono::minutes(5)}},
        {"a damaged lock file", std::nullopt},
    };
    for (const auto& [what, holder] : stale) {
        if (holder) {
            write_lock(project, *holder);
        } else {
            // The JSON stops in the middle of a value, like a lock whose writing was interrupted.
            // The file object ends with this block, so its content is on the disk before the
            // project is opened.
            QFile file(lock_of(project));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("{\"user\": \"mar");
        }
        open(project);
        EXPECT_EQ(window_->project_path(), project) << what;
        EXPECT_TRUE(locked_by_us(project)) << what;
        // Starting a new project lets go of this one, so the next round begins with no project
        // held by the window.
        dialogs_->answer_yes();
        find<QPushButton>(QStringLiteral("new_project"))->click();
    }
    EXPECT_TRUE(choices().empty());
    EXPECT_TRUE(dialogs_->all_answers_used());
}

// Follows two real programs through a full exchange: the child opens first, this window opens
// anyway, the child saves \"Maria\", this window overwrites with \"Giorgos\", and the child then
// finds itself behind.
TEST_F(SharedProjectTest, TwoLessonBooksOnOneProjectNeverOverwriteEachOtherSilently) {
    const QString project = write_project(path("p.dee.json"), "Αντωνίου");
    OtherLessonBook other(project);
    ASSERT_FALSE(HasFailure());
    const auto held = holder_of(project);
    ASSERT_TRUE(held.has_value());
    EXPECT_EQ(held->pid, other.pid());

    dialogs_->answer_choice(OPEN_ANYWAY);
    open(project);
    ASSERT_EQ(choices().size(), 1u);
    // The child runs on the same host, so the message speaks of another window of this computer
    // instead of naming a foreign one.
    EXPECT_TRUE(choices()[0].text.contains(QStringLiteral("σε άλλο παράθυρο αυτού του υπολογιστή («%1»)")
                                               .arg(QString::fromStdString(korvel::computer_name()))))
        << choices()[0].text.toStdString();
    EXPECT_TRUE(choices()[0].text.contains(
        QStringLiteral("τον χρήστη «%1»").arg(QString::fromStdString(korvel::current_user_name()))));
    // The lock file now names this process although the child still has the project open, so from
    // here on the check at saving is what protects the work, not the lock.
    EXPECT_TRUE(locked_by_us(project));

    // The other one saves first: its file is unchanged since it opened it, so it asks nothing.
    other.tell(QStringLiteral("type first_name Maria"));
    other.tell(QStringLiteral("save"));
    ASSERT_TRUE(other.wait_for_line(QStringLiteral("SAVED")));
    // The child reports its dialogs as MESSAGE lines. The list holds all it printed up to SAVED,
    // so none among them means that neither its opening nor its save raised one.
    for (const QString& line : other.lines) {
        EXPECT_FALSE(line.startsWith(QStringLiteral("MESSAGE"))) << line.toStdString();
    }
    EXPECT_EQ(QString::fromStdString(korvel::load_project(project).student.first_name), QStringLiteral("Maria"));

    // This one saves second and is asked; cancelling keeps the other's work.
    type_into("first_name", QStringLiteral("Giorgos"));
    dialogs_->answer_choice(CANCEL);
    save();
    // One question came from opening and the second from this save.
    ASSERT_EQ(choices().size(), 2u);
    EXPECT_EQ(choices()[1].title, QStringLiteral("Αποθήκευση"));
    EXPECT_EQ(QString::fromStdString(korvel::load_project(project).student.first_name), QStringLiteral("Maria"));
    dialogs_->answer_choice(OVERWRITE);
    save();
    EXPECT_EQ(QString::fromStdString(korvel::load_project(project).student.first_name), QStringLiteral("Giorgos"));

    // Now the other one is behind: its save asks (and its dialogs cancel), so nothing is lost.
    other.tell(QStringLiteral("save"));
    // SAVED marks the end of the command, not a written file: the child prints it here too,
    // although its dialog was cancelled and the disk keeps \"Giorgos\".
    ASSERT_TRUE(other.wait_for_line(QStringLiteral("SAVED")));
    EXPECT_TRUE(std::any_of(other.lines.begin(), other.lines.end(), [](const QString& line) {
        return line.startsWith(QStringLiteral("MESSAGE Αποθήκευση: Το αρχείο «p.dee.json» άλλαξε στον δίσκο"));
    }));
    EXPECT_EQ(QString::fromStdString(korvel::load_project(project).student.first_name), QStringLiteral("Giorgos"));

    // Its normal end leaves the lock that this one took over.
    EXPECT_TRUE(other.close());
    // The child must compare the lock with itself before removing it, since the file beside the
    // project now belongs to this process.
    EXPECT_TRUE(locked_by_us(project));
    EXPECT_TRUE(dialogs_->all_answers_used());
}

TEST_F(SharedProjectTest, AnotherProgramsLockGoesWithItsNormalEndAndIsStaleOnceItIsKilled) {
    const QString project = write_project(path("p.dee.json"), "Αντωνίου");
    {
        OtherLessonBook other(project);
        ASSERT_FALSE(HasFailure());
        dialogs_->answer_choice(CANCEL);
        open(project);
        EXPECT_EQ(choices().size(), 1u);
        EXPECT_TRUE(window_->project_path().isEmpty());
        EXPECT_TRUE(other.close());
        EXPECT_FALSE(QFile::exists(lock_of(project)));
    }
    {
        OtherLessonBook other(project);
        ASSERT_FALSE(HasFailure());
        other.kill();
        // Without the leftover lock, the opening below would succeed for the wrong reason and
        // prove nothing about stale ones.
        ASSERT_TRUE(QFile::exists(lock_of(project)));
        open(project); // the lock names a process of this computer that is gone
        // Still the one question from the first block; taking over the dead program's lock added
        // none.
        EXPECT_EQ(choices().size(), 1u);
        EXPECT_EQ(window_->project_path(), project);
        EXPECT_TRUE(locked_by_us(project));
    }
    EXPECT_TRUE(dialogs_->all_answers_used());
}

// Runs one sequence for each case: open, type, let the other writer act, save, then check where
// the work went. A case without an answer expects no question at all.
TEST_F(SharedProjectTest, ASaveAsksBeforeWritingOverAFileThatChangedOnDisk) {
    struct Case {
        const char* what;
        std::function<void(const QString&)> meanwhile; // another writer, between opening and saving
        std::optional<QString> answer;                 // none: no question expected
        QString saved_to;                              // where this window's work ends up ("": nowhere)
    };
    const auto rewrite = [this](const QString& file) { write_project(file, "Μαρίνου"); };
    // Writes identical content and moves the modification time to 2030. Since no question is
    // expected, a new time alone must not count as a change; the content decides.
    const auto same_bytes_later = [](const QString& file) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const QByteArray bytes = f.readAll();
        f.seek(0);
        f.write(bytes);
        ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2030, 1, 1), QTime(8, 0)), QFileDevice::FileModificationTime));
    };
    const Case cases[] = {
        {"changed, overwritten", rewrite, OVERWRITE, QStringLiteral("p.dee.json")},
        {"changed, saved under another name", rewrite, SAVE_AS, QStringLiteral("νέο.dee.json")},
        {"changed, cancelled", rewrite, CANCEL, QString()},
        {"deleted, written again", [](const QString& file) { QFile::remove(file); }, OVERWRITE,
         QStringLiteral("p.dee.json")},
        {"the same bytes written again", same_bytes_later, std::nullopt, QStringLiteral("p.dee.json")},
    };
    for (const Case& c : cases) {
        // Puts back the starting file, and the line below removes the copy a former round may have
        // left, so the cases do not depend on each other.
        const QString project = write_project(path("p.dee.json"), "Αντωνίου");
        QFile::remove(path("νέο.dee.json"));
        open(project);
        type_into("first_name", QStringLiteral("Giorgos"));
        c.meanwhile(project);
        // Taken after the other writer has acted, so it is the content that must survive a
        // cancelled save or one under another name. It is empty when the file was deleted.
        const QByteArray theirs = bytes_of(project);
        const size_t asked_before = choices().size();
        if (c.answer) {
            // The saves that ask nothing leave a changed file alone and say why.
            if (QFile::exists(project)) {
                EXPECT_EQ(window_->save_project_unasked(),
                          QStringLiteral("Το αρχείο του έργου άλλαξε στον δίσκο από άλλο πρόγραμμα ή άλλον υπολογιστή. "
                                         "Πατήστε «Αποθήκευση έργου» για να επιλέξετε τι θα γίνει."))
                    << c.what;
                EXPECT_EQ(bytes_of(project), theirs) << c.what;
            }
            dialogs_->answer_choice(*c.answer);
            // This answer leads on to the file dialog, which needs a path of its own in the queue.
            if (*c.answer == SAVE_AS) {
                dialogs_->answer_path(path("νέο.dee.json"));
            }
        }
        save();
        ASSERT_EQ(choices().size(), asked_before + (c.answer ? 1 : 0)) << c.what;
        if (c.answer) {
            const ShownDialog asked = choices().back();
            EXPECT_EQ(asked.title, QStringLiteral("Αποθήκευση"));
            EXPECT_EQ(asked.answers, (QStringList{OVERWRITE, SAVE_AS, CANCEL}));
            EXPECT_EQ(asked.default_button, SAVE_AS) << "Return must not throw the other's work away";
            EXPECT_TRUE(asked.text.startsWith(theirs.isEmpty()
                                                  ? QStringLiteral("Το αρχείο «p.dee.json» διαγράφηκε ή μετακινήθηκε")
                                                  : QStringLiteral("Το αρχείο «p.dee.json» άλλαξε στον δίσκο")))
                << asked.text.toStdString();
        }
        if (c.saved_to.isEmpty()) {
            EXPECT_EQ(bytes_of(project), theirs) << c.what;
            EXPECT_EQ(window_->status_text(), QStringLiteral("Η αποθήκευση ακυρώθηκε.")) << c.what;
        } else {
            const QString target = path(c.saved_to.toUtf8().constData());
            EXPECT_EQ(QString::fromStdString(korvel::load_project(target).student.first_name),
                      QStringLiteral("Giorgos"))
                << c.what;
            EXPECT_EQ(window_->project_path(), target) << c.what;
            EXPECT_TRUE(locked_by_us(target)) << c.what;
            // With another name, the other writer's file stays as it was and the lock goes along
            // with the window: the new file has one and the old file has none.
            if (target != project) {
                EXPECT_EQ(bytes_of(project), theirs) << c.what;
                EXPECT_FALSE(QFile::exists(lock_of(project))) << c.what << ": the lock did not move";
            }
            // Once written, the file is this window's again: the next save asks nothing.
            save();
            EXPECT_EQ(choices().size(), asked_before + (c.answer ? 1 : 0)) << c.what;
        }
        EXPECT_TRUE(dialogs_->all_answers_used()) << c.what;
        // Leaves the window without a project, so the next round's opening starts from the same
        // state.
        dialogs_->answer_yes();
        find<QPushButton>(QStringLiteral("new_project"))->click();
    }
}

TEST_F(SharedProjectTest, WorkRecoveredAfterACrashTakesTheLockUnlessSomeoneElseHasTheProjectOpen) {
    const QString project = write_project(path("p.dee.json"), "Αντωνίου");
    for (const bool elsewhere : {false, true}) {
        // The window must be gone before the autosave file is put in place, because a running one
        // would occupy the first slot, whose file is autosave-1.
        window_.reset(); // the crashed program's slot is the first
        korvel::Project work = korvel::load_project(project);
        // The project on disk has no first name, so finding this one in the window later proves
        // that the work came from the autosave.
        work.student.first_name = "Γιώργος";
        korvel::Json file = work.to_json();
        // The autosave is an ordinary project with two keys added; the path ties the recovered
        // work to its project and so to the lock.
        file["autosave_project_path"] = project.toStdString();
        file["autosave_saved_at"] = "2025-05-14T09:00:00";
        QDir().mkpath(korvel::app_data_dir() + QStringLiteral("/autosave"));
        QFile autosave(korvel::app_data_dir() + QStringLiteral("/autosave/autosave-1.dee.json"));
        ASSERT_TRUE(autosave.open(QIODevice::WriteOnly));
        autosave.write(korvel::json_file_text(file));
        autosave.close();
        const LockHolder maria{"maria", "ΓΡΑΦΕΙΟ-2", 4242, window_now() - std::chrono::hours(1)};
        if (elsewhere) {
            write_lock(project, maria);
        }

        // The answer is queued while the window is being set up, because the recovery question
        // comes from the starting program and not from a click of the test.
        start_window([](korvel::testing::ScriptedDialogs& dialogs) { dialogs.answer_yes(); });
        // The question may appear only after the start has returned, so events are run until a
        // dialog has been shown.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs_->shown.empty(); }, 10000));
        EXPECT_EQ(field("first_name")->text(), QStringLiteral("Γιώργος"));
        EXPECT_EQ(window_->project_path(), project);
        // Recovery does not offer the three choices of a normal opening: if maria holds the lock,
        // the work comes back read-only at once and her lock stays.
        EXPECT_EQ(window_->project_read_only(), elsewhere);
        EXPECT_EQ(window_->windowTitle().contains(QStringLiteral("μόνο για ανάγνωση")), elsewhere);
        if (elsewhere) {
            EXPECT_EQ(holder_of(project), maria);
        } else {
            EXPECT_TRUE(locked_by_us(project));
        }
        EXPECT_TRUE(choices().empty());
    }
}

} // namespace
