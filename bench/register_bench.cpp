// The school register on a large school: 5,000 projects of realistic size (the sample project's
// theory program, 20 practice lessons, a theory declaration in the registry) spread over year
// and month folders. A folder of 5,000 candidates holds years of a school's work: the
// candidates begin on weekdays over eight years, and their lessons fill the day plan of six
// instructors, each in a car of their own, hour by hour; one lesson in two hundred takes
// another instructor's car, the few double bookings a real school has.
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
#include "core/json_file.h"
#include "core/project_file.h"
#include "exporter/register_declarations.h"
#include "storage/fingerprint.h"
#include "storage/register_index.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTime>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <string>

namespace {

using namespace korvel;

const char* const LAST_NAMES[] = {"Παπαδοπούλου", "Γεωργίου",  "Αλεξίου",   "Νικολάου",     "Δημητρίου", "Ιωάννου",
                                  "Κωνσταντίνου", "Βασιλείου", "Αθανασίου", "Χριστοδούλου", "Μαυρίδης",  "Οικονόμου"};
const char* const FIRST_NAMES[] = {"Ελένη", "Νίκος", "Μαρία", "Γιώργος", "Άννα", "Δημήτρης", "Σοφία", "Κώστας"};
const char* const INSTRUCTORS[] = {"ΕΚ-1234 / Γεώργιος Παπαδόπουλος / ΙΚΑ", "ΕΚ-2201 / Ανδρέας Λάμπρου / ΕΦΚΑ",
                                   "ΕΚ-3310 / Ευαγγελία Σταύρου / ΙΚΑ",     "ΕΚ-4102 / Μιχάλης Ρήγας / ΕΦΚΑ",
                                   "ΕΚ-5007 / Στέλιος Καλογήρου / ΙΚΑ",     "ΕΚ-6120 / Χαρά Πετρίδου / ΕΦΚΑ"};
const char* const VEHICLES[] = {"ΝΒΡ-1180", "ΙΚΑ-2231", "ΖΗΚ-3390", "ΡΑΤ-4412", "ΥΒΕ-5521",
                                "ΙΡΧ-6610", "ΚΗΡ-7702", "ΝΙΜ-8813", "ΧΑΑ-9904", "ΒΖΗ-1005"};

double ms_since(const QElapsedTimer& timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

Json template_project() {
    const JsonFileRead read = read_json_file(QStringLiteral(KORVEL_SOURCE_DIR "/bench/sample_project.dee.json"));
    if (read.problem != JsonFileRead::NONE) {
        std::fprintf(stderr, "the sample project cannot be read\n");
        std::exit(2);
    }
    return read.value;
}

QDate next_weekday(QDate day) {
    while (day.dayOfWeek() > 5) {
        day = day.addDays(1);
    }
    return day;
}

int generate(const QString& folder, int count) {
    const Json base = template_project();
    std::mt19937 random(29);
    const QDate first_day(2018, 1, 8);
    // Six instructors, ten lessons of an hour each a day.
    constexpr int INSTRUCTORS_A_DAY = 6;
    constexpr int SLOTS_A_DAY = INSTRUCTORS_A_DAY * 10;
    std::map<qint64, int> slots_used;
    for (int i = 0; i < count; ++i) {
        Json file = base;
        const std::string protocol = std::to_string(100000 + i) + "/2025";
        Json& student = file["student"];
        student["last_name"] = LAST_NAMES[i % std::size(LAST_NAMES)];
        student["first_name"] = FIRST_NAMES[(i / 3) % std::size(FIRST_NAMES)];
        student["afm"] = std::to_string(100000000 + i);
        student["document_code"] = "DEE" + std::to_string(i);
        student["protocol_number"] = protocol;
        student["protocol_entries"][0]["protocol_number"] = protocol;
        file["protocol_entries"][0]["protocol_number"] = protocol;
        file["theory_programs"][0]["protocol_number"] = protocol;
        Json& program = file["practice_programs"][0];
        program["protocol_number"] = protocol;
        // Twenty lessons, one every second or third weekday, each in the next free hour of the day.
        Json lessons = Json::array();
        QDate day = first_day.addDays(static_cast<int>(random() % (8 * 365)));
        for (int l = 0; l < 20; ++l) {
            day = next_weekday(day.addDays(2 + static_cast<int>(random() % 2)));
            while (slots_used[day.toJulianDay()] >= SLOTS_A_DAY) {
                day = next_weekday(day.addDays(1));
            }
            const int slot = slots_used[day.toJulianDay()]++;
            const int instructor = slot % INSTRUCTORS_A_DAY;
            int vehicle = instructor;
            if (random() % 200 == 0) {
                vehicle = (instructor + 1) % INSTRUCTORS_A_DAY;
            }
            const int start = 8 * 60 + (slot / INSTRUCTORS_A_DAY) * 60;
            const int length = 45;
            Json lesson = program["lessons"][0];
            lesson["date"] = day.toString(QStringLiteral("dd/MM/yyyy")).toStdString();
            lesson["start"] = QTime(0, 0).addSecs(start * 60).toString(QStringLiteral("HH:mm")).toStdString();
            lesson["end"] = QTime(0, 0).addSecs((start + length) * 60).toString(QStringLiteral("HH:mm")).toStdString();
            lesson["teaching_hours"] = "1";
            lesson["instructor"] = INSTRUCTORS[instructor];
            lesson["vehicle"] = VEHICLES[vehicle];
            lessons.push_back(lesson);
        }
        program["lessons"] = lessons;
        Json flat = Json::array();
        for (Json lesson : lessons) {
            lesson["protocol_number"] = protocol;
            lesson["requested_category"] = program["requested_category"];
            lesson["protocol_training_category"] = program["training_category"];
            flat.push_back(lesson);
        }
        file["practice_lessons"] = flat;
        // A theory declaration as the registry records it (its stored copy is not there: "missing"
        // costs the same look-up as a present one).
        file["generated_documents"] = {
            {"theory", Json::array({{{"document_key", "0123456789ABCDEF0123"},
                                     {"protocol_number", protocol},
                                     {"category", "Β"},
                                     {"path", "/nowhere/DEE" + std::to_string(i) + "_theory.pdf"},
                                     {"sha256", std::string(64, 'A')},
                                     {"project_fingerprint", std::string(64, 'B')},
                                     {"generated_at", "2025-03-01T09:00:00"},
                                     {"original_name", "x.pdf"}}})}};
        const QString sub = QStringLiteral("%1/%2").arg(2024 + i % 2).arg(1 + i % 12, 2, 10, QLatin1Char('0'));
        QDir(folder).mkpath(sub);
        const QString path = QDir(folder).filePath(sub + QStringLiteral("/project_%1.dee.json").arg(i));
        const QString error = write_file_atomically(path, json_file_text(file));
        if (!error.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
    }
    std::printf("generated %d projects in %s\n", count, qPrintable(folder));
    return 0;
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
                "conflict check, one project", ms_since(timer) / RUNS, own.size(), others.size(),
                found / RUNS, build_ms, decode_ms);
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
        return generate(folder, argc >= 4 ? std::atoi(argv[3]) : 5000);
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
