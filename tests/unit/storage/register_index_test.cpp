// The register's index over a folder of project files: the listing with unreadable files and
// their reasons, files renamed, deleted and changed, reading only what changed, and a database
// that is deleted, damaged or of another version built again from the files; entries that cannot
// be read (a locked subfolder, a dangling link, a FIFO, a device), an index that cannot be kept,
// and several refreshes at once.
#include "core/project_file.h"
#include "storage/register_codec.h"
#include "storage/register_index.h"
#include "storage/sqlite_database.h"
#include "unit/storage/storage_fixture.h"

#ifndef _WIN32
#include "access_denied.h"
#include "unit/file_size_limit.h"

#include <sys/stat.h>
#endif

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <thread>

using namespace korvel;

namespace {

Project candidate(const std::string& last, const std::string& first, const std::string& protocol,
                  const std::string& instructor = "Γεώργιος Νίκου") {
    Project project;
    project.student.last_name = last;
    project.student.first_name = first;
    TheoryLesson theory;
    theory.date = "03/02/2025";
    theory.start = "08:00";
    theory.end = "08:45";
    TheoryLesson undated;
    project.theory_programs.push_back(
        TheoryProgram::make(protocol, "B", "", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β", "", true, {theory, theory, undated}));
    PracticeProgram program;
    program.protocol_number = protocol;
    program.requested_category = "B";
    PracticeLesson lesson;
    lesson.date = "10/03/2025";
    lesson.start = "10:00";
    lesson.end = "11:30";
    lesson.instructor = instructor;
    lesson.vehicle = "ΙΡΧ-1234";
    lesson.category = "ΕΡΑΣΙΤΕΧΝΙΚΗ Β";
    program.lessons = {lesson};
    project.practice_programs.push_back(program);
    return project;
}

// Sets up five project files over three folder levels, two of them unreadable, and notes.json,
// which must be passed over. Projects lie in folder, while the index goes to the application's
// data folder of the base fixture, so a test can damage one without touching the other.
class RegisterIndexTest : public DataFolderTest {
protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        QDir(folder.path()).mkpath(QStringLiteral("2025/Μάρτιος"));
        save_project(path("a.dee.json"), candidate("Παπαδοπούλου", "Ελένη", "111/2025"));
        save_project(path("2025/b.dee.json"), candidate("Γεωργίου", "Νίκος", "222/2025"));
        save_project(path("2025/Μάρτιος/c.dee.json"), candidate("Αλεξίου", "Μαρία", "333/2025"));
        write_file(path("2025/broken.dee.json"), QByteArrayLiteral("{\"student\": "));
        // The text after the mark is valid JSON, so the mark alone is what makes this file
        // unreadable.
        write_file(path("bom.dee.json"), QByteArrayLiteral("\xEF\xBB\xBF{}"));
        write_file(path("notes.json"), QByteArrayLiteral("{}")); // not a project file name
    }

    QString path(const QString& relative) const { return QDir(folder.path()).filePath(relative); }
    // The absolute path in UTF-8, the form in which RegisterFile::path names a file.
    std::string key(const QString& relative) const {
        return QDir(folder.path()).absoluteFilePath(relative).toStdString();
    }

    // Makes a new RegisterIndex for each call, so whatever a later refresh knows of an earlier one
    // has come through the database on disk. That is what lets the tests treat a second call as a
    // reopening.
    RegisterRefresh refresh(const std::atomic<bool>* cancel = nullptr) {
        return RegisterIndex(folder.path())
            .refresh([](const FileBytes& file, const std::string& p) { return read_register_content(file, p); }, {},
                     cancel);
    }

    // Returns a pointer into r.files, or null if the path is not listed. It is valid as long as r
    // lives, so the result of a refresh has to be kept in a variable before a row of it is held.
    static const RegisterFile* find(const RegisterRefresh& r, const std::string& p) {
        const auto it =
            std::find_if(r.files.begin(), r.files.end(), [&](const RegisterFile& f) { return f.path == p; });
        return it == r.files.end() ? nullptr : &*it;
    }

    static std::vector<std::string> names(const RegisterRefresh& r) {
        std::vector<std::string> result;
        for (const RegisterFile& f : r.files) {
            result.push_back(QFileInfo(QString::fromStdString(f.path)).fileName().toStdString());
        }
        return result;
    }

    // Moves the file's time on, so that a rewrite within the same clock tick still shows.
    void touch_later(const QString& p) {
        // ReadWrite leaves the contents alone, where WriteOnly would truncate them. The file has
        // to be open for its time to be set.
        QFile file(p);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QFileInfo(p).lastModified().addSecs(5), QFileDevice::FileModificationTime));
    }

