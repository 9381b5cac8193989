// Opening the practice lessons window of a four-protocol project: from the click on "Πρακτικά
// μαθήματα" to the window's first paint, in the real windows under the offscreen platform.
//
//   bench_practice_open --write PROJECT   writes the project: four protocols (B, A1, C, D), every
//                                         theory row dated and timed, every practice program
//                                         filled with its lessons
//   bench_practice_open PROJECT [OPENS]   opens the project, then the practice window OPENS times
//                                         (default 10), closing it with "Κλείσιμο" in between
//
// Prints one line per open (wall and processor time, milliseconds) and a summary.
// bench/window_actions.sh runs fresh processes and keeps the first open of each.
#include "bench/window_bench_support.h"
#include "core/catalogue.h"
#include "core/project_assembly.h"
#include "core/project_file.h"
#include "ui/app_style.h"
#include "ui/practice_lessons_window.h"
#include "ui/qt_greek_texts.h"
#include "ui/tavrin_app.h"

#include <QDate>
#include <QPushButton>
#include <QTest>
#include <QTime>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Each call loads the catalogue again from the directory fixed at build time, so writing the
// project and opening it work from the same category data.
korvel::CategoryCatalogue catalogue() {
    return korvel::CategoryCatalogue::load(QStringLiteral(KORVEL_DATA_DIR));
}

std::string day_text(const QDate& day) {
    return day.toString(QStringLiteral("dd/MM/yyyy")).toStdString();
}

// Takes minutes after midnight: 525 gives "08:45". QTime wraps at 24 hours, so a value of 1440 or
// more would come out as an early time of the same day.
std::string time_text(int minutes) {
    return QTime(0, 0).addSecs(minutes * 60).toString(QStringLiteral("HH:mm")).toStdString();
}

// A finished project: theory rows four a day from 2 September, then the practice lessons of each
// protocol, two teaching hours a day, after the last theory day.
int write_project(const QString& path) {
    const korvel::CategoryCatalogue categories = catalogue();
    struct Protocol {
        const char* number;
        const char* category;
        const char* training;
        const char* practice_category;
        const char* plate;
        int practice_lessons;
    };
    // The training text is the key handed to generate_lesson_rows and so decides how many theory
    // rows a protocol gets. Main checks for exactly four programs, both after loading and in the
    // practice window, so adding or removing a row here means changing both checks.
    const Protocol protocols[] = {{"111/2024", "B", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β", "B", "ΙΚΥ-1234", 20},
                                  {"222/2024", "A1", "ΜΟΤΟ", "A1", "ΙΚΥ-5678", 12},
                                  {"333/2024", "C", "ΕΠΑΓΓΕΛΜΑΤΙΚΗ C", "C", "ΙΚΥ-9012", 16},
                                  {"444/2024", "D", "ΕΠΑΓΓΕΛΜΑΤΙΚΗ D", "D", "ΙΚΥ-3456", 16}};
    const std::string instructor = "1021 / Ιωάννου Ιωάννης / ΕΦΚΑ";
    korvel::WindowState state;
    state.candidate.last_name = "ΠΑΠΑΔΟΠΟΥΛΟΣ";
    state.candidate.first_name = "ΓΕΩΡΓΙΟΣ";
    state.candidate.father_name = "ΙΩΑΝΝΗΣ";
    state.settings.instructors = {instructor, "1022 / Νικολάου Μαρία / ΕΦΚΑ"};
    korvel::Json vehicles = korvel::Json::array();
    for (const Protocol& p : protocols) {
        vehicles.push_back({{"plate", p.plate}, {"category", p.practice_category}});
    }
    state.settings.vehicles = vehicles;
    // One date cursor runs through both loops below and is moved forward before each use, so no
    // two protocols share a day and the practice lessons follow the theory without a separate
    // calculation.
    QDate day(2024, 9, 2);
    for (const Protocol& p : protocols) {
        std::vector<korvel::TheoryLesson> lessons;
        const auto rows = korvel::generate_lesson_rows(categories, p.training, {}, instructor);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            korvel::TheoryLesson lesson = rows[i].lesson;
            // The row index restarts at 0 for each protocol, so a new protocol always begins a new
            // day, even if the last day of the one before held fewer than four rows. Ten rows
            // would take three days, started at rows 0, 4 and 8.
            if (i % 4 == 0) {
                day = day.addDays(1);
            }
            lesson.date = day_text(day);
            // Rows of one day start an hour apart from 08:00. Row 5 has remainder 1, so it starts
            // at minute 540 and runs from 09:00 to 09:45.
            const int start = 8 * 60 + static_cast<int>(i % 4) * 60;
            lesson.start = time_text(start);
            lesson.end = time_text(start + 45);
            lessons.push_back(lesson);
        }
        state.theory_programs.push_back(korvel::TheoryProgram::make(
            p.number, p.category, std::string(p.number) + " - " + p.category, p.training, instructor, true, lessons));
    }
    // This needs a loop of its own: the date cursor has to pass the theory of all four protocols
    // before the first practice lesson is dated.
    for (const Protocol& p : protocols) {
        korvel::PracticeProgram program;
        program.protocol_number = p.number;
        program.requested_category = p.category;
        // Must be built like the text given to the theory program of the same protocol, for
        // example "111/2024 - B".
        program.protocol_raw = std::string(p.number) + " - " + p.category;
        program.training_category = p.training;
        program.practice_category = p.practice_category;
        program.default_instructor = instructor;
        for (int i = 0; i < p.practice_lessons; ++i) {
            // One lesson per calendar day, weekends included, so the 20 + 12 + 16 + 16 lessons
            // cover 64 consecutive days.
            day = day.addDays(1);
            korvel::PracticeLesson lesson;
            lesson.date = day_text(day);
            lesson.vehicle = p.plate;
            lesson.category = p.practice_category;
            lesson.instructor = instructor;
            lesson.teaching_hours = "2";
            lesson.start = time_text(9 * 60);
            // Ninety minutes from 09:00 to 10:30 match the two teaching hours above at the 45
            // minutes a theory lesson lasts.
            lesson.end = time_text(9 * 60 + 90);
            program.lessons.push_back(lesson);
        }
        state.practice_programs.push_back(program);
    }
    // The flat list is derived from the programs, so it can be made only after the last one has
    // been added.
    state.practice_lessons = korvel::flatten_practice_lessons(state.practice_programs, true);
    korvel::save_project(path, korvel::assemble_project(state));
    std::printf("wrote %s\n", qPrintable(path));
    return 0;
}

