/*
 * Two nested loops, over programs and over their lessons, fill the theory, practice, flat practice
 * and protocol lists side by side, and the finished lists are then placed in one project object.
 * Rows of one program are tied together by its protocol number. The result depends on the two
 * counts alone, so equal sizes give equal projects.
 */
#pragma once

// Project files of a chosen size, built as JSON in memory: `programs` theory programs and as
// many practice programs (each also listed in the flat practice list and the protocol entries),
// each of `lessons` complete rows. Enough to drive every command through every program and row.

#include "core/records.h"

#include <cstddef>
#include <string>

namespace korvel::test {

// Both counts apply to theory and practice alike. Zero is allowed: no programs gives empty lists,
// and no lessons gives programs with empty lists of rows.
struct ProjectSize {
    std::size_t programs = 1;
    std::size_t lessons = 1;
};

inline Json sized_project(ProjectSize size) {
    // Pads to two digits, as dates and times need: 5 becomes "05" and 12 stays "12".
    const auto two = [](std::size_t n) { return (n < 10 ? "0" : "") + std::to_string(n); };
    Json theory = Json::array();
    Json practice = Json::array();
    Json flat = Json::array();
    Json entries = Json::array();
    for (std::size_t p = 0; p < size.programs; ++p) {
        // Differs for each program, as p = 3 gives "100003/2025"; the flat practice rows carry it
        // to show which program they belong to.
        const std::string protocol = std::to_string(100000 + p) + "/2025";
        entries.push_back({{"protocol_number", protocol}, {"requested_category", "Β"}, {"protocol_raw", protocol}});
        Json theory_rows = Json::array();
        Json practice_rows = Json::array();
        for (std::size_t i = 0; i < size.lessons; ++i) {
            // Every row of the project on a day of its own, in program order, practice some
            // centuries after theory: a check has nothing to report but what it is given.
            const std::size_t k = p * size.lessons + i;
            // Days stop at 28 so that each date exists in every month. The month moves on after 28
            // rows and the year after 336, which is 28 times 12: k = 30 gives 03/02/2025 and k =
            // 336 gives 01/01/2026.
            const std::string day_month = two(1 + k % 28) + "/" + two(1 + k / 28 % 12) + "/";
            const std::string day = day_month + std::to_string(2025 + k / 336);
            // The 500 years between the two hold 168000 rows at 336 a year; a project with more
            // rows than that would have theory dates running into the practice ones.
            const std::string practice_day = day_month + std::to_string(2525 + k / 336);
            // Lessons start between 08:00 and 17:00 and the hours repeat after ten rows, which
            // causes no overlap because every row has its own day.
            const std::string start = two(8 + i % 10) + ":00";
            const std::string end = two(8 + i % 10) + ":45";
            theory_rows.push_back({{"date", day},
                                   {"instructor", "ΕΚ-1234 / Γεώργιος Παπαδόπουλος"},
                                   {"kind", "ΚΟΚ 1"},
                                   {"hours", "1"},
                                   {"start", start},
                                   {"end", end},
                                   {"description", "Κανόνες προτεραιότητας σε διασταυρώσεις"},
                                   {"lesson_id", i + 1}});
            Json row = {{"date", practice_day},
                        {"vehicle", "ΙΚΑ-1234"},
                        {"category", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β"},
                        {"instructor", "ΕΚ-1234"},
                        {"teaching_hours", "1"},
                        {"start", start},
                        {"end", end}};
            // The program receives its copy first, before the three protocol members are added:
            // only the row of the flat list carries those.
            practice_rows.push_back(row);
            row["protocol_number"] = protocol;
            row["requested_category"] = "Β";
            row["protocol_training_category"] = "ΕΡΑΣΙΤΕΧΝΙΚΗ Β";
            flat.push_back(std::move(row));
        }
        theory.push_back({{"protocol_number", protocol},
                          {"requested_category", "Β"},
                          {"protocol_raw", protocol},
                          {"training_category", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β"},
                          {"default_instructor", "ΕΚ-1234"},
                          {"same_instructor", true},
                          {"lessons", std::move(theory_rows)}});
        practice.push_back({{"protocol_number", protocol},
                            {"requested_category", "Β"},
                            {"protocol_raw", protocol},
                            {"training_category", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β"},
                            {"practice_category", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β"},
                            {"default_instructor", "ΕΚ-1234"},
                            {"lessons", std::move(practice_rows)}});
    }
    Json project = Json::object();
    project["version"] = 10;
    project["school_name"] = "ΣΧΟΛΗ ΟΔΗΓΩΝ";
    project["study_director"] = "Αικατερίνη Μαυρίδου";
    project["training_category"] = "ΕΡΑΣΙΤΕΧΝΙΚΗ Β";
    // `entries` is copied into the student here and moved into the project further down, so this
    // has to come before that move.
    project["student"] = {{"last_name", "Παπαδοπούλου"},
                          {"first_name", "Ελένη"},
                          {"issue_date", "01/02/2025"},
                          {"created_at", "01/02/2025 10:15"},
                          {"protocol_entries", entries}};
    // The top-level lessons repeat those of the first program. They are copied while `theory`
    // still holds its rows, before the next statement moves it away, and the check avoids asking
    // for a first program when there is none.
    project["lessons"] = theory.empty() ? Json::array() : theory[0]["lessons"];
    project["theory_programs"] = std::move(theory);
    project["protocol_entries"] = std::move(entries);
    project["practice_programs"] = std::move(practice);
    project["practice_lessons"] = std::move(flat);
    return project;
}

} // namespace korvel::test