    QTemporaryDir folder;
};

} // namespace

TEST_F(RegisterIndexTest, ListsEveryProjectFileInSubfoldersWithSummaryAndUnreadableReasons) {
    const RegisterRefresh r = refresh();
    EXPECT_TRUE(r.rebuilt); // there was no database yet
    // Unreadable project files count as read too: three good ones, the broken one and the one with
    // the mark. notes.json is not among them.
    EXPECT_EQ(r.read, 5u);
    // The order is that of the full paths, not of the names: 2025/ sorts before a.dee.json, and
    // inside it the Greek subfolder sorts after broken.dee.json.
    EXPECT_EQ(names(r),
              (std::vector<std::string>{"b.dee.json", "broken.dee.json", "c.dee.json", "a.dee.json", "bom.dee.json"}));

    const RegisterFile* a = find(r, key("a.dee.json"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->error, "");
    EXPECT_EQ(a->summary.last_name, "Παπαδοπούλου");
    EXPECT_EQ(a->summary.protocols_text(), "111/2025 B");
    EXPECT_EQ(a->summary.theory_dated, 2);
    EXPECT_EQ(a->summary.theory_required, 3);
    EXPECT_EQ(a->summary.last_theory_date, "03/02/2025");
    EXPECT_DOUBLE_EQ(a->summary.practice_hours, 2.0);
    EXPECT_EQ(a->sha256.size(), 64u);
    EXPECT_EQ(a->size, QFileInfo(path("a.dee.json")).size());
    const std::vector<Booking> bookings = register_file_bookings(*a);
    ASSERT_EQ(bookings.size(), 1u);
    EXPECT_EQ(bookings[0].candidate, "Παπαδοπούλου Ελένη");
    EXPECT_EQ(bookings[0].source, a->path);
    // Folded as the register's search folds names: "ΓΕΩΡΓΙΟΣ", "Γεωργιος" and "Γεώργιος" meet.
    EXPECT_EQ(bookings[0].instructor_key, "ΓΕΩΡΓΙΟΣ ΝΙΚΟΥ");

    // The project reader's own Greek reasons, never a hidden file.
    const RegisterFile* broken = find(r, key("2025/broken.dee.json"));
    ASSERT_NE(broken, nullptr);
    // rfind with position 0 compares the beginning of the text alone, so the byte number that
    // follows is left open.
    EXPECT_EQ(broken->error.rfind("Το αρχείο δεν είναι έγκυρο JSON (σφάλμα στο byte ", 0), 0u) << broken->error;
    const RegisterFile* bom = find(r, key("bom.dee.json"));
    ASSERT_NE(bom, nullptr);
    EXPECT_EQ(bom->error, "Το αρχείο δεν είναι έγκυρο JSON: αρχίζει με σήμανση BOM.");
}

TEST_F(RegisterIndexTest, ReopenReadsNothingThenOnlyChangedNewAndRenamedFilesAndDropsDeletedOnes) {
    refresh();
    const RegisterRefresh unchanged = refresh();
    EXPECT_FALSE(unchanged.rebuilt);
    EXPECT_EQ(unchanged.read, 0u);
    ASSERT_EQ(unchanged.files.size(), 5u);
    // Rows come back from the database as they went in.
    ASSERT_NE(find(unchanged, key("2025/b.dee.json")), nullptr);
    const std::vector<Booking> stored = register_file_bookings(*find(unchanged, key("2025/b.dee.json")));
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].candidate, "Γεωργίου Νίκος");

    save_project(path("2025/b.dee.json"), candidate("Γεωργίου", "Νικόλαος", "222/2025"));
    touch_later(path("2025/b.dee.json"));
    // Rows are keyed by path, so a renamed file counts as a new one to read and its old row has to
    // go.
    ASSERT_TRUE(QFile::rename(path("2025/Μάρτιος/c.dee.json"), path("2025/Μάρτιος/c2.dee.json")));
    ASSERT_TRUE(QFile::remove(path("bom.dee.json")));
    // The damaged file mended: it now reads.
    save_project(path("2025/broken.dee.json"), candidate("Δημητρίου", "Άννα", "444/2025"));
    touch_later(path("2025/broken.dee.json"));
    // Same bytes, new time: hashed but its row is kept.
    touch_later(path("a.dee.json"));

    const RegisterRefresh changed = refresh();
    // The deleted file costs no reading, and of the five files four are left to list. The count
    // covers files whose bytes were taken in, even where the hash then shows that the stored row
    // still holds.
    EXPECT_EQ(changed.read, 4u); // b, broken, c2, a (hashed only)
    EXPECT_EQ(names(changed), (std::vector<std::string>{"b.dee.json", "broken.dee.json", "c2.dee.json", "a.dee.json"}));
    EXPECT_EQ(find(changed, key("2025/b.dee.json"))->summary.first_name, "Νικόλαος");
    EXPECT_EQ(find(changed, key("2025/broken.dee.json"))->error, "");
    EXPECT_EQ(find(changed, key("2025/broken.dee.json"))->summary.last_name, "Δημητρίου");
    EXPECT_EQ(find(changed, key("2025/Μάρτιος/c2.dee.json"))->summary.last_name, "Αλεξίου");
    EXPECT_EQ(find(changed, key("a.dee.json"))->summary.last_name, "Παπαδοπούλου");

    // And the database holds exactly that: nothing is read on the next open.
    const RegisterRefresh again = refresh();
    EXPECT_EQ(again.read, 0u);
    EXPECT_EQ(names(again), names(changed));
    EXPECT_EQ(find(again, key("2025/b.dee.json"))->summary.first_name, "Νικόλαος");
}

