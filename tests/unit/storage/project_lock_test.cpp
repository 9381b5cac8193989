// The lock beside an open project: its name and text, who holds it, when it is stale, and that it
// is written whole, by one writer only, and removed only by its own writer.
#include "greek_locale.h"
#include "storage/project_lock.h"
#include "storage/storage_error.h"
#include "storage/this_computer.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <atomic>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using korvel::LockClock;
using korvel::LockHolder;
using korvel::LockState;

} // namespace

namespace korvel {
// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// LockHolder. Without it a failed comparison of holders would print raw bytes instead of the
// lock's text.
void PrintTo(const LockHolder& holder, std::ostream* out) {
    *out << lock_file_text(holder);
}
} // namespace korvel

namespace {

// Goes through char8_t because a path built from a plain std::string is read in the active code
// page on Windows, which would garble the Greek names.
fs::path fs_path(const QString& path) {
    const QByteArray utf8 = path.toUtf8();
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

// As text: this GoogleTest prints no char8_t strings.
std::string utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// Binary mode keeps line ends as they are on disk. A missing file gives an empty text, which
// parse_lock_file refuses, so a lost lock shows up as a failed comparison and not as an exception.
std::string read_text(const fs::path& path) {
    std::ifstream stream(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), {}};
}

void write_text(const fs::path& path, const std::string& text) {
    std::ofstream stream(path, std::ios::binary);
    stream << text;
}

// 14/05/2026 07:30:00 UTC.
const LockClock::time_point MAY_14 = sys_days(year(2026) / 5 / 14) + hours(7) + minutes(30);

// A process of this computer that runs until the test ends, or one that has already ended.
class OtherProcess {
public:
    explicit OtherProcess(bool keep_running) {
#ifdef _WIN32
        // A program every Windows has, which runs until it is ended.
        process_.start(QStringLiteral("notepad.exe"), {});
#else
        process_.start(QStringLiteral("sleep"), {QStringLiteral("60")});
#endif
        // EXPECT and not ASSERT, because a fatal GoogleTest assertion returns from its function
        // and cannot be used in a constructor.
        EXPECT_TRUE(process_.waitForStarted(5000));
        // Taken while the process runs: QProcess reports 0 once it has ended, and the ended case
        // needs the id that the process had.
        pid_ = process_.processId();
        if (!keep_running) {
            process_.kill();
            EXPECT_TRUE(process_.waitForFinished(5000)); // reaped: the id names no process now
        }
    }
    // Waits after the kill so that QProcess is not destroyed with its program still running. For a
    // process that has already ended both calls have nothing left to do.
    ~OtherProcess() {
        process_.kill();
        process_.waitForFinished(5000);
    }
    std::int64_t pid() const { return pid_; }

private:
    QProcess process_;
    std::int64_t pid_ = 0;
};

// Gives each test an empty folder, the path of a project in it and this process as holder. The
// project file itself is not created: the lock works from the path alone, and a folder that is
// empty after a release shows that no temporary stayed behind.
class ProjectLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        project_ = fs_path(dir_.filePath(QStringLiteral("Παπαδόπουλος_B.dee.json")));
        // Lock files keep whole seconds.
        self_ = korvel::this_lock_holder(floor<seconds>(LockClock::now()));
    }
    fs::path lock_file() const { return korvel::project_lock_path(project_); }
    // Lists whatever is in the folder, lock and temporaries alike, and sorts it because
    // directory_iterator promises no order.
    std::vector<std::string> folder_names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(project_.parent_path())) {
            names.push_back(utf8(entry.path().filename()));
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    QTemporaryDir dir_;
    fs::path project_;
    LockHolder self_;
};

TEST_F(ProjectLockTest, LockFileSitsBesideTheProjectUnderLibreOfficesName) {
    EXPECT_EQ(lock_file().parent_path(), project_.parent_path());
    EXPECT_EQ(utf8(lock_file().filename()), ".~lock.Παπαδόπουλος_B.dee.json#");
    EXPECT_EQ(utf8(korvel::project_lock_path(fs_path(QStringLiteral("έργο.dee.json")))), ".~lock.έργο.dee.json#");
}

