// The school's week on a large school: the bench folder of bench/school_folder.h with 5,000
// projects (100,000 practice lessons and their theory classes) and ten instructors, indexed once
// (the warm register), then:
//   WeekAgenda/RegisterRows     what korvel-cli agenda does after its refresh: the week's lessons
//                               taken from the register's rows, merged, checked and sorted
//   WeekAgenda/DecodedLessons   what the week window does on a refresh: the same from the lessons
//                               the lesson book's register already holds decoded
//   WeekPdf/TenInstructors      the busiest week's PDF, a page per instructor
//   YearCalendar/OneInstructor  a year of one instructor's lessons as an .ics file
//
//   bench_agenda [--folder DIR] [Google Benchmark options]
// Without --folder the projects are written to a temporary folder first (about a minute); the
// register's index always goes to a temporary data folder.

#include "core/agenda.h"
#include "exporter/agenda_calendar.h"
#include "exporter/register_declarations.h"
#include "exporter/week_pdf.h"
#include "school_folder.h"
#include "storage/register_index.h"

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace korvel;

struct School {
    std::vector<RegisterFile> files;    // the warm register's rows
    std::vector<BookingBlock> practice; // every practice lesson, decoded, a block per file
    std::vector<BookingBlock> theory;   // every theory lesson, decoded
    DateRange busiest_week;             // the week with the most practice lessons
    DateRange busiest_year;             // the calendar year with the most lessons of the instructor
    std::string instructor;             // the first instructor
    QString output;                     // a folder for the files written
};

School* school = nullptr;

DateRange busiest(const std::vector<BookingBlock>& blocks, bool by_year, const std::string& instructor_key) {
    std::map<qint64, int> count;
    for (const BookingBlock& block : blocks) {
        for (const Booking& booking : *block) {
            if (!instructor_key.empty() && booking.instructor_key != instructor_key) {
                continue;
            }
            const QDate date = QDate::fromJulianDay(booking.day);
            ++count[by_year ? date.year() : iso_week_of(date).first.toJulianDay()];
        }
    }
    qint64 best = 0;
    int most = -1;
    for (const auto& [key, n] : count) {
        if (n > most) {
            best = key;
            most = n;
        }
    }
    if (by_year) {
        return {QDate(static_cast<int>(best), 1, 1), QDate(static_cast<int>(best), 12, 31)};
    }
    return iso_week_of(QDate::fromJulianDay(best));
}

void WeekAgendaFromRegisterRows(benchmark::State& state) {
    const qint64 first = school->busiest_week.first.toJulianDay();
    const qint64 last = school->busiest_week.last.toJulianDay();
    std::size_t blocks = 0;
    for (auto _ : state) {
        const std::vector<BookingBlock> practice =
            register_bookings_between(school->files, RegisterLessons::PRACTICE, first, last);
        const std::vector<BookingBlock> theory =
            register_bookings_between(school->files, RegisterLessons::THEORY, first, last);
        const Agenda agenda = build_agenda(practice, theory, {school->busiest_week, {}});
        blocks = agenda.blocks.size();
        benchmark::DoNotOptimize(agenda.blocks.data());
    }
    state.counters["blocks"] = static_cast<double>(blocks);
}

void WeekAgendaFromDecodedLessons(benchmark::State& state) {
    std::size_t blocks = 0;
    for (auto _ : state) {
        const Agenda agenda = build_agenda(school->practice, school->theory, {school->busiest_week, {}});
        blocks = agenda.blocks.size();
        benchmark::DoNotOptimize(agenda.blocks.data());
    }
    state.counters["blocks"] = static_cast<double>(blocks);
}

void WeekPdfTenInstructors(benchmark::State& state) {
    const Agenda agenda = build_agenda(school->practice, school->theory, {school->busiest_week, {}});
    const std::string path = QDir(school->output).filePath(QStringLiteral("week.pdf")).toStdString();
    const SchoolFields fields{
        "ΣΧΟΛΗ ΟΔΗΓΩΝ «Η ΑΣΦΑΛΕΙΑ»", "1234/2010", "Λεωφ. Αλεξάνδρας 10", "2101234567", "", "", "", "", "", ""};
    for (auto _ : state) {
        export_week_pdf(path, agenda, AgendaLayout::INSTRUCTOR, fields, QDateTime::currentDateTime());
    }
    state.counters["instructors"] = static_cast<double>(agenda_lanes(agenda, AgendaLayout::INSTRUCTOR).size());
    state.counters["blocks"] = static_cast<double>(agenda.blocks.size());
}