// refresh_file has four outcomes, and each is met below: needs_refresh when there is no usable
// index, outside for a path that is not the register's, a file with its row, and none of these for
// a file that has been deleted.
TEST_F(RegisterIndexTest, OneSavedFileIsBroughtUpToDateAloneAndTheNextRefreshAgrees) {
    const auto reader = [](const FileBytes& file, const std::string& p) { return read_register_content(file, p); };
    // This one object is used both before and after another object has built the database, so it
    // must look at the disk at each call and not remember that there was no index.
    const RegisterIndex index(folder.path());
    // No index yet: only the whole refresh can build one.
    EXPECT_TRUE(index.refresh_file(path("a.dee.json"), reader).needs_refresh);
    refresh();

    // Elsewhere, or not a project file: nothing to do.
    QTemporaryDir elsewhere;
    save_project(QDir(elsewhere.path()).filePath("x.dee.json"), candidate("Ξένου", "Ξ", "999/2025"));
    EXPECT_TRUE(index.refresh_file(QDir(elsewhere.path()).filePath("x.dee.json"), reader).outside);
    // Inside the folder but without a project file's name: reported in the same way as a file from
    // elsewhere.
    EXPECT_TRUE(index.refresh_file(path("notes.json"), reader).outside);

    // Saved again with a new name in it; a new file; a deleted one. Other files changed meanwhile
    // (c) are the whole refresh's to find.
    save_project(path("2025/b.dee.json"), candidate("Γεωργίου", "Νικόλαος", "222/2025"));
    touch_later(path("2025/b.dee.json"));
    save_project(path("2025/d.dee.json"), candidate("Δήμου", "Άννα", "555/2025"));
    ASSERT_TRUE(QFile::remove(path("bom.dee.json")));
    save_project(path("2025/Μάρτιος/c.dee.json"), candidate("Αλεξίου", "Μαρίνα", "333/2025"));
    touch_later(path("2025/Μάρτιος/c.dee.json"));

    const RegisterFileRefresh b = index.refresh_file(path("2025/b.dee.json"), reader);
    ASSERT_TRUE(b.file);
    EXPECT_EQ(b.file->path, key("2025/b.dee.json"));
    EXPECT_EQ(b.file->summary.first_name, "Νικόλαος");
    EXPECT_EQ(register_file_bookings(*b.file).at(0).candidate, "Γεωργίου Νικόλαος");
    const RegisterFileRefresh d = index.refresh_file(path("2025/d.dee.json"), reader);
    ASSERT_TRUE(d.file);
    EXPECT_EQ(d.file->summary.last_name, "Δήμου");
    const RegisterFileRefresh gone = index.refresh_file(path("bom.dee.json"), reader);
    EXPECT_FALSE(gone.file);
    // Neither flag is set although there is no file: the deletion has been dealt with and the
    // caller need not ask for a whole refresh.
    EXPECT_FALSE(gone.outside || gone.needs_refresh);
    // Unchanged since: its stored row, not a reading.
    EXPECT_EQ(index.refresh_file(path("a.dee.json"), reader).file->summary.last_name, "Παπαδοπούλου");

    const RegisterRefresh next = refresh();
    // The count shows that refresh_file stored its rows. Had it only returned them, b and d would
    // be read again and the count would be 3.
    EXPECT_EQ(next.read, 1u); // c alone: b and d are already in the index
    EXPECT_EQ(names(next),
              (std::vector<std::string>{"b.dee.json", "broken.dee.json", "d.dee.json", "c.dee.json", "a.dee.json"}));
    EXPECT_EQ(find(next, key("2025/b.dee.json"))->summary.first_name, "Νικόλαος");
    EXPECT_EQ(find(next, key("2025/Μάρτιος/c.dee.json"))->summary.first_name, "Μαρίνα");
}

