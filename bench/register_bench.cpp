// The school register on a large school: the bench folder of bench/school_folder.h, 5,000
// projects and six instructors.
//
//   bench_register generate DIR [COUNT]   writes the projects
//   bench_register index DIR              first index, re-open unchanged, one changed file, and the
//                                         double-booking check of one candidate against all others
//   bench_register reopen DIR             twenty re-opens of an indexed folder (for a profiler)
//   bench_register changed DIR            twenty re-opens, each after one file was touched
//
// bench/register.sh runs both in a temporary data folder. A plain timing program: it
// reports figures, not a comparison between runs.

#include "core/booking_conflicts.h"
#include "core/project_file.h"
#include "exporter/register_declarations.h"
#include "school_folder.h"
#include "storage/register_index.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using namespace korvel;

double ms_since(const QElapsedTimer& timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

RegisterRefresh timed_refresh(const RegisterIndex& index, const char* what) {
    QElapsedTimer timer;
    timer.start();
    RegisterRefresh refresh = index.refresh(read_register_file);
    std::printf("%-28s %9.1f ms  (%zu files, %zu read%s)\n", what, ms_since(timer), refresh.files.size(), refresh.read,
                refresh.rebuilt ? ", built anew" : "");
    return refresh;
}

int index(const QString& folder) {
    const RegisterIndex register_index(folder);
    QFile::remove(register_index.database_path());
    QFile::remove(register_index.database_path() + QStringLiteral("-wal"));
    QFile::remove(register_index.database_path() + QStringLiteral("-shm"));
    timed_refresh(register_index, "first index");
    timed_refresh(register_index, "re-open, nothing changed");
    RegisterRefresh refresh = timed_refresh(register_index, "re-open, nothing changed");

    // One project edited and saved again.
    const QString changed = QString::fromStdString(refresh.files[refresh.files.size() / 2].path);
    Project project = load_project(changed);
    project.student.first_name += " Α";
    save_project(changed, project);
    QFile touched(changed);
    touched.open(QIODevice::ReadWrite);
    touched.setFileTime(QDateTime::currentDateTime().addSecs(10), QFileDevice::FileModificationTime);
    touched.close();
    refresh = timed_refresh(register_index, "re-open, one file changed");

    // What the lesson book does after it saves a project: that file's row alone.
    const QString saved = QString::fromStdString(refresh.files[refresh.files.size() / 3].path);
    Project saved_project = load_project(saved);
    saved_project.student.first_name += " Β";
    save_project(saved, saved_project);
    QElapsedTimer one;
    one.start();
    const RegisterFileRefresh row = register_index.refresh_file(saved, read_register_file);
    std::printf("%-28s %9.1f ms  (%s)\n", "one saved file, its row", ms_since(one),
                row.file ? "read and stored" : "not updated");

    // The practice window's check on each edit: one candidate's lessons against all others.
    const std::string own_source = changed.toStdString();
    const std::vector<Booking> own = practice_bookings(project, {});
    QElapsedTimer timer;
    timer.start();
    std::vector<BookingBlock> bookings = take_register_bookings(refresh.files);
    const double decode_ms = ms_since(timer);
    timer.restart();
    const BookingIndex others(std::move(bookings));
    const double build_ms = ms_since(timer);
    constexpr int RUNS = 1000;
    std::size_t found = 0;
    timer.restart();
    for (int run = 0; run < RUNS; ++run) {
        found += others.conflicts_of(own, own_source).size();
    }
    std::printf("%-28s %9.4f ms  (%zu lessons against %zu, %zu clashes; index built once in %.1f ms after "
                "%.1f ms of decoding)\n",
                "conflict check, one project", ms_since(timer) / RUNS, own.size(), others.size(), found / RUNS,
                build_ms, decode_ms);
    timer.restart();
    const std::size_t pairs = others.all_conflicts().size();
    std::printf("%-28s %9.1f ms  (%zu pairs)\n", "all clashes of the folder", ms_since(timer), pairs);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc >= 3 ? argv[1] : "";
    const QString folder = argc >= 3 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (mode == "generate") {
        return bench::generate_school_folder(folder, {argc >= 4 ? std::atoi(argv[3]) : 5000, 6});
    }
    if (mode == "index") {
        return index(folder);
    }
    if (mode == "reopen") {
        // For a profiler: re-opens of an indexed folder, nothing changed.
        const RegisterIndex register_index(folder);
        for (int run = 0; run < 20; ++run) {
            timed_refresh(register_index, "re-open, nothing changed");
        }
        return 0;
    }
    if (mode == "changed") {
        // For a profiler: re-opens after one file was touched.
        const RegisterIndex register_index(folder);
        RegisterRefresh refresh = register_index.refresh(read_register_file);
        for (int run = 0; run < 20; ++run) {
            QFile touched(QString::fromStdString(refresh.files[static_cast<std::size_t>(run) * 7].path));
            touched.open(QIODevice::ReadWrite);
            touched.setFileTime(QDateTime::currentDateTime().addSecs(run + 10), QFileDevice::FileModificationTime);
            touched.close();
            timed_refresh(register_index, "re-open, one file changed");
        }
        return 0;
    }
    std::fprintf(stderr, "usage: bench_register generate|index|reopen|changed DIR [COUNT]\n");
    return 2;
}