// Takes its values by copy, so sorting leaves the caller's list in order of opening. An even count
// averages the two middle values: 1, 3, 5, 9 gives 4. An empty list gives 0.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0.0 : (n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2);
}

} // namespace

int main(int argc, char** argv) {
    // QApplication takes Qt's own options, such as -platform, out of argc and argv, so the
    // argument counts tested below see only what belongs to the bench.
    QApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "--write") {
        return write_project(QString::fromLocal8Bit(argv[2]));
    }
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: bench_practice_open [--write] PROJECT [OPENS]\n");
        return 2;
    }
    // Text that is not a number makes atoi return 0, which is raised to 1. At least one open is
    // thus measured, and the summary can rely on a first element.
    const int opens = argc == 3 ? std::max(1, std::atoi(argv[2])) : 10;
    korvel::ui::install_greek_qt_texts(app);
    korvel::ui::apply_app_style(app);
    // The dialogs object answers the open-file question with the project path, which lets
    // load_project_action run below without a person.
    korvel::ui::TavrinApp window(catalogue(),
                                 std::make_unique<korvel::bench::AnsweringDialogs>(QString::fromLocal8Bit(argv[1])));
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fputs("the window was not shown\n", stderr);
        return 1;
    }
    window.load_project_action();
    if (window.program_count() != 4) {
        std::fprintf(stderr, "the project did not open: %s\n", qPrintable(window.status_text()));
        return 1;
    }
    // Handles what loading left in the event queue, so that it is not charged to the first timed
    // open.
    QCoreApplication::processEvents();

    auto* open_button = window.findChild<QPushButton*>(QStringLiteral("practice_lessons"));
    if (open_button == nullptr) {
        std::fputs("the practice button was not found\n", stderr);
        return 1;
    }
    std::vector<double> wall;
    std::vector<double> cpu;
    for (int n = 0; n < opens; ++n) {
        // The second function is asked on paint events while the timing runs. The window pointer
        // stays null until the click has created the window, hence the null check. Comparing
        // widget->window() accepts the practice window itself as well as a child inside it,
        // whichever is painted first.
        const korvel::bench::Timing timing = korvel::bench::time_until_painted(
            [&] { open_button->click(); },
            [&](QWidget* widget) {
                return window.practice_window() != nullptr && widget->window() == window.practice_window();
            });
        // Fetched again for each open, because the window of the previous round may have been
        // deleted. A null pointer or a paint that did not come within the ten-second limit ends
        // the bench.
        korvel::ui::PracticeLessonsWindow* practice = window.practice_window();
        if (!timing.painted || practice == nullptr || practice->program_count() != 4) {
            std::fputs("the practice window did not open with four programs\n", stderr);
            return 1;
        }
        std::printf("open %d: %.1f ms, %.1f ms processor time, %d rows shown\n", n + 1, timing.wall_ms, timing.cpu_ms,
                    practice->row_count());
        wall.push_back(timing.wall_ms);
        cpu.push_back(timing.cpu_ms);
        practice->findChild<QPushButton*>(QStringLiteral("close"))->click();
        // A plain processEvents does not carry out deferred deletions, so those posted by the
        // close are sent explicitly. Otherwise an old window could live on into the next open and
        // change what is measured.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    std::printf("FIRST_OPEN wall_ms=%.2f cpu_ms=%.2f\n", wall.front(), cpu.front());
    // The first open is taken out so that its one-time costs do not weigh on the later figure.
    // With the default ten opens the median is the fifth of nine sorted values; with a single open
    // there is nothing left to summarise.
    if (opens > 1) {
        wall.erase(wall.begin());
        cpu.erase(cpu.begin());
        std::printf("LATER_OPENS median wall_ms=%.2f cpu_ms=%.2f\n", median(wall), median(cpu));
    }
    return 0;
}