TEST_F(RegisterIndexTest, DeletedDamagedOrOtherVersionDatabaseIsBuiltAgainFromTheFiles) {
    const RegisterRefresh first = refresh();
    const QString database = RegisterIndex::database_path_for(folder.path());
    ASSERT_TRUE(QFileInfo::exists(database));
    EXPECT_TRUE(database.startsWith(app_data_dir() + QStringLiteral("/register/")));

    // Expects a rebuild that reads the five files and gives the first listing again. The second
    // refresh inside it makes sure that the new database was kept, since an index that failed to
    // store would be rebuilt once more.
    const auto rebuilt_equal = [&](const char* what) {
        SCOPED_TRACE(what);
        const RegisterRefresh r = refresh();
        EXPECT_TRUE(r.rebuilt);
        EXPECT_EQ(r.read, 5u);
        EXPECT_EQ(names(r), names(first));
        EXPECT_EQ(find(r, key("a.dee.json"))->summary, find(first, key("a.dee.json"))->summary);
        EXPECT_FALSE(refresh().rebuilt);
    };

    ASSERT_TRUE(QFile::remove(database));
    // In WAL mode SQLite keeps recent pages in these side files. Left beside a deleted or replaced
    // database they could mix old contents into the case. They may well not exist, so the results
    // are not checked.
    QFile::remove(database + QStringLiteral("-wal"));
    QFile::remove(database + QStringLiteral("-shm"));
    rebuilt_equal("deleted");

    QFile::remove(database + QStringLiteral("-wal"));
    QFile::remove(database + QStringLiteral("-shm"));
    // Two pages of one repeated byte, without the header by which SQLite knows its files.
    write_file(database, QByteArray(8192, '\x5a'));
    rebuilt_equal("garbage bytes");

    {
        // The block closes the connection before the refresh opens the same database.
        SqliteDatabase db;
        db.open(database);
        // A version higher than the program's own is rebuilt like a lower one: nothing tries to
        // use or convert its tables.
        db.set_user_version(REGISTER_SCHEMA_VERSION + 1);
    }
    rebuilt_equal("another schema version");
}

TEST_F(RegisterIndexTest, HostileNamesReachTheDatabaseOnlyAsValues) {
    // A file name written like SQL stays a name.
    const QString odd = QStringLiteral("x'); DROP TABLE files; --.dee.json");
    save_project(path(odd), candidate("Ο'Νιλ", "Τζον", "555/2025"));
    refresh();
    const RegisterRefresh r = refresh();
    // Reading nothing the second time means that the stored path matched the one on disk, quote
    // and semicolon included. The last name has a quote as well, to take the same way through
    // another column.
    EXPECT_EQ(r.read, 0u);
    ASSERT_NE(find(r, key(odd)), nullptr);
    EXPECT_EQ(find(r, key(odd))->summary.last_name, "Ο'Νιλ");
}

