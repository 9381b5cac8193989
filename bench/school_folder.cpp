/*
 * Fills a folder with project files by copying one sample project and rewriting its names,
 * numbers, dates and lessons. The sample is read once; each candidate then gets a copy, a theory
 * class moved by whole weeks and twenty newly planned practice lessons. The random generator and
 * the count of used hours per day are shared by all candidates, so a project's lessons depend on
 * those generated before it. Files are written one at a time, and the first failed write ends the
 * run with those already written left in place.
 */
#include "school_folder.h"

#include "core/json_file.h"
#include "core/records.h"

#include <QDate>
#include <QDir>
#include <QTime>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <random>
#include <string>

namespace korvel::bench {

namespace {

const char* const LAST_NAMES[] = {"Παπαδοπούλου", "Γεωργίου",  "Αλεξίου",   "Νικολάου",     "Δημητρίου", "Ιωάννου",
                                  "Κωνσταντίνου", "Βασιλείου", "Αθανασίου", "Χριστοδούλου", "Μαυρίδης",  "Οικονόμου"};
const char* const FIRST_NAMES[] = {"Ελένη", "Νίκος", "Μαρία", "Γιώργος", "Άννα", "Δημήτρης", "Σοφία", "Κώστας"};
// Runs parallel to VEHICLES: the same index gives an instructor and that instructor's own car, so
// both tables must keep the same order and be filled up to MAX_INSTRUCTORS.
const char* const INSTRUCTORS[MAX_INSTRUCTORS] = {
    "ΕΚ-1234 / Γεώργιος Παπαδόπουλος / ΙΚΑ", "ΕΚ-2201 / Ανδρέας Λάμπρου / ΕΦΚΑ",   "ΕΚ-3310 / Ευαγγελία Σταύρου / ΙΚΑ",
    "ΕΚ-4102 / Μιχάλης Ρήγας / ΕΦΚΑ",        "ΕΚ-5007 / Στέλιος Καλογήρου / ΙΚΑ",  "ΕΚ-6120 / Χαρά Πετρίδου / ΕΦΚΑ",
    "ΕΚ-7003 / Παναγιώτης Ζαχαρίου / ΙΚΑ",   "ΕΚ-8114 / Ειρήνη Κυριακίδου / ΕΦΚΑ", "ΕΚ-9025 / Θανάσης Μελετίου / ΙΚΑ",
    "ΕΚ-9930 / Δέσποινα Αργυρίου / ΕΦΚΑ"};
const char* const VEHICLES[MAX_INSTRUCTORS] = {"ΝΒΡ-1180", "ΙΚΑ-2231", "ΖΗΚ-3390", "ΡΑΤ-4412", "ΥΒΕ-5521",
                                               "ΙΡΧ-6610", "ΚΗΡ-7702", "ΝΙΜ-8813", "ΧΑΑ-9904", "ΒΖΗ-1005"};

// Nothing can be generated without the sample, so a failed read ends the whole process with status
// 2 instead of returning to the caller.
Json template_project() {
    const JsonFileRead read = read_json_file(QStringLiteral(KORVEL_SOURCE_DIR "/bench/sample_project.dee.json"));
    if (read.problem != JsonFileRead::NONE) {
        std::fprintf(stderr, "the sample project cannot be read\n");
        std::exit(2);
    }
    return read.value;
}

// Qt numbers the days from Monday as 1, so Saturday and Sunday move on to Monday and a weekday
// comes back unchanged.
QDate next_weekday(QDate day) {
    while (day.dayOfWeek() > 5) {
        day = day.addDays(1);
    }
    return day;
}

std::string date_text(const QDate& date) {
    return date.toString(QStringLiteral("dd/MM/yyyy")).toStdString();
}

// The sample's theory class moved to the week the candidate begins in (whole weeks, so the
// weekdays stay): candidates who begin in one week sit one class.
void move_theory(Json& program, const QDate& first_day) {
    const QDate sample_monday(2025, 2, 3);
    // Both dates are Mondays, so the division has no remainder, also when the result is negative.
    // A start on Wednesday 10 January 2018 goes back to Monday the 8th, 369 weeks before the
    // sample's Monday; a sample lesson of 4 February 2025 then lands on 9 January 2018.
    const qint64 weeks = (first_day.addDays(1 - first_day.dayOfWeek()).toJulianDay() - sample_monday.toJulianDay()) / 7;
    for (Json& lesson : program["lessons"]) {
        const QDate date =
            QDate::fromString(QString::fromStdString(lesson["date"].get<std::string>()), QStringLiteral("dd/MM/yyyy"));
        lesson["date"] = date_text(date.addDays(weeks * 7));
    }
}

} // namespace

const char* bench_instructor(int index) {
    return INSTRUCTORS[index];
}

int generate_school_folder(const QString& folder, const SchoolFolder& school) {
    const Json base = template_project();
    // The fixed seed and the plain remainders below make each run produce the same lessons. An
    // added or reordered draw changes everything generated after it.
    std::mt19937 random(29);
    const QDate first_day(2018, 1, 8);
    // Ten lessons of an hour each a day for every instructor.
    const int instructors = std::clamp(school.instructors, 1, MAX_INSTRUCTORS);
    // The clamp above keeps this at 10 or more, so the search for a free day can end, the
    // remainders never divide by zero and the name tables are not overrun. Six instructors give 60
    // lessons a day.
    const int slots_a_day = instructors * 10;
    // Keyed by Julian day; a day not seen before starts at 0.
    std::map<qint64, int> slots_used;
    for (int i = 0; i < school.projects; ++i) {
        Json file = base;
        // Unique for each project, and repeated in every place of the file that names the
        // protocol, down to the flat lessons and the declaration. They must stay equal for the
        // records to belong together.
        const std::string protocol = std::to_string(100000 + i) + "/2025";
        Json& student = file["student"];
        // The pairs of names repeat after 24 projects, so candidates are told apart by their
        // numbers: project 25 has the same names as project 1.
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
        QDate day = first_day.addDays(static_cast<int>(random() % (8 * 365)));
        move_theory(file["theory_programs"][0], day);
        // Copied only after move_theory, so that the top-level list carries the moved dates too.
        file["lessons"] = file["theory_programs"][0]["lessons"];
        // Twenty lessons, one every second or third weekday, each in the next free hour of the day.
        Json lessons = Json::array();
        for (int l = 0; l < 20; ++l) {
            day = next_weekday(day.addDays(2 + static_cast<int>(random() % 2)));
            // A full day passes the lesson on to the next weekday. The new date also becomes the
            // starting point for the next lesson, which keeps a candidate's lessons in ascending
            // order with at most one a day.
            while (slots_used[day.toJulianDay()] >= slots_a_day) {
                day = next_weekday(day.addDays(1));
            }
            // Taking a slot also counts it. Slots go round the instructors before the hour
            // advances: with six instructors, slot 13 is instructor 1 in the third hour, 10:00 to
            // 10:45, and the last slot, 59, starts at 17:00.
            const int slot = slots_used[day.toJulianDay()]++;
            const int instructor = slot % instructors;
            int vehicle = instructor;
            if (random() % 200 == 0) {
                // The borrowed car belongs to the next instructor in the same hour, so a double
                // booking arises only if that instructor's slot is taken as well. With one
                // instructor the remainder gives the same car again.
                vehicle = (instructor + 1) % instructors;
            }
            const int start = 8 * 60 + (slot / instructors) * 60;
            const int length = 45;
            // The sample's first lesson supplies the fields not set below. The program must
            // therefore keep its old lessons until the loop is done, which is why the new ones are
            // collected separately.
            Json lesson = program["lessons"][0];
            lesson["date"] = date_text(day);
            lesson["start"] = QTime(0, 0).addSecs(start * 60).toString(QStringLiteral("HH:mm")).toStdString();
            lesson["end"] = QTime(0, 0).addSecs((start + length) * 60).toString(QStringLiteral("HH:mm")).toStdString();
            lesson["teaching_hours"] = "1";
            lesson["instructor"] = INSTRUCTORS[instructor];
            lesson["vehicle"] = VEHICLES[vehicle];
            lessons.push_back(lesson);
        }
        program["lessons"] = lessons;
        Json flat = Json::array();
        // Each lesson is taken by copy, so the protocol fields are added to the flat rows and not
        // to the program's lessons.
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
        // Project 13 goes to 2025/02. Year and month both follow from the project number, so the
        // files spread over twelve folders, odd months under 2024 and even ones under 2025.
        const QString sub = QStringLiteral("%1/%2").arg(2024 + i % 2).arg(1 + i % 12, 2, 10, QLatin1Char('0'));
        QDir(folder).mkpath(sub);
        const QString path = QDir(folder).filePath(sub + QStringLiteral("/project_%1.dee.json").arg(i));
        const QString error = write_file_atomically(path, json_file_text(file));
        if (!error.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
    }
    std::printf("generated %d projects (%d instructors) in %s\n", school.projects, instructors, qPrintable(folder));
    return 0;
}

} // namespace korvel::bench
