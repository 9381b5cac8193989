/*
 * Turns short hand-written lesson rows into the bookings and agenda that the export tests feed to
 * their exporters. The rows go through sample_blocks(), which groups them by project file, and
 * sample_agenda() then builds an agenda from the practice and theory blocks with a date range and
 * a filter. The ready-made practice and theory lists share files, candidates and instructors, so
 * that both kinds of lesson meet in one agenda.
 */
#pragma once

// A school's lessons for the week's exports, as the register hands them over: a block of
// bookings per project file.

#include "core/agenda.h"
#include "core/date_time.h"

#include <memory>
#include <string>
#include <vector>

namespace korvel::test {

// Rows are written as positional lists, so the member order matters. The category comes last
// because it has a default and can then be left off.
struct SampleLesson {
    std::string file;
    std::string candidate;
    std::string date;
    std::string start;
    std::string end;
    std::string instructor;
    std::string vehicle; // theory: none
    std::string protocol;
    std::string category = "Β";
};

// Rows of one file must be adjacent. A block closes where the file name changes, so files a, a, b,
// c give blocks of 2, 1 and 1 bookings, while a, b, a would give file a two blocks.
inline std::vector<BookingBlock> sample_blocks(const std::vector<SampleLesson>& lessons) {
    std::vector<BookingBlock> blocks;
    std::vector<Booking> current;
    for (std::size_t i = 0; i < lessons.size(); ++i) {
        const SampleLesson& l = lessons[i];
        if (i > 0 && l.file != lessons[i - 1].file) {
            blocks.push_back(std::make_shared<const std::vector<Booking>>(std::move(current)));
            // The vector was moved into the block; it is reset so that the next file starts from a
            // known empty state.
            current = {};
        }
        Booking b;
        b.source = l.file;
        b.candidate = l.candidate;
        b.protocol_number = l.protocol;
        b.category = l.category;
        // Numbered from 1 within the block: the size before the booking is added, plus one.
        b.row = static_cast<int>(current.size()) + 1;
        // Dates and times have to be valid, since the parsed results are dereferenced without a
        // check.
        b.day = parse_date(l.date)->toJulianDay();
        b.start = *parse_time(l.start);
        b.end = *parse_time(l.end);
        b.instructor = l.instructor;
        b.vehicle = l.vehicle;
        b.instructor_key = instructor_key(l.instructor);
        b.vehicle_key = vehicle_key(l.vehicle);
        current.push_back(std::move(b));
    }
    // The loop closes a block only when another file follows, so the last one is closed here. With
    // no rows at all there is no block.
    if (!current.empty()) {
        blocks.push_back(std::make_shared<const std::vector<Booking>>(std::move(current)));
    }
    return blocks;
}

inline const char* const PAPADOPOULOS = "ΕΚ-1 / Γεώργιος Παπαδόπουλος";
inline const char* const NIKOLAOU = "ΕΚ-5 / Μαρία Νικολάου";

// Week 2026-W09 (23/02/2026 Clean Monday to 01/03/2026): two instructors' practice lessons with
// one double booking, and a theory class of three candidates.
inline std::vector<SampleLesson> sample_practice() {
    // On 23/02 the first instructor has 10:00–10:45 and 10:30–11:15, which overlap by 15 minutes.
    // The vehicles differ, so the clash is the instructor's alone.
    return {
        {"/s/a.dee.json", "Παπαδοπούλου Ελένη", "23/02/2026", "10:00", "10:45", PAPADOPOULOS, "ΙΡΧ-1234", "111/2026"},
        {"/s/a.dee.json", "Παπαδοπούλου Ελένη", "25/02/2026", "09:00", "10:30", PAPADOPOULOS, "ΙΡΧ-1234", "111/2026"},
        {"/s/b.dee.json", "Γεωργίου Νίκος", "23/02/2026", "10:30", "11:15", PAPADOPOULOS, "ΖΗΚ-1", "222/2026", "Α1"},
        {"/s/c.dee.json", "Αλεξίου Μαρία", "24/02/2026", "12:00", "12:45", NIKOLAOU, "ΝΒΡ-1180", "333/2026"},
    };
}

inline std::vector<SampleLesson> sample_theory() {
    // Same instructor, day and times in all three rows: this is what makes them one class rather
    // than a triple booking.
    return {
        {"/s/a.dee.json", "Παπαδοπούλου Ελένη", "26/02/2026", "08:00", "08:45", NIKOLAOU, "", "111/2026"},
        {"/s/b.dee.json", "Γεωργίου Νίκος", "26/02/2026", "08:00", "08:45", NIKOLAOU, "", "222/2026", "Α1"},
        {"/s/c.dee.json", "Αλεξίου Μαρία", "26/02/2026", "08:00", "08:45", NIKOLAOU, "", "333/2026"},
    };
}

inline Agenda sample_agenda(const std::vector<SampleLesson>& practice, const std::vector<SampleLesson>& theory,
                            DateRange range, AgendaFilter filter = {}) {
    const std::vector<BookingBlock> p = sample_blocks(practice);
    const std::vector<BookingBlock> t = sample_blocks(theory);
    return build_agenda(p, t, {range, std::move(filter)});
}

inline DateRange week_2026_09() {
    return {QDate(2026, 2, 23), QDate(2026, 3, 1)};
}

inline SchoolFields sample_school() {
    // Filled by position, so the values have to follow the member order of SchoolFields.
    return {"ΣΧΟΛΗ ΟΔΗΓΩΝ «Η ΑΣΦΑΛΕΙΑ»",
            "1234/2010",
            "Λεωφ. Αλεξάνδρας 10, Αθήνα",
            "2101234567",
            "info@asfaleia.gr",
            "099999999",
            "Δ' Αθηνών",
            "Ιωάννης Κωνσταντίνου",
            "Αικατερίνη Μαυρίδου",
            ""};
}

} // namespace korvel::test