TEST_F(RegisterIndexTest, MissingFolderIsNamedAndACancelledRefreshListsNothing) {
    const RegisterRefresh missing =
        RegisterIndex(path("nowhere")).refresh([](const FileBytes& file, const std::string& p) {
            return read_register_content(file, p);
        });
    // A missing folder is reported in the result, not thrown, with the path in the separators of
    // the platform.
    EXPECT_EQ(missing.folder_error,
              "Ο φάκελος έργων δεν βρέθηκε: " + QDir::toNativeSeparators(path("nowhere")).toStdString());
    EXPECT_TRUE(missing.files.empty());

    // Set before the start, so the refresh has to notice it by itself. The caller gets an empty
    // list marked as cancelled and not a partial one that could pass for the whole folder. The
    // refresh after it finds the five files again.
    const std::atomic<bool> cancel{true};
    const RegisterRefresh cancelled = refresh(&cancel);
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_TRUE(cancelled.files.empty());
    EXPECT_EQ(refresh().files.size(), 5u);
}

TEST_F(RegisterIndexTest, KeepsEachFilesTheoryLessonsAndGivesTheLessonsOfADateRange) {
    refresh();
    const RegisterRefresh r = refresh(); // rows from the database, nothing read
    EXPECT_EQ(r.read, 0u);
    const RegisterFile* a = find(r, key("a.dee.json"));
    ASSERT_NE(a, nullptr);
    const std::vector<Booking> theory = register_file_theory(*a);
    ASSERT_EQ(theory.size(), 2u); // the undated row has no place in time
    // Rows count from 1, days are Julian day numbers and times are minutes after midnight: 08:00
    // is 480 and 08:45 is 525. The vehicle stays empty, as a theory lesson has none.
    for (std::size_t i = 0; i < theory.size(); ++i) {
        EXPECT_EQ(theory[i].candidate, "Παπαδοπούλου Ελένη");
        EXPECT_EQ(theory[i].source, a->path);
        EXPECT_EQ(theory[i].protocol_number, "111/2025");
        EXPECT_EQ(theory[i].category, "B");
        EXPECT_EQ(theory[i].row, static_cast<int>(i) + 1);
        EXPECT_EQ(theory[i].day, QDate(2025, 2, 3).toJulianDay());
        EXPECT_EQ(theory[i].start, 8 * 60);
        EXPECT_EQ(theory[i].end, 8 * 60 + 45);
        EXPECT_EQ(theory[i].vehicle, "");
    }
    const std::vector<Booking> practice = register_file_bookings(*a);
    ASSERT_EQ(practice.size(), 1u);
    EXPECT_EQ(practice[0].protocol_number, "111/2025");
    EXPECT_EQ(practice[0].category, "B");

    const qint64 feb3 = QDate(2025, 2, 3).toJulianDay();
    const qint64 mar10 = QDate(2025, 3, 10).toJulianDay();
    // Gives the size of each block for a range of days that includes both ends. A project without
    // a lesson in the range adds no block, which is why the expected lists are empty and not rows
    // of zeros.
    const auto count = [&](RegisterLessons which, qint64 first, qint64 last) {
        std::vector<std::size_t> sizes;
        for (const BookingBlock& block : register_bookings_between(r.files, which, first, last)) {
            sizes.push_back(block->size());
            for (const Booking& booking : *block) {
                // The source of a booking leads back to its file in the same listing, so the
                // candidate can be checked against the row it came from.
                EXPECT_EQ(booking.candidate, file_candidate_name(*find(r, booking.source)));
                EXPECT_TRUE(booking.day >= first && booking.day <= last);
            }
        }
        return sizes;
    };
    // The three readable projects, each a block.
    EXPECT_EQ(count(RegisterLessons::THEORY, feb3, feb3), (std::vector<std::size_t>{2, 2, 2}));
    EXPECT_EQ(count(RegisterLessons::PRACTICE, feb3, feb3), (std::vector<std::size_t>{}));
    EXPECT_EQ(count(RegisterLessons::PRACTICE, feb3, mar10), (std::vector<std::size_t>{1, 1, 1}));
    // Starting one day after the theory lessons leaves them out, though the practice day is still
    // in the range: the two kinds are not mixed.
    EXPECT_EQ(count(RegisterLessons::THEORY, feb3 + 1, mar10), (std::vector<std::size_t>{}));
    // The files keep what they stored.
    EXPECT_EQ(register_file_theory(*a).size(), 2u);
}

