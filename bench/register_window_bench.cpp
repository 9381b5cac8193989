// The register window's peak memory once it lists a folder of projects, and how long the window
// takes to show a refresh and a saved project (bench/register.sh makes the folder with
// bench_register generate and runs this after the index figures).
//
//   bench_register_window DIR

#include "core/project_file.h"
#include "ui/register_window.h"
#include "ui/school_register.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <fstream>
#include <string>

namespace {

using namespace korvel;

double ms_since(const QElapsedTimer& timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// Reads the kernel's high-water mark for resident memory, which does not fall when memory is
// freed. The substring skips the six characters of "VmHWM:", and stol passes over the blanks and
// stops at the unit. Returns -1 if the line is not found.
long peak_rss_kb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

int window(int argc, char** argv, const QString& folder) {
    QApplication app(argc, argv);
    ui::SchoolRegister school_register;
    school_register.set_folder(folder);
    ui::RegisterWindow window(school_register, {}, nullptr);
    window.show();
    QElapsedTimer timer;
    timer.start();
    // Listing happens while the event loop runs, so both conditions are polled for up to two
    // minutes: the register has a snapshot and the window shows rows from it.
    if (!QTest::qWaitFor([&] { return school_register.snapshot() != nullptr && window.visible_rows() > 0; }, 120000)) {
        std::fprintf(stderr, "the register did not list the folder\n");
        return 1;
    }
    // Gives work queued behind the first visible rows a chance to run before the peak memory is
    // read.
    QTest::qWait(200);
    std::printf("%-28s %9.1f ms\n%-28s %9ld KB (VmHWM, %d rows)\n", "window listed the folder", ms_since(timer),
                "register window peak memory", peak_rss_kb(), window.visible_rows());

    // From the request to the window showing the new picture: the median of a few runs.
    constexpr int RUNS = 9;
    // The clock covers the whole request, including any loading and editing done in it, and the
    // wait for the register to finish. The run number lets a request choose a different file each
    // time. RUNS is odd, so element 4 of the nine sorted values is the median.
    const auto median_ms = [&](const std::function<void(int)>& request) {
        std::vector<double> runs;
        for (int run = 0; run < RUNS; ++run) {
            QElapsedTimer one;
            one.start();
            request(run);
            school_register.wait();
            runs.push_back(ms_since(one));
        }
        std::sort(runs.begin(), runs.end());
        return runs[RUNS / 2];
    };
    std::printf("%-28s %9.1f ms  (index, lessons and clashes, shown)\n", "refresh, nothing changed",
                median_ms([&](int) { school_register.refresh(); }));
    // Both edit measurements below choose their files from this one list, however often the
    // register refreshes meanwhile.
    const auto snapshot = school_register.snapshot();
    std::vector<double> saves;
    // Measured before the printf rather than inside it: this call fills the list of save times
    // that the printf reads, and the order in which arguments are evaluated is not fixed.
    const double saved_ms = median_ms([&](int run) {
        // Nine neighbouring files from the middle are edited once each: 2500 to 2508 in a folder
        // of 5,000.
        const QString path =
            QString::fromStdString(snapshot->files[snapshot->files.size() / 2 + static_cast<std::size_t>(run)].path);
        Project project = load_project(path);
        project.student.first_name += " Α";
        QElapsedTimer save;
        save.start();
        save_project(path, project);
        saves.push_back(ms_since(save));
        school_register.file_saved(path);
    });
    std::sort(saves.begin(), saves.end());
    std::printf("%-28s %9.1f ms  (the project's own save %.1f ms of it; then its row, the lessons and clashes, "
                "shown)\n",
                "one project saved", saved_ms, saves[saves.size() / 2]);
    std::printf("%-28s %9.1f ms  (found by the refresh's walk, then as above)\n", "one project changed elsewhere",
                median_ms([&](int run) {
                    // Starts a third of the way in, at 1666 of 5,000, clear of the files edited
                    // above.
                    const QString path = QString::fromStdString(
                        snapshot->files[snapshot->files.size() / 3 + static_cast<std::size_t>(run)].path);
                    Project project = load_project(path);
                    project.student.first_name += " Γ";
                    save_project(path, project);
                    // The register is not given the path here, unlike file_saved above, so the
                    // refresh has to find the change itself.
                    school_register.refresh();
                }));
    std::printf("%-28s %9ld KB (VmHWM)\n", "peak memory after all", peak_rss_kb());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Checked before QApplication exists, so Qt options on the command line count as arguments and
    // are refused.
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_register_window DIR\n");
        return 2;
    }
    return window(argc, argv, QString::fromLocal8Bit(argv[1]));
}
