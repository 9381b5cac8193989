// Inputs far larger than any school types, which must still cost time and memory in proportion
// to their size: the practice check over many copies of one lesson (its overlap report must not
// list every pair), and the fitting of very long texts into the declaration's boxes. Run one
// benchmark at a time (--benchmark_filter) for a meaningful peak_rss_MB: the process's peak.

#include "core/practice_rules.h"
#include "core/records.h"
#include "exporter/pdf_canvas.h"
#include "exporter/system_fonts.h"
#include "exporter/theory_pdf.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

using namespace korvel;

double peak_rss_mb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// One program holding `state.range(0)` copies of a 45-minute lesson on one day.
void BM_practice_check_identical_lessons(benchmark::State& state) {
    PracticeLesson lesson;
    lesson.date = "10/05/2025";
    lesson.start = "09:00";
    lesson.end = "09:45";
    lesson.vehicle = "ΙΚΑ-1234";
    lesson.instructor = "Γεωργίου Ν.";
    lesson.category = "ΕΡΑΣΙΤΕΧΝΙΚΗ Β";
    PracticeProgram program;
    program.protocol_number = "111/2025";
    program.requested_category = "B";
    program.lessons.assign(static_cast<std::size_t>(state.range(0)), lesson);
    Project project;
    project.student.issue_date = "01/05/2025";
    project.practice_programs = {program};
    for (auto _ : state) {
        benchmark::DoNotOptimize(validate_practice_project(project, true));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["peak_rss_MB"] = peak_rss_mb();
}
BENCHMARK(BM_practice_check_identical_lessons)->Arg(3000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

std::string text_of_bytes(std::size_t bytes) {
    std::string text;
    while (text.size() < bytes) {
        text += "Παπαδοπούλου ΑΒΓΔΕΖΗΘΙΚΛΜΝΞΟΠΡΣΤΥΦΧΨΩ ";
    }
    return text;
}

// The candidate line of the declaration's header, `state.range(0)` bytes long: refused at every
// size from 8.2 pt down to 5.7 pt.
void BM_fit_header_field(benchmark::State& state) {
    const std::string text = text_of_bytes(static_cast<std::size_t>(state.range(0)));
    PdfCanvas canvas(find_system_fonts());
    canvas.add_page();
    for (auto _ : state) {
        benchmark::DoNotOptimize(canvas.draw_textbox({24, 89, 818, 102}, text, REGULAR_FONT, 8.2));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
    state.counters["peak_rss_MB"] = peak_rss_mb();
}
BENCHMARK(BM_fit_header_field)->Arg(1 << 10)->Arg(1 << 16)->Arg(1 << 20)->Arg(8 << 20)->Unit(benchmark::kMillisecond);

// A whole theory declaration whose candidate surname and one lesson description are
// `state.range(0)` bytes each.
void BM_export_declaration_with_long_fields(benchmark::State& state) {
    const std::string text = text_of_bytes(static_cast<std::size_t>(state.range(0)));
    Project project;
    project.student.last_name = text;
    std::vector<TheoryLesson> lessons(12);
    for (std::size_t i = 0; i < lessons.size(); ++i) {
        lessons[i].date = "02/06/2025";
        lessons[i].description = "Ενότητα " + std::to_string(i + 1);
    }
    lessons[3].description = text;
    project.theory_programs = {TheoryProgram::make("111/2025", "B", "", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β", "", true, lessons)};
    QTemporaryDir dir;
    const std::string out = dir.filePath(QStringLiteral("declaration.pdf")).toStdString();
    for (auto _ : state) {
        export_pdf(out, project);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0) * 2);
    state.counters["peak_rss_MB"] = peak_rss_mb();
}
BENCHMARK(BM_export_declaration_with_long_fields)
    ->Arg(1 << 10)
    ->Arg(1 << 20)
    ->Arg(8 << 20)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