TEST_F(RegisterIndexTest, AnIndexOfTheVersionWithoutTheoryLessonsIsBuiltAgain) {
    // Builds the current database first, so that the block below has a file to turn into the old
    // one.
    refresh();
    {
        // The first version's table, which kept the practice lessons alone.
        SqliteDatabase db;
        db.open(RegisterIndex::database_path_for(folder.path()));
        // The table has to go together with the version number. With the old columns under the
        // current number, the database would claim a layout that it does not have.
        db.execute("DROP TABLE files");
        db.execute("CREATE TABLE files (path TEXT PRIMARY KEY NOT NULL, size INTEGER NOT NULL, modified_ns INTEGER "
                   "NOT NULL, sha256 TEXT NOT NULL, error TEXT NOT NULL, last_name TEXT NOT NULL, first_name TEXT NOT "
                   "NULL, protocols TEXT NOT NULL, theory_dated INTEGER NOT NULL, theory_required INTEGER NOT NULL, "
                   "last_theory_date TEXT NOT NULL, practice_hours REAL NOT NULL, declarations TEXT NOT NULL, "
                   "lessons TEXT NOT NULL) WITHOUT ROWID");
        db.set_user_version(1);
    }
    const RegisterRefresh r = refresh();
    EXPECT_TRUE(r.rebuilt);
    EXPECT_EQ(register_file_theory(*find(r, key("a.dee.json"))).size(), 2u);
}

#ifndef _WIN32 // FIFOs, devices and folder modes are POSIX's
TEST_F(RegisterIndexTest, EntriesThatCannotBeReadAreListedWithTheirReasonWithoutBeingOpened) {
    QDir(folder.path()).mkpath(QStringLiteral("2025/Κλειστός"));
    save_project(path("2025/Κλειστός/e.dee.json"), candidate("Ευθυμίου", "Ε", "555/2025"));
    // Made after the project has been saved inside, which needs a folder that can be written. It
    // stays in scope to the end of the test, so the second refresh meets the same lock.
    const test::LockedFolder locked(path("2025/Κλειστός"));
    ASSERT_TRUE(QFile::link(path("σβησμένο.dee.json"), path("dangling.dee.json")));
    // Opening a FIFO for reading would wait for a writer for ever.
    ASSERT_EQ(::mkfifo(path("σωλήνας.dee.json").toLocal8Bit().constData(), 0644), 0);
    // Reading this device gives zero bytes without end, so a reader that looked for the end of the
    // file would not finish.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path("2025/συσκευή.dee.json")));
    // A link to a project file is read as the file.
    ASSERT_TRUE(QFile::link(path("a.dee.json"), path("link.dee.json")));

    RegisterRefresh r;
    RegisterListing listing;
    // The thread is joined before r and listing are looked at, so they need no mutex. A failed
    // ASSERT in the lambda leaves the lambda alone, and the empty results then fail the checks
    // below.
    std::thread([&] {
        ASSERT_TRUE(test::drop_permission_overrides_on_this_thread());
        r = refresh();
        listing = RegisterIndex(folder.path()).list_files();
    }).join();
    // The locked folder is listed under its own path. The project inside it cannot be seen, so
    // e.dee.json has no entry.
    const std::map<std::string, std::string> expected = {
        {key("2025/Κλειστός"), "Ο φάκελος δεν ανοίγει: δεν υπάρχει δικαίωμα πρόσβασης."},
        {key("dangling.dee.json"), "Ο σύνδεσμος δείχνει σε αρχείο που δεν υπάρχει."},
        {key("σωλήνας.dee.json"), "Δεν είναι αρχείο αλλά σωλήνας (FIFO)."},
        {key("2025/συσκευή.dee.json"), "Δεν είναι αρχείο αλλά συσκευή."},
    };
    std::map<std::string, std::string> entries;
    for (const RegisterFile& file : r.files) {
        // The broken file and the one with the mark also carry an error, but they were opened and
        // read. The flag separates them from entries that could not be read as files.
        if (file.unreadable_entry) {
            entries[file.path] = file.error;
        }
    }
    EXPECT_EQ(entries, expected);
    EXPECT_EQ(r.files.size(), 6u + expected.size()); // a, b, c, broken, bom, link and the four
    ASSERT_NE(find(r, key("link.dee.json")), nullptr);
    EXPECT_EQ(find(r, key("link.dee.json"))->summary.last_name, "Παπαδοπούλου");
    // Entries that could not be read are sorted in among the others by path, not added at the end.
    EXPECT_TRUE(std::is_sorted(r.files.begin(), r.files.end(),
                               [](const RegisterFile& x, const RegisterFile& y) { return x.path < y.path; }));

    // The listing that a refresh compares with the last picture names them too.
    std::map<std::string, std::string> listed;
    for (const RegisterListing::Entry& entry : listing.unreadable) {
        listed[entry.path] = entry.reason;
    }
    EXPECT_EQ(listed, expected);

    // Never kept in the index: a second refresh lists them again, from the folder.
    RegisterRefresh again;
    std::thread([&] {
        ASSERT_TRUE(test::drop_permission_overrides_on_this_thread());
        again = refresh();
    }).join();
    EXPECT_EQ(again.read, 0u);
    EXPECT_EQ(again.files.size(), r.files.size());
}