TEST_F(ProjectLockTest, TimesAreWrittenInUtcToTheSecondUnderEveryLocale) {
    ASSERT_TRUE(korvel::test::greek_locale_available());
    for (const bool greek : {false, true}) {
        std::optional<korvel::test::GreekLocale> locale;
        if (greek) {
            locale.emplace();
        }
        // Fractions are cut, not rounded: 07:30:00.999 is written as 07:30:00.
        EXPECT_EQ(korvel::utc_time_text(MAY_14 + milliseconds(999)), "2026-05-14T07:30:00Z");
        EXPECT_EQ(korvel::utc_time_text(sys_days(year(2024) / 2 / 29) + hours(23) + minutes(59) + seconds(59)),
                  "2024-02-29T23:59:59Z");
        EXPECT_EQ(korvel::parse_utc_time("2026-05-14T07:30:00Z"), MAY_14);
    }
    // The parser takes the one written form only. Refused in turn are an empty text, a missing Z,
    // a space for the T, the 30th of February, hour 24, a one-digit month and a letter among the
    // seconds.
    for (const char* refused : {"", "2026-05-14T07:30:00", "2026-05-14 07:30:00Z", "2026-02-30T07:30:00Z",
                                "2026-05-14T24:00:00Z", "2026-5-14T07:30:00Z", "2026-05-14T07:30:0xZ"}) {
        EXPECT_FALSE(korvel::parse_utc_time(refused).has_value()) << refused;
    }
}

TEST_F(ProjectLockTest, TextHoldsUserComputerProcessAndTimeAndReadsBack) {
    const LockHolder holder{"Γιάννης, Γραμματεία", "ΓΡΑΦΕΙΟ-2", 4242, MAY_14};
    const std::string text = korvel::lock_file_text(holder);
    EXPECT_EQ(text, "{\n  \"user\": \"Γιάννης, Γραμματεία\",\n  \"host\": \"ΓΡΑΦΕΙΟ-2\",\n  \"pid\": 4242,\n"
                    "  \"since\": \"2026-05-14T07:30:00Z\"\n}");
    EXPECT_EQ(korvel::parse_lock_file(text), holder);

    // A user name that is not UTF-8 (a legacy account) still gives a lock that reads back.
    const std::string odd = korvel::lock_file_text({"caf\xe9", "pc", 1, MAY_14});
    // The byte e9 begins a longer sequence in UTF-8 and nothing follows it, so the name cannot be
    // kept as it is. The checks therefore ask for a readable lock and the right process id, and
    // leave the user text open.
    ASSERT_TRUE(korvel::parse_lock_file(odd).has_value());
    EXPECT_EQ(korvel::parse_lock_file(odd)->pid, 1);

    // Valid JSON is not enough: the process id must be present and a number, and the time must be
    // in the UTC form. An array and a comma-separated line are refused as well.
    for (const char* refused :
         {"", "garbage", "[]", "{\"user\":\"a\",\"host\":\"b\",\"pid\":\"1\",\"since\":\"2026-05-14T07:30:00Z\"}",
          "{\"user\":\"a\",\"host\":\"b\",\"since\":\"2026-05-14T07:30:00Z\"}",
          "{\"user\":\"a\",\"host\":\"b\",\"pid\":1,\"since\":\"14.05.2026 07:30\"}",
          ",giannis,GRAFEIO-2,14.05.2026 07:30,"}) {
        EXPECT_FALSE(korvel::parse_lock_file(refused).has_value()) << refused;
    }
}

