#pragma once

// The school's week: every lesson under the school's folder in a range of dates, as the week
// window lays it out, the week's PDF prints it, the calendar file carries it and `korvel-cli
// agenda` lists it. One pure function over the register's lessons (its practice bookings and
// theory lessons, a block per project file), so the four cannot disagree.
//
// A practice lesson is a block of its own. Theory lessons are group lessons: the candidates'
// rows of one date, start, end and instructor are one block that lists them all. Practice blocks
// carry the double bookings that the register's check finds among the range's lessons; every
// block and day says whether the date is a Greek public holiday.

#include "core/booking_conflicts.h"
#include "core/iso_week.h"

#include <QDate>

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvel {

enum class LessonKind { THEORY, PRACTICE };

// What the lessons are laid out by (a lane per instructor or per vehicle) and filtered on.
enum class AgendaLayout { INSTRUCTOR, VEHICLE };

// One candidate's lesson in a block.
struct AgendaLesson {
    std::string candidate;
    std::string protocol_number;
    std::string category; // the program's requested category ("Β")
    std::string source;   // the project file
    int row = 0;          // as Booking::row: the row in the project's practice (or theory) rows, from 1
    bool operator==(const AgendaLesson&) const = default;
};

struct AgendaBlock {
    LessonKind kind = LessonKind::PRACTICE;
    QDate date;
    int start = 0; // minutes after midnight
    int end = 0;
    std::string instructor; // as typed (a class: as its first candidate's row has it)
    std::string vehicle;    // empty for theory
    std::string instructor_key;
    std::string vehicle_key;
    // Practice: the one lesson. Theory: every candidate of the class, by name, then protocol.
    std::vector<AgendaLesson> lessons;
    bool holiday = false; // the date is a Greek public holiday
    // Practice only: this lesson's double bookings with other candidates' practice lessons, one
    // line each as the register lists them, and what they share.
    std::vector<std::string> clashes;
    bool instructor_clash = false;
    bool vehicle_clash = false;

    bool clash() const { return !clashes.empty(); }
};

struct AgendaDay {
    QDate date;
    bool holiday = false;
};

// Only the lessons of one instructor or one vehicle. The text finds a name that has the same
// comparison key (instructor_key, vehicle_key); when no lesson of the range has it, every name
// that holds it, accents, capitals and repeated blanks aside ("Παπαδόπουλος" finds
// "ΕΚ-1234 / ΓΕΩΡΓΙΟΣ ΠΑΠΑΔΟΠΟΥΛΟΣ"). Theory lessons have no vehicle: a vehicle filter leaves them
// out. Empty text: every lesson.
struct AgendaFilter {
    AgendaLayout field = AgendaLayout::INSTRUCTOR;
    std::string text;
};

struct AgendaRequest {
    DateRange range;
    AgendaFilter filter;
};

struct Agenda {
    DateRange range;
    std::vector<AgendaDay> days; // every date of the range
    // By date, start, end, theory before practice, instructor, vehicle, first candidate.
    std::vector<AgendaBlock> blocks;
};

// The agenda of the range from the school's practice bookings and theory lessons (as the register
// keeps them, any dates; a block per file or any other grouping). Double bookings are found among
// every practice lesson of the range before the filter is applied, so a lesson of the instructor
// shown that shares a car with another instructor's lesson is still marked. An invalid range or
// one that ends before it begins gives an empty agenda.
Agenda build_agenda(std::span<const BookingBlock> practice, std::span<const BookingBlock> theory,
                    const AgendaRequest& request);

// A lane of the week: one instructor or one vehicle and its blocks.
struct AgendaLane {
    std::string name;                // as typed in its first block; empty for the lessons without one
    std::string key;                 // its comparison key
    std::vector<std::size_t> blocks; // indexes into Agenda::blocks, in their order
};

// The lanes by name (accents and capitals aside), the lane of lessons without a name last. Laid out
// by vehicle, theory blocks are in no lane.
std::vector<AgendaLane> agenda_lanes(const Agenda& agenda, AgendaLayout layout);

// What a row being typed should not clash with: the blocks of `date` whose instructor or vehicle
// has the same comparison key as the row's, except the lessons of the row's own project file
// (`own_source`). Theory classes count for their instructor. In the agenda's order.
std::vector<const AgendaBlock*> busy_blocks(const Agenda& agenda, const QDate& date, std::string_view instructor,
                                            std::string_view vehicle, std::string_view own_source);

// The block's candidates' categories, each once, in alphabetical order: "Α1, Β".
std::string agenda_block_categories(const AgendaBlock& block);

// The Greek name of a day of the week (1 Monday ... 7 Sunday): "Δευτέρα" ... "Κυριακή".
std::string_view greek_day_name(int day_of_week);

} // namespace korvel