TEST_F(RegisterIndexTest, AFolderThatCannotBeListedIsNamedWithItsReason) {
    const test::LockedFolder locked(path("Κλειστός"));
    RegisterRefresh r;
    RegisterListing listing;
    std::thread([&] {
        ASSERT_TRUE(test::drop_permission_overrides_on_this_thread());
        r = RegisterIndex(locked.path()).refresh([](const FileBytes& file, const std::string& p) {
            return read_register_content(file, p);
        });
        listing = RegisterIndex(locked.path()).list_files();
    }).join();
    EXPECT_EQ(r.folder_error,
              "Ο φάκελος έργων δεν διαβάστηκε: " + locked.path().toStdString() + ": δεν υπάρχει δικαίωμα πρόσβασης");
    EXPECT_TRUE(r.files.empty());
    // The flag is set for a folder that exists but cannot be listed, so it means that there is no
    // listing to compare with, not that the folder is gone.
    EXPECT_TRUE(listing.folder_missing);
}

// The index is a help and not a condition: where it cannot be stored, the refresh still gives the
// full listing and puts the reason into index_error.
TEST_F(RegisterIndexTest, AnIndexThatCannotBeKeptLeavesTheFilesReadFromThemselves) {
    const RegisterRefresh expected = refresh();
    struct Case {
        const char* name;
        QString database;
        const char* reason;
    };
    // An ordinary file used as a folder in the first case's path, so that opening the database
    // below it fails.
    const QString in_the_way = data_home.filePath(QStringLiteral("file"));
    write_file(in_the_way, "x");
    const std::vector<Case> cases = {
        {"a file where the folder should be", in_the_way + QStringLiteral("/index.sqlite"),
         "μέρος της διαδρομής δεν είναι φάκελος"},
        {"a damaged index in a folder that cannot be written", data_home.filePath(QStringLiteral("ro/index.sqlite")),
         "δεν υπάρχει δικαίωμα πρόσβασης"},
    };
    QDir().mkpath(data_home.filePath(QStringLiteral("ro")));
    write_file(data_home.filePath(QStringLiteral("ro/index.sqlite")), QByteArray(8192, '\x5a'));
    // Comes after the damaged index has been written. Without write permission on the folder, the
    // bad database can be neither deleted nor replaced, so the rebuild that helps elsewhere is not
    // open to it.
    QFile::setPermissions(data_home.filePath(QStringLiteral("ro")), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QFile::setPermissions(data_home.filePath(QStringLiteral("ro/index.sqlite")), QFileDevice::ReadOwner);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RegisterRefresh r;
        std::thread([&] {
            ASSERT_TRUE(test::drop_permission_overrides_on_this_thread());
            r = RegisterIndex(folder.path(), c.database).refresh([](const FileBytes& file, const std::string& p) {
                return read_register_content(file, p);
            });
        }).join();
        EXPECT_EQ(r.index_error, "Το ευρετήριο των έργων δεν κρατήθηκε (" +
                                     QDir::toNativeSeparators(c.database).toStdString() + ": " + c.reason +
                                     "): τα έργα διαβάστηκαν απευθείας από τα αρχεία.");
        EXPECT_EQ(names(r), names(expected));
        // With no index kept, the five files have to be read at each refresh.
        EXPECT_EQ(r.read, 5u);
        ASSERT_NE(find(r, key("a.dee.json")), nullptr);
        EXPECT_EQ(find(r, key("a.dee.json"))->summary, find(expected, key("a.dee.json"))->summary);
        EXPECT_EQ(register_file_bookings(*find(r, key("a.dee.json"))).size(), 1u);
        // One saved file: the index can only say that it cannot help.
        EXPECT_TRUE(
            RegisterIndex(folder.path(), c.database)
                .refresh_file(path("a.dee.json"), [](const FileBytes& file,
                                                     const std::string& p) { return read_register_content(file, p); })
                .needs_refresh);
    }
    // Write permission on the folder is needed to delete what is in it, so it is given back for
    // the clean-up.
    QFile::setPermissions(data_home.filePath(QStringLiteral("ro")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // A full disk: the index cannot grow.
    QFile::remove(RegisterIndex::database_path_for(folder.path()));
    RegisterRefresh full;
    {
        // The limit lasts for this block alone, so the checks and the last two refreshes run
        // without it.
        const test::FileSizeLimit limit(0);
        full = refresh();
    }
    EXPECT_EQ(names(full), names(expected));
    EXPECT_EQ(full.index_error.rfind("Το ευρετήριο των έργων δεν κρατήθηκε (", 0), 0u) << full.index_error;
    // The reason stands in the middle of the message, after the database path, so it is searched
    // for and not compared from the start.
    EXPECT_NE(full.index_error.find(": το αρχείο ξεπερνά το μέγιστο μέγεθος που επιτρέπεται): "), std::string::npos)
        << full.index_error;
    // Room again: the index is built and kept.
    const RegisterRefresh kept = refresh();
    EXPECT_EQ(kept.index_error, "");
    // Reading nothing proves that the index was stored. An empty index_error alone would not show
    // that.
    EXPECT_EQ(refresh().read, 0u);
}
#endif

TEST_F(RegisterIndexTest, SeveralRefreshesAtOnceOnAFolderWithoutAnIndexAllSucceed) {
    // Adds thirty files to the five of the fixture, 35 in all, so that building the index takes
    // longer and the threads overlap more.
    for (int i = 0; i < 30; ++i) {
        save_project(path(QStringLiteral("2025/x%1.dee.json").arg(i)),
                     candidate("Χ" + std::to_string(i), "Ψ", std::to_string(600 + i) + "/2025"));
    }
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        // A new database name per round, so that each round starts without an index and its six
        // threads compete to create it.
        const QString database = data_home.filePath(QStringLiteral("round%1.sqlite").arg(round));
        std::vector<RegisterRefresh> results(6);
        std::vector<std::string> failures(results.size());
        std::vector<std::thread> threads;
        for (std::size_t t = 0; t < results.size(); ++t) {
            // t is captured by value, since the loop moves on while the thread runs. Each thread
            // writes its own element of results and failures, so no mutex is needed.
            threads.emplace_back([&, t] {
                try {
                    results[t] =
                        RegisterIndex(folder.path(), database).refresh([](const FileBytes& file, const std::string& p) {
                            return read_register_content(file, p);
                        });
                } catch (const std::exception& error) {
                    // An exception that left the thread's function would end the whole program.
                    // Its text is kept and compared after the join.
                    failures[t] = error.what();
                }
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        for (std::size_t t = 0; t < results.size(); ++t) {
            EXPECT_EQ(failures[t], "");
            // A refresh that found the database busy and fell back on the files would also list 35
            // of them. The empty index_error rules that out: each of the six has to get along with
            // the shared index.
            EXPECT_EQ(results[t].index_error, "");
            EXPECT_EQ(results[t].files.size(), 35u);
        }
    }
}