TEST_F(ProjectLockTest, InspectionTellsFreeOwnStaleAndHeld) {
    const OtherProcess running(true);
    const OtherProcess ended(false);
    const LockClock::time_point now = LockClock::now();
    const LockClock::time_point started = korvel::boot_time();
    struct Case {
        const char* what;
        std::optional<std::string> file; // none: no lock file
        LockClock::time_point at;        // when the inspection happens
        LockState expected;
    };
    auto lock = [](std::string host, std::int64_t pid, LockClock::time_point since) {
        return korvel::lock_file_text({"giannis", std::move(host), pid, since});
    };
    // Raises ASCII letters only. The bytes of a Greek host name in UTF-8 lie outside a to z and
    // pass through unchanged, so the name stays valid.
    std::string upper_host = self_.host;
    std::transform(upper_host.begin(), upper_host.end(), upper_host.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
    // Our own process id on this host wins over age, hence OWN at 30 hours. For another process of
    // this computer the lock is stale if the process has ended, if it was written before the start
    // or if it is over a day old. For another computer age alone decides, as its process ids mean
    // nothing on this one. The case around the start is just two hours old and names a running
    // process, so only the start time can make it stale.
    const Case cases[] = {
        {"no lock file", std::nullopt, now, LockState::FREE},
        {"this process, host in other case", lock(upper_host, self_.pid, now - hours(30)), now, LockState::OWN},
        {"this computer, process running", lock(self_.host, running.pid(), now - minutes(1)), now, LockState::HELD},
        {"this computer, process ended", lock(self_.host, ended.pid(), now - minutes(1)), now, LockState::STALE},
        {"this computer, written before it started", lock(self_.host, running.pid(), started - hours(1)),
         started + hours(1), LockState::STALE},
        {"this computer, running but older than a day", lock(self_.host, running.pid(), now - hours(25)), now,
         LockState::STALE},
        {"another computer, 23 hours old", lock("ΓΡΑΦΕΙΟ-2", running.pid(), now - hours(23)), now, LockState::HELD},
        {"another computer, 25 hours old", lock("ΓΡΑΦΕΙΟ-2", running.pid(), now - hours(25)), now, LockState::STALE},
        {"another computer, its clock ahead", lock("ΓΡΑΦΕΙΟ-2", ended.pid(), now + hours(3)), now, LockState::HELD},
        {"another computer, same process id as ours", lock("ΓΡΑΦΕΙΟ-2", self_.pid, now), now, LockState::HELD},
        {"damaged lock file", std::string("{\"user\": \"giann"), now, LockState::STALE},
        {"empty lock file", std::string(), now, LockState::STALE},
    };
    ASSERT_FALSE(self_.host.empty());
    for (const Case& c : cases) {
        // Clears the lock of the case before, so that a case without a file really finds none.
        fs::remove(lock_file());
        if (c.file) {
            write_text(lock_file(), *c.file);
        }
        const korvel::LockInspection found = korvel::inspect_project_lock(project_, self_, c.at);
        EXPECT_EQ(found.state, c.expected) << c.what;
        if (c.expected == LockState::HELD) {
            EXPECT_EQ(found.holder.user, "giannis") << c.what;
        }
    }
}

TEST_F(ProjectLockTest, ThisComputerNamesItsAccountAndSeesItsProcesses) {
    EXPECT_FALSE(korvel::current_user_name().empty());
    EXPECT_FALSE(korvel::computer_name().empty());
    EXPECT_EQ(korvel::current_process_id(), QCoreApplication::applicationPid());
    EXPECT_TRUE(korvel::process_running(korvel::current_process_id()));
    const OtherProcess ended(false);
    EXPECT_FALSE(korvel::process_running(ended.pid()));
    // POSIX kill() takes 0 and negative ids as process groups, so a check that passed them on
    // could find something running. They must be answered as no process.
    EXPECT_FALSE(korvel::process_running(0));
    EXPECT_FALSE(korvel::process_running(-5));
#ifndef _WIN32
    EXPECT_TRUE(korvel::process_running(1)); // init: another account's process still counts
#endif
    EXPECT_LT(korvel::boot_time(), LockClock::now());
    EXPECT_GT(korvel::boot_time(), LockClock::time_point{});
}

TEST_F(ProjectLockTest, AcquiringWritesOnlyAFreeLockUnlessTakingOver) {
    const LockHolder other{"maria", "ΓΡΑΦΕΙΟ-2", 77, MAY_14};
    std::optional<korvel::ProjectLock> first = korvel::ProjectLock::acquire(project_, self_, false);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(korvel::parse_lock_file(read_text(lock_file())), self_);
    EXPECT_EQ(first->project(), project_);

    // A held lock is an ordinary outcome, reported by an empty optional. Exceptions are for a lock
    // that cannot be written, as the last test shows.
    EXPECT_FALSE(korvel::ProjectLock::acquire(project_, other, false).has_value());
    EXPECT_EQ(korvel::parse_lock_file(read_text(lock_file())), self_) << "a refused writer changed the lock";

    std::optional<korvel::ProjectLock> second = korvel::ProjectLock::acquire(project_, other, true);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(korvel::parse_lock_file(read_text(lock_file())), other);

    first->release(); // overwritten by the one who took over: theirs stays
    EXPECT_EQ(korvel::parse_lock_file(read_text(lock_file())), other);
    // The moved-from object is destroyed while the lock is in force, so ownership must leave it
    // with the move. Otherwise the reset would delete the file that moved still stands for.
    korvel::ProjectLock moved = std::move(*second);
    second.reset(); // a moved-from lock releases nothing
    EXPECT_TRUE(fs::exists(lock_file()));
    moved.release();
    EXPECT_FALSE(fs::exists(lock_file()));
    EXPECT_EQ(folder_names(), std::vector<std::string>{}) << "temporaries were left behind";
}

TEST_F(ProjectLockTest, DestroyingTheLockReleasesIt) {
    {
        const auto lock = korvel::ProjectLock::acquire(project_, self_, false);
        ASSERT_TRUE(lock.has_value());
        EXPECT_TRUE(fs::exists(lock_file()));
    }
    EXPECT_FALSE(fs::exists(lock_file()));
}

TEST_F(ProjectLockTest, OfWritersRacingForAFreeLockExactlyOneWins) {
    for (int round = 0; round < 40; ++round) {
        std::atomic<int> winners = 0;
        std::atomic<bool> go = false;
        std::vector<std::optional<korvel::ProjectLock>> locks(4);
        std::vector<std::thread> threads;
        for (int i = 0; i < 4; ++i) {
            threads.emplace_back([&, i] {
                // Spins until go is set, so that the four threads call acquire as close together
                // as possible. Waiting for the start of each thread in turn would let the first
                // one win without a race.
                while (!go) {
                }
                // Each thread writes its own element and the vector is not resized, so the slots
                // need no mutex. Racer i signs with process id i + 1, which leads from the file
                // back to its slot: id 3 on disk means that locks[2] must be the winner.
                locks[i] =
                    korvel::ProjectLock::acquire(project_, {"u" + std::to_string(i), "pc", i + 1, MAY_14}, false);
                winners += locks[i].has_value() ? 1 : 0;
            });
        }
        go = true;
        for (std::thread& thread : threads) {
            thread.join();
        }
        ASSERT_EQ(winners, 1) << "round " << round;
        const auto holder = korvel::parse_lock_file(read_text(lock_file()));
        ASSERT_TRUE(holder.has_value());
        ASSERT_TRUE(locks[holder->pid - 1].has_value()) << "the lock on disk is not the winner's";
        locks.clear(); // the winner releases
        ASSERT_FALSE(fs::exists(lock_file()));
    }
    EXPECT_EQ(folder_names(), std::vector<std::string>{});
}

TEST_F(ProjectLockTest, ALockThatCannotBeWrittenIsAGreekError) {
    // The folder λείπει does not exist, so the lock file cannot be created in it. The message
    // names the lock file without its folder.
    const fs::path nowhere = project_.parent_path() / fs::path(u8"λείπει") / fs::path(u8"έργο.dee.json");
    try {
        korvel::ProjectLock::acquire(nowhere, self_, false);
        FAIL() << "no error";
    } catch (const korvel::StorageError& error) {
        // The reason in Greek too, from the error number: never the system's English.
        EXPECT_EQ(std::string(error.what()), "Δεν ήταν δυνατό να γραφτεί το αρχείο κλειδώματος .~lock.έργο.dee.json#: "
                                             "δεν υπάρχει τέτοιο αρχείο ή φάκελος");
    }
}

} // namespace
