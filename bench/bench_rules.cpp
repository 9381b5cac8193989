// The lesson rules over a large candidate: 4 protocols, each with 30 theory rows and 60
// practice rows, all dated within 3 weeks. The practice window runs its check after every
// edit, so these must stay far below what a user would notice.

#include "core/practice_rules.h"
#include "core/records.h"
#include "core/theory_rules.h"
#include "exporter/document_project.h"
#include "storage/fingerprint.h"

#include <QDate>

#include <benchmark/benchmark.h>

namespace {

using namespace korvel;

// It also sizes the two category arrays in large_project, so raising it needs a new entry in each:
// a missing one would be a null pointer where text is expected.
constexpr int PROTOCOLS = 4;
constexpr int THEORY_ROWS = 30;
constexpr int PRACTICE_ROWS = 60;
constexpr int DAYS = 21;

// Pads both parts to two digits, so 525 minutes become "08:45". Hours don't wrap at midnight (1440
// would give "24:00"), but the latest time asked for here is 15:45, the end of a practice lesson.
std::string time_text(int minutes) {
    return QStringLiteral("%1:%2")
        .arg(minutes / 60, 2, 10, QChar('0'))
        .arg(minutes % 60, 2, 10, QChar('0'))
        .toStdString();
}

// Uses no clock or random data, so every benchmark here measures the same input. Each protocol has
// its own instructor and vehicle, while all four belong to one candidate.
Project large_project() {
    const QDate first_day(2025, 5, 5);
    const char* requested[PROTOCOLS] = {"B", "A1", "C", "D"};
    const char* training[PROTOCOLS] = {"ΕΡΑΣΙΤΕΧΝΙΚΗ Β", "ΜΟΤΟ", "ΕΠΑΓΓΕΛΜΑΤΙΚΗ C", "ΕΠΑΓΓΕΛΜΑΤΙΚΗ D"};
    Project project;
    project.student.last_name = "Νικολάου";
    project.student.first_name = "Μαρία";
    project.student.issue_date = "01/05/2025";
    project.student.created_at = "01/05/2025 09:15:00";
    for (int p = 0; p < PROTOCOLS; ++p) {
        const std::string protocol = std::to_string(1000 + p) + "/2025";
        std::vector<TheoryLesson> lessons;
        for (int i = 0; i < THEORY_ROWS; ++i) {
            // Four 45-minute lessons a day from 08:00, back to back except for a 15-minute gap
            // after the second: 08:00, 08:45, 09:45 and 10:30.
            const int offsets[4] = {0, 45, 105, 150};
            const int start = 8 * 60 + offsets[i % 4];
            TheoryLesson lesson;
            // Four rows share a day, so 30 rows cover eight days, the last with two rows.
            // Protocols start five days apart and wrap at DAYS: for p = 3, rows 24 to 27 give (15
            // + 6) % 21 = 0, back on 5 May.
            lesson.date = first_day.addDays((p * 5 + i / 4) % DAYS).toString("dd/MM/yyyy").toStdString();
            lesson.instructor = "Εκπαιδευτής " + std::to_string(p);
            lesson.kind = "ΚΟΚ " + std::to_string(i / 4 + 1);
            lesson.hours = "1";
            lesson.start = time_text(start);
            lesson.end = time_text(start + 45);
            lesson.description = "Ενότητα " + std::to_string(i + 1);
            lesson.lesson_id = i + 1;
            lessons.push_back(lesson);
        }
        project.theory_programs.push_back(
            TheoryProgram::make(protocol, requested[p], protocol + " " + requested[p], training[p], "", true, lessons));

        PracticeProgram practice;
        practice.protocol_number = protocol;
        practice.requested_category = requested[p];
        practice.training_category = training[p];
        // Derived once and copied into every lesson below, so the rows agree with their program.
        practice.practice_category = infer_practice_category(requested[p], training[p]);
        for (int j = 0; j < PRACTICE_ROWS; ++j) {
            const int start = 8 * 60 + (j % 8) * 60;
            PracticeLesson lesson;
            // Day and hour advance together with j. As 21 and 8 share no factor, a pair repeats
            // only after 168 rows, so no two of a protocol's 60 lessons coincide. Across protocols
            // they can: row 0 of p = 0 and row 24 of p = 1 both fall on 5 May at 08:00.
            lesson.date = first_day.addDays((p * PRACTICE_ROWS + j) % DAYS).toString("dd/MM/yyyy").toStdString();
            lesson.vehicle = "ΙΚΑ-" + std::to_string(1000 + p);
            lesson.category = practice.practice_category;
            lesson.instructor = "Εκπαιδευτής " + std::to_string(p);
            lesson.start = time_text(start);
            lesson.end = time_text(start + 45);
            practice.lessons.push_back(lesson);
        }
        project.practice_programs.push_back(practice);
    }
    return project;
}

void BM_validate_project(benchmark::State& state) {
    // Built before the loop, so the timing covers the check alone.
    const Project project = large_project();
    for (auto _ : state) {
        benchmark::DoNotOptimize(validate_project(project));
    }
}
BENCHMARK(BM_validate_project)->Unit(benchmark::kMicrosecond);

void BM_validate_practice_project(benchmark::State& state) {
    const Project project = large_project();
    for (auto _ : state) {
        // The same call ends the declaration refresh below, so this figure shows its share of that
        // total.
        benchmark::DoNotOptimize(validate_practice_project(project, true));
    }
}
BENCHMARK(BM_validate_practice_project)->Unit(benchmark::kMicrosecond);

// What the main window does after an edit that a declaration depends on: narrow the project to
// each protocol, fingerprint every theory and practice declaration, and run the practice check
// that decides whether the practice declarations may be shown.
void BM_declaration_button_refresh(benchmark::State& state) {
    const Project project = large_project();
    for (auto _ : state) {
        std::size_t fingerprints = 0;
        // Narrowing stays inside the timed loop, because the refresh repeats it after each edit.
        for (const DocumentProject& document : theory_document_projects(project)) {
            fingerprints += generated_document_fingerprint(document, THEORY_DOCUMENT).size();
        }
        for (const DocumentProject& document : practice_document_projects(project)) {
            fingerprints += generated_document_fingerprint(document, PRACTICE_DOCUMENT).size();
        }
        // The summed lengths depend on every fingerprint, so this one value keeps the compiler
        // from dropping any of them as unused.
        benchmark::DoNotOptimize(fingerprints);
        benchmark::DoNotOptimize(validate_practice_project(project, true));
    }
}
BENCHMARK(BM_declaration_button_refresh)->Unit(benchmark::kMicrosecond);

// The two parts of the refresh apart: narrowing the project to its eight document projects, and
// fingerprinting document projects already narrowed.
void BM_document_projects(benchmark::State& state) {
    const Project project = large_project();
    for (auto _ : state) {
        benchmark::DoNotOptimize(theory_document_projects(project));
        benchmark::DoNotOptimize(practice_document_projects(project));
    }
}
BENCHMARK(BM_document_projects)->Unit(benchmark::kMicrosecond);

void BM_fingerprints_of_narrowed_projects(benchmark::State& state) {
    const Project project = large_project();
    // Narrowed once, outside the loop, which leaves only the fingerprinting in the measured time.
    const std::vector<DocumentProject> theory = theory_document_projects(project);
    const std::vector<DocumentProject> practice = practice_document_projects(project);
    for (auto _ : state) {
        for (const DocumentProject& document : theory) {
            benchmark::DoNotOptimize(generated_document_fingerprint(document, THEORY_DOCUMENT));
        }
        for (const DocumentProject& document : practice) {
            benchmark::DoNotOptimize(generated_document_fingerprint(document, PRACTICE_DOCUMENT));
        }
    }
}
BENCHMARK(BM_fingerprints_of_narrowed_projects)->Unit(benchmark::kMicrosecond);

} // namespace

// The BENCHMARK lines register their functions during static initialisation, before this main runs
// them; --benchmark_filter picks out a single one.
BENCHMARK_MAIN();
