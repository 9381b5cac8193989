/*
 * Turns a project's theory rows into booking records, one for each row that can be placed in time.
 * The lambda `add_program` handles one list of lessons; it runs over the programs or, when there
 * are none, once over the flat lessons. The row counter and the result lie outside it, so both
 * carry on from one program to the next.
 */
#include "core/theory_bookings.h"

#include "core/practice_rules.h"
#include "core/text_trim.h"

namespace korvel {

std::vector<Booking> theory_bookings(const Project& project, std::string_view source,
                                     std::string_view fallback_name) {
    std::vector<Booking> bookings;
    const std::string candidate = candidate_name(project.student, fallback_name);
    int number = 0;
    auto add_program = [&](std::string_view protocol_number, std::string_view category,
                           const std::vector<TheoryLesson>& lessons) {
        for (const TheoryLesson& lesson : lessons) {
            // Counted before the row is judged: if the second of three rows has no readable date,
            // the bookings carry rows 1 and 3.
            ++number;
            const auto date = parse_schedule_date(lesson.date);
            const auto start = date ? parse_schedule_time(lesson.start) : std::nullopt;
            // Each parse runs only when the one before gave a value, so a set `end` proves that
            // `date` and `start` are set too.
            const auto end = start ? parse_schedule_time(lesson.end) : std::nullopt;
            if (!end || *end <= *start) {
                continue;
            }
            Booking booking;
            booking.source = std::string(source);
            booking.candidate = candidate;
            booking.label = practice_row_label(protocol_number, category);
            booking.protocol_number = std::string(trim_view(protocol_number));
            booking.category = std::string(trim_view(category));
            booking.row = number;
            booking.day = date->toJulianDay();
            booking.start = *start;
            booking.end = *end;
            booking.instructor = std::string(trim_view(lesson.instructor));
            booking.instructor_key = instructor_key(booking.instructor);
            bookings.push_back(std::move(booking));
        }
    };
    if (project.theory_programs.empty()) {
        add_program(project.student.protocol_number, project.student.requested_category, project.lessons);
    }
    for (const TheoryProgram& program : project.theory_programs) {
        add_program(program.protocol_number, program.requested_category, program.lessons);
    }
    return bookings;
}

} // namespace korvel