void YearCalendarOneInstructor(benchmark::State& state) {
    const std::string path = QDir(school->output).filePath(QStringLiteral("year.ics")).toStdString();
    const qint64 first = school->busiest_year.first.toJulianDay();
    const qint64 last = school->busiest_year.last.toJulianDay();
    std::size_t events = 0;
    for (auto _ : state) {
        // From the register's rows, as korvel-cli agenda --ics does.
        const std::vector<BookingBlock> practice =
            register_bookings_between(school->files, RegisterLessons::PRACTICE, first, last);
        const std::vector<BookingBlock> theory =
            register_bookings_between(school->files, RegisterLessons::THEORY, first, last);
        const Agenda agenda =
            build_agenda(practice, theory, {school->busiest_year, {AgendaLayout::INSTRUCTOR, school->instructor}});
        export_agenda_calendar(path, agenda, "Μαθήματα: " + school->instructor, {}, QDateTime::currentDateTime());
        events = agenda.blocks.size();
    }
    state.counters["events"] = static_cast<double>(events);
}

BENCHMARK(WeekAgendaFromRegisterRows)->Name("WeekAgenda/RegisterRows")->Unit(benchmark::kMillisecond);
BENCHMARK(WeekAgendaFromDecodedLessons)->Name("WeekAgenda/DecodedLessons")->Unit(benchmark::kMillisecond);
BENCHMARK(WeekPdfTenInstructors)->Name("WeekPdf/TenInstructors")->Unit(benchmark::kMillisecond);
BENCHMARK(YearCalendarOneInstructor)->Name("YearCalendar/OneInstructor")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QString folder;
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::string(argv[i]) == "--folder" && i + 1 < argc) {
            folder = QString::fromLocal8Bit(argv[++i]);
        } else {
            rest.push_back(argv[i]);
        }
    }
    int rest_count = static_cast<int>(rest.size());
    benchmark::Initialize(&rest_count, rest.data());

    QTemporaryDir work;
    if (!work.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 2;
    }
    // The register's index in a data folder of the bench's own.
    qputenv("XDG_DATA_HOME", work.filePath(QStringLiteral("data")).toUtf8());
    qputenv("LOCALAPPDATA", work.filePath(QStringLiteral("data")).toUtf8());
    if (folder.isEmpty()) {
        folder = work.filePath(QStringLiteral("school"));
        if (bench::generate_school_folder(folder, {5000, 10}) != 0) {
            return 1;
        }
    }
    School data;
    data.output = work.path();
    const RegisterIndex index(folder);
    index.refresh(read_register_file);
    RegisterRefresh warm = index.refresh(read_register_file);
    if (!warm.folder_error.empty() || warm.files.empty()) {
        std::fprintf(stderr, "no projects in %s\n", qPrintable(folder));
        return 1;
    }
    for (const RegisterFile& file : warm.files) {
        for (const auto& [blocks, lessons] : {std::pair{&data.practice, register_file_bookings(file)},
                                              std::pair{&data.theory, register_file_theory(file)}}) {
            if (!lessons.empty()) {
                blocks->push_back(std::make_shared<const std::vector<Booking>>(lessons));
            }
        }
    }
    data.files = std::move(warm.files);
    data.instructor = bench::bench_instructor(0);
    data.busiest_week = busiest(data.practice, false, {});
    data.busiest_year = busiest(data.practice, true, instructor_key(data.instructor));
    std::size_t lessons = 0;
    for (const BookingBlock& block : data.practice) {
        lessons += block->size();
    }
    std::printf("%zu projects, %zu practice lessons; busiest week %s, busiest year of %s: %d\n", data.files.size(),
                lessons, iso_week_text(data.busiest_week.first).c_str(), data.instructor.c_str(),
                data.busiest_year.first.year());
    school = &data;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
