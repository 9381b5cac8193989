#pragma once

// What the practice window does to its programs and rows that needs no widget: building and
// pairing the practice programs with the theory programs, the school's vehicle list, the end
// time from teaching hours and back, and the hour totals of its summary line.

#include "core/records.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel {

// A practice program as the window builds every one: the source's texts, its practice category
// (or the one inferred from its requested and training categories when empty), its default
// instructor and the given lessons.
PracticeProgram blank_practice_program(const PracticeProgram& source, std::vector<PracticeLesson> lessons = {});
// The same from a theory program (its default instructor included), without lessons.
PracticeProgram practice_program_for_theory(const TheoryProgram& theory);

// The window's programs, in the order of the theory programs. Saved practice programs are paired
// with theory programs by protocol number, else by requested category (each taken once; the
// saved values and lessons win) and the ones no theory program took follow. Without saved
// programs, one program per theory program shares out the older flat lessons: by protocol
// number, else by category family, else to the first. Never empty.
std::vector<PracticeProgram> pair_practice_programs(const std::vector<TheoryProgram>& theory_programs,
                                                    const std::vector<PracticeProgram>& saved_programs,
                                                    const std::vector<FlatPracticeLesson>& legacy_lessons);

// Every lesson of the programs with its program's protocol beside it, in program order; wholly
// empty rows only when `include_incomplete`.
std::vector<FlatPracticeLesson> flatten_practice_lessons(const std::vector<PracticeProgram>& programs,
                                                         bool include_incomplete);

// "Πρακτικά {n}: {protocol} - {requested category}", the empty parts left out.
std::string practice_program_label(const PracticeProgram& program, int index);

// --- Vehicles -----------------------------------------------------------------------------------

struct Vehicle {
    std::string plate;
    std::string category;
    bool operator==(const Vehicle&) const = default;
};

// The settings' `vehicles`, records with a `plate` and a `category` (anything else skipped).
std::vector<Vehicle> vehicles_from_settings(const Json& vehicles);
Json vehicles_to_json(const std::vector<Vehicle>& vehicles);
// The non-empty plates, trimmed, in order.
std::vector<std::string> vehicle_plates(const std::vector<Vehicle>& vehicles);
// The category of the first vehicle whose plate equals this one in capitals; empty when none.
std::string fleet_category(const std::vector<Vehicle>& vehicles, std::string_view plate);
// The vehicle dialog's text: "{plate} | {category}" per vehicle with a plate (the plate alone
// when it has no category), one per line.
std::string vehicle_lines(const std::vector<Vehicle>& vehicles);
// Reads the dialog's text: one vehicle per line, "plate | category" split at the first "|";
// empty lines and plates, and any plate already given in other letter case, are skipped.
std::vector<Vehicle> parse_vehicle_lines(std::string_view text);

// --- Row rules ----------------------------------------------------------------------------------

// What a new row of the practice window takes: the quick-fill vehicle, category and instructor,
// trimmed.
struct PracticeRowDefaults {
    std::string vehicle;
    std::string category;
    std::string instructor;
};
// The values a row of the practice window starts with. A saved lesson keeps every value it has
// a key for, an empty one included; a key it lacks takes the new row's default: the vehicle the
// quick-fill vehicle, the category the fleet category of the row's vehicle or else the
// quick-fill category, the instructor the quick-fill instructor. Without a saved lesson every
// value is a default. Empty hours become "1". The result has every key.
PracticeLesson practice_row_start(const PracticeLesson* saved, const PracticeRowDefaults& defaults,
                                  const std::vector<Vehicle>& fleet);

// The defaults of a new row added beside `rows`. The same-vehicle and same-instructor options
// keep every row of the table on one vehicle and one instructor, so a new row joins them: with
// the vehicle option on, the vehicle (and the category) every row shares, with the instructor
// option on, the instructor every row shares. A value counts as shared when every row holds the
// same non-empty one (trimmed); otherwise the quick-fill value stays.
PracticeRowDefaults shared_row_defaults(const std::vector<PracticeLesson>& rows, PracticeRowDefaults quick_fill,
                                        bool same_vehicle, bool same_instructor);

struct AutoEnd {
    std::string start; // HH:MM
    std::string end;   // start plus 45 minutes per teaching hour, wrapping past midnight
    std::string hours; // the teaching hours actually used, "1" to "3"
};
// When the start reads as a time: the hours read as a whole number clamped to 1-3 (a value that
// is not a whole number counts 1). None when the start does not read.
std::optional<AutoEnd> auto_end(std::string_view start, std::string_view hours);

// "1", "2" or "3" when start and end read and lie exactly 45, 90 or 135 minutes apart.
std::optional<std::string> hours_from_times(std::string_view start, std::string_view end);

// Teaching hours of lessons whose start and end read and whose end is after the start.
double practice_lessons_hours(const std::vector<PracticeLesson>& lessons);

// "{label}: {current} ώρες | Συνολικές ώρες όλων των πρωτοκόλλων: {all}" with two decimals and
// every full stop of the line, the label's included, shown as a comma.
std::string practice_summary_line(std::string_view label, double current_hours, double all_hours);

// "Προσοχή: " and the first five messages joined by " • ", or the all-clear sentence.
std::string practice_check_line(const std::vector<std::string>& messages);

} // namespace korvel
