// Opening a DEE in the lesson book: from the file chosen in "Άνοιγμα PDF ΔΕΕ" to the lesson table
// painted with the card's rows, in the real window under the offscreen platform.
//
//   bench_dee_open --write CARD.pdf   writes a card with four protocols (B, A1, C, D)
//   bench_dee_open CARD.pdf [OPENS]   opens it OPENS times (default 10), "Νέο" in between
//
// Prints one line per open (wall and processor time, milliseconds) and a summary. The first open
// of a process is the one a user meets after starting the program; bench/window_actions.sh runs
// fresh processes and keeps that one.
#include "bench/window_bench_support.h"
#include "core/catalogue.h"
#include "fixtures/dee_fixture.h"
#include "ui/app_style.h"
#include "ui/lesson_table.h"
#include "ui/qt_greek_texts.h"
#include "ui/scrollable_frame.h"
#include "ui/tavrin_app.h"

#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

int write_card(const char* path) {
    korvel::fixtures::DeeFixture card = korvel::fixtures::dee_b();
    card.protocols = {"ΑΡ. ΠΡΩΤΟΚ.: 111/2024 - B", "ΑΡ. ΠΡΩΤΟΚ.: 222/2024 - A1", "ΑΡ. ΠΡΩΤΟΚ.: 333/2024 - C",
                      "ΑΡ. ΠΡΩΤΟΚ.: 444/2024 - D"};
    korvel::fixtures::write_dee_pdf(path, card);
    std::printf("wrote %s\n", path);
    return 0;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0.0 : (n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2);
}

} // namespace

int main(int argc, char** argv) {
    const double process_start_cpu = korvel::bench::process_cpu_ms();
    QApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "--write") {
        return write_card(argv[2]);
    }
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: bench_dee_open [--write] CARD.pdf [OPENS]\n");
        return 2;
    }
    const int opens = argc == 3 ? std::max(1, std::atoi(argv[2])) : 10;
    korvel::ui::install_greek_qt_texts(app);
    korvel::ui::apply_app_style(app);
    auto dialogs = std::make_unique<korvel::bench::AnsweringDialogs>(QString::fromLocal8Bit(argv[1]));
    korvel::ui::TavrinApp window(korvel::CategoryCatalogue::load(QStringLiteral(KORVEL_DATA_DIR)), std::move(dialogs));
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fputs("the window was not shown\n", stderr);
        return 1;
    }
    std::printf("start-up to an exposed window: %.1f ms processor time\n",
                korvel::bench::process_cpu_ms() - process_start_cpu);

    korvel::ui::LessonTable* table = window.lesson_table();
    QWidget* inner = table->scroll_area()->inner();
    auto* open_pdf = window.findChild<QPushButton*>(QStringLiteral("open_pdf"));
    auto* new_project = window.findChild<QPushButton*>(QStringLiteral("new_project"));
    if (open_pdf == nullptr || new_project == nullptr) {
        std::fputs("the toolbar buttons were not found\n", stderr);
        return 1;
    }
    std::vector<double> wall;
    std::vector<double> cpu;
    for (int n = 0; n < opens; ++n) {
        if (n > 0) {
            new_project->click();
            QCoreApplication::processEvents();
        }
        const korvel::bench::Timing timing = korvel::bench::time_until_painted(
            [&] { open_pdf->click(); },
            [&](QWidget* widget) { return table->row_count() > 0 && korvel::bench::inside(widget, inner); });
        if (!timing.painted || window.program_count() != 4) {
            std::fprintf(stderr, "the card did not open: %s\n", qPrintable(window.status_text()));
            return 1;
        }
        std::printf("open %d: %.1f ms, %.1f ms processor time, %d rows\n", n + 1, timing.wall_ms, timing.cpu_ms,
                    table->row_count());
        wall.push_back(timing.wall_ms);
        cpu.push_back(timing.cpu_ms);
    }
    std::printf("FIRST_OPEN wall_ms=%.2f cpu_ms=%.2f\n", wall.front(), cpu.front());
    if (opens > 1) {
        wall.erase(wall.begin());
        cpu.erase(cpu.begin());
        std::printf("LATER_OPENS median wall_ms=%.2f cpu_ms=%.2f\n", median(wall), median(cpu));
    }
    return 0;
}
