/*
 * Builds the practice programs that go with the theory programs, and holds the rules for their
 * vehicles and lesson rows. pair_practice_programs is the entry for loading: it matches saved
 * programs through SavedIndex, or, when there are none, spreads the old flat lessons over new
 * programs through LessonOwners; flatten_practice_lessons goes the other way. The fleet moves
 * between settings JSON, a text of one vehicle per line and a vector, and supplies the category
 * when practice_row_start fills a row. The remaining functions derive times, teaching hours and
 * the texts that sum them up.
 */
#include "core/practice_programs.h"

#include "core/numbers.h"
#include "core/practice_rules.h"
#include "core/text_join.h"

#include <QString>

#include <algorithm>
#include <cstdio>
#include <unordered_map>

namespace korvel {

namespace {

QString qt(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The key for comparing plates. Going through QString lets Greek letters change case as well,
// which a bytewise conversion of UTF-8 would not do.
std::string upper(std::string_view text) {
    return qt(trimmed(text)).toUpper().toStdString();
}

// The saved programs by the trimmed value of one field, each value's programs in order; the
// first one not yet taken is found without walking all of them for every theory program.
class SavedIndex {
public:
    // Keeps a reference to `taken`, not a copy: the vector must outlive the index, and marks the
    // caller makes later are seen here at once.
    SavedIndex(const std::vector<PracticeProgram>& saved, std::string PracticeProgram::*field,
               const std::vector<bool>& taken)
        : taken_(taken) {
        for (std::size_t i = 0; i < saved.size(); ++i) {
            programs_[trimmed(saved[i].*field)].push_back(i);
        }
    }

    // Gives the index of the first free program with this value, or -1. It does not mark the
    // program as taken; the caller must do so, or the next call returns it again. An empty value
    // matches nothing, although programs with a blank field are indexed under it.
    int first_free(const std::string& value) {
        if (value.empty()) {
            return -1;
        }
        const auto found = programs_.find(value);
        if (found == programs_.end()) {
            return -1;
        }
        auto& [indices, next] = found->second;
        // `next` can stay advanced between calls because a taken program is never freed again. The
        // loop also passes programs that were taken through the other index.
        while (next < indices.size() && taken_[indices[next]]) {
            ++next;
        }
        return next < indices.size() ? static_cast<int>(indices[next]) : -1;
    }

private:
    struct Programs {
        std::vector<std::size_t> indices;
        std::size_t next = 0; // the indices before it are all taken
        void push_back(std::size_t i) { indices.push_back(i); }
    };
    std::unordered_map<std::string, Programs> programs_;
    const std::vector<bool>& taken_;
};

// A flat lesson goes to the first program whose protocol number it carries or, failing that
// for that program, whose category family it shares: the earlier of the first program of its
// protocol and the first program of its family.
class LessonOwners {
public:
    explicit LessonOwners(const std::vector<PracticeProgram>& programs) {
        for (std::size_t i = 0; i < programs.size(); ++i) {
            const PracticeProgram& program = programs[i];
            // try_emplace leaves an existing entry alone, so the lowest program index wins for
            // each protocol and family.
            first_of_protocol_.try_emplace(trimmed(program.protocol_number), i);
            const std::string& category =
                trimmed(program.practice_category).empty() ? program.training_category : program.practice_category;
            first_of_family_.try_emplace(family(category), i);
        }
    }

    // Returns an index into the programs given to the constructor. A lesson whose protocol belongs
    // to program 2 and whose family first appears in program 0 goes to program 0. With no match at
    // all the answer is also 0, so there must be at least one program.
    std::size_t owner(const FlatPracticeLesson& lesson) {
        std::size_t best = NONE;
        if (const std::string protocol = trimmed(lesson.protocol_number); !protocol.empty()) {
            if (const auto found = first_of_protocol_.find(protocol); found != first_of_protocol_.end()) {
                best = found->second;
            }
        }
        if (const std::string& wanted = family(lesson.lesson.category); !wanted.empty()) {
            if (const auto found = first_of_family_.find(wanted); found != first_of_family_.end()) {
                best = std::min(best, found->second);
            }
        }
        return best == NONE ? 0 : best;
    }

private:
    // The largest possible value, so std::min in owner() prefers any real index to it.
    static constexpr std::size_t NONE = static_cast<std::size_t>(-1);

    // Lessons repeat a few category texts: each is normalised once.
    const std::string& family(const std::string& category) {
        // The returned reference stays good while the map grows, since rehashing an unordered_map
        // does not move its elements.
        const auto [it, added] = families_.try_emplace(category);
        if (added) {
            it->second = normalize_category(category);
        }
        return it->second;
    }

    std::unordered_map<std::string, std::size_t> first_of_protocol_;
    std::unordered_map<std::string, std::size_t> first_of_family_;
    std::unordered_map<std::string, std::string> families_;
};

} // namespace

// Despite the name, the result carries the given lessons; what it does is trim the identifying
// texts and fill in a missing practice category.
PracticeProgram blank_practice_program(const PracticeProgram& source, std::vector<PracticeLesson> lessons) {
    PracticeProgram program;
    program.protocol_number = trimmed(source.protocol_number);
    program.requested_category = trimmed(source.requested_category);
    program.protocol_raw = trimmed(source.protocol_raw);
    program.training_category = trimmed(source.training_category);
    program.practice_category = trimmed(source.practice_category);
    // A stated category is kept; the inference only fills a blank one, and works on the texts
    // already trimmed above.
    if (program.practice_category.empty()) {
        program.practice_category = infer_practice_category(program.requested_category, program.training_category);
    }
    program.default_instructor = trimmed(source.default_instructor);
    program.lessons = std::move(lessons);
    return program;
}

// Leaves practice_category empty on purpose for blank_practice_program, which then infers it from
// the two theory categories.
PracticeProgram practice_program_for_theory(const TheoryProgram& theory) {
    PracticeProgram source;
    source.protocol_number = theory.protocol_number;
    source.requested_category = theory.requested_category;
    source.protocol_raw = theory.protocol_raw;
    source.training_category = theory.training_category;
    source.default_instructor = theory.default_instructor;
    return blank_practice_program(source);
}

// The result starts with one program for each theory program, in the same order, so equal
// positions belong together. Legacy lessons are used only when no saved program exists.
std::vector<PracticeProgram> pair_practice_programs(const std::vector<TheoryProgram>& theory_programs,
                                                    const std::vector<PracticeProgram>& saved_programs,
                                                    const std::vector<FlatPracticeLesson>& legacy_lessons) {
    std::vector<PracticeProgram> programs;
    if (!saved_programs.empty()) {
        // One vector shared by both indexes, so a program claimed by its protocol number cannot be
        // claimed again by its category.
        std::vector<bool> taken(saved_programs.size(), false);
        SavedIndex by_protocol(saved_programs, &PracticeProgram::protocol_number, taken);
        SavedIndex by_category(saved_programs, &PracticeProgram::requested_category, taken);
        for (const TheoryProgram& theory : theory_programs) {
            // The protocol number is tried before the category. If two theory programs and two
            // saved ones share a protocol number, they pair up in order, the first with the first
            // and the second with the second.
            int found = by_protocol.first_free(trimmed(theory.protocol_number));
            if (found < 0) {
                found = by_category.first_free(trimmed(theory.requested_category));
            }
            if (found < 0) {
                programs.push_back(practice_program_for_theory(theory));
                continue;
            }
            taken[static_cast<std::size_t>(found)] = true;
            const PracticeProgram& saved = saved_programs[static_cast<std::size_t>(found)];
            programs.push_back(blank_practice_program(saved, saved.lessons));
        }
        for (std::size_t i = 0; i < saved_programs.size(); ++i) {
            // Saved programs that no theory program claimed are added at the end, so their lessons
            // are not lost.
            if (!taken[i]) {
                programs.push_back(blank_practice_program(saved_programs[i], saved_programs[i].lessons));
            }
        }
    } else {
        for (const TheoryProgram& theory : theory_programs) {
            programs.push_back(practice_program_for_theory(theory));
        }
        if (programs.empty()) {
            // Must come before the lessons are handed out: owner() falls back to index 0, which
            // has to exist.
            programs.push_back(blank_practice_program(PracticeProgram{}));
        }
        LessonOwners owners(programs);
        for (const FlatPracticeLesson& lesson : legacy_lessons) {
            programs[owners.owner(lesson)].lessons.push_back(lesson.lesson);
        }
    }
    if (programs.empty()) {
        programs.push_back(blank_practice_program(PracticeProgram{}));
    }
    return programs;
}

std::vector<FlatPracticeLesson> flatten_practice_lessons(const std::vector<PracticeProgram>& programs,
                                                         bool include_incomplete) {
    std::vector<FlatPracticeLesson> result;
    for (const PracticeProgram& program : programs) {
        for (const PracticeLesson& lesson : program.lessons) {
            // Only lessons that is_blank() reports are left out; other unfinished ones stay in
            // even without include_incomplete.
            if (!include_incomplete && lesson.is_blank()) {
                continue;
            }
            // The program's own texts travel with each lesson, which is what lets LessonOwners
            // find a program for it later.
            result.push_back({lesson, program.protocol_number, program.requested_category, program.training_category});
        }
    }
    return result;
}

std::string practice_program_label(const PracticeProgram& program, int index) {
    const std::string details =
        join_non_empty({trimmed(program.protocol_number), trimmed(program.requested_category)}, " - ");
    // `index` counts from 0 and the label from 1, so index 1 reads "Πρακτικά 2".
    const std::string number = "Πρακτικά " + std::to_string(index + 1);
    return details.empty() ? number : number + ": " + details;
}

// --- Vehicles -------------------------------------------------------------------------------------

std::vector<Vehicle> vehicles_from_settings(const Json& vehicles) {
    std::vector<Vehicle> result;
    // Anything other than a list counts as an empty fleet, and entries that are not objects are
    // passed over.
    if (!vehicles.is_array()) {
        return result;
    }
    for (const Json& item : vehicles) {
        if (item.is_object()) {
            result.push_back({json_text(item, "plate"), json_text(item, "category")});
        }
    }
    return result;
}

Json vehicles_to_json(const std::vector<Vehicle>& vehicles) {
    Json list = Json::array();
    for (const Vehicle& vehicle : vehicles) {
        list.push_back(Json{{"plate", vehicle.plate}, {"category", vehicle.category}});
    }
    return list;
}

std::vector<std::string> vehicle_plates(const std::vector<Vehicle>& vehicles) {
    std::vector<std::string> plates;
    for (const Vehicle& vehicle : vehicles) {
        if (std::string plate = trimmed(vehicle.plate); !plate.empty()) {
            plates.push_back(std::move(plate));
        }
    }
    return plates;
}

// Plates are compared without regard to case or surrounding blanks, and the first match wins. An
// unknown or blank plate gives an empty text, which practice_row_start takes as the cue for its
// default category.
std::string fleet_category(const std::vector<Vehicle>& vehicles, std::string_view plate) {
    const std::string wanted = upper(plate);
    if (wanted.empty()) {
        return {};
    }
    for (const Vehicle& vehicle : vehicles) {
        if (upper(vehicle.plate) == wanted) {
            return vehicle.category;
        }
    }
    return {};
}

// Writes the "plate | category" lines that parse_vehicle_lines reads back; the bar is left out
// when there is no category.
std::string vehicle_lines(const std::vector<Vehicle>& vehicles) {
    std::vector<std::string> lines;
    for (const Vehicle& vehicle : vehicles) {
        const std::string plate = trimmed(vehicle.plate);
        if (plate.empty()) {
            continue;
        }
        const std::string category = trimmed(vehicle.category);
        lines.push_back(category.empty() ? plate : plate + " | " + category);
    }
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        text += (i == 0 ? "" : "\n") + lines[i];
    }
    return text;
}

std::vector<Vehicle> parse_vehicle_lines(std::string_view text) {
    std::vector<Vehicle> vehicles;
    std::vector<std::string> seen;
    for (const QString& raw : qt(text).split(QLatin1Char('\n'))) {
        const std::string line = trimmed(raw.toStdString());
        if (line.empty()) {
            continue;
        }
        const std::size_t bar = line.find('|');
        // Without a bar the whole line is the plate, since substr then runs to the end. Only the
        // first bar divides, so "ABC | B | x" gives the category "B | x".
        Vehicle vehicle{trimmed(line.substr(0, bar)), bar == std::string::npos ? "" : trimmed(line.substr(bar + 1))};
        const std::string key = upper(vehicle.plate);
        // A line without a plate is dropped, and of lines with the same plate in any letter case
        // the first is kept.
        if (key.empty() || std::find(seen.begin(), seen.end(), key) != seen.end()) {
            continue;
        }
        seen.push_back(key);
        vehicles.push_back(std::move(vehicle));
    }
    return vehicles;
}

// --- Row rules ------------------------------------------------------------------------------------

PracticeLesson practice_row_start(const PracticeLesson* saved, const PracticeRowDefaults& defaults,
                                  const std::vector<Vehicle>& fleet) {
    PracticeLesson values;
    if (saved != nullptr) {
        values = *saved;
    } else {
        // Marking all keys absent makes a new row take its defaults through the same steps as a
        // saved row that lacks some keys.
        values.absent_keys = PracticeLesson::ALL_KEYS;
    }
    // The test is whether the key was there, not whether its text is empty, so a vehicle that was
    // saved blank stays blank.
    if (!values.has(PracticeLesson::VEHICLE)) {
        values.vehicle = defaults.vehicle;
    }
    if (!values.has(PracticeLesson::CATEGORY)) {
        // Must follow the vehicle step, because the lookup uses the vehicle just settled. The
        // fleet's category goes before the default one.
        values.category = fleet_category(fleet, values.vehicle);
        if (values.category.empty()) {
            values.category = defaults.category;
        }
    }
    if (!values.has(PracticeLesson::INSTRUCTOR)) {
        values.instructor = defaults.instructor;
    }
    // Unlike the fields above, hours go by their text, so a saved blank also becomes "1".
    if (trimmed(values.teaching_hours).empty()) {
        values.teaching_hours = "1";
    }
    values.absent_keys = 0;
    return values;
}

PracticeRowDefaults shared_row_defaults(const std::vector<PracticeLesson>& rows, PracticeRowDefaults quick_fill,
                                        bool same_vehicle, bool same_instructor) {
    // Gives the trimmed value that all rows agree on; no rows, one differing row or a blank common
    // value give nothing.
    const auto shared = [&rows](std::string PracticeLesson::*member) -> std::optional<std::string> {
        if (rows.empty()) {
            return std::nullopt;
        }
        const std::string value = trimmed(rows.front().*member);
        for (const PracticeLesson& row : rows) {
            if (trimmed(row.*member) != value) {
                return std::nullopt;
            }
        }
        return value.empty() ? std::nullopt : std::optional<std::string>(value);
    };
    if (same_vehicle) {
        if (auto vehicle = shared(&PracticeLesson::vehicle)) {
            quick_fill.vehicle = std::move(*vehicle);
            // The category is taken over only along with a shared vehicle; if the rows disagree on
            // it, the quick-fill category remains.
            if (auto category = shared(&PracticeLesson::category)) {
                quick_fill.category = std::move(*category);
            }
        }
    }
    if (same_instructor) {
        if (auto instructor = shared(&PracticeLesson::instructor)) {
            quick_fill.instructor = std::move(*instructor);
        }
    }
    return quick_fill;
}

// Returns the start rewritten as HH:MM, the end at 45 minutes per teaching hour, and the hours
// actually used. A start of 23:00 with "2" hours gives 1380 + 90 = 1470 minutes, which wraps to
// "00:30".
std::optional<AutoEnd> auto_end(std::string_view start, std::string_view hours) {
    const std::optional<int> minutes = parse_schedule_time(start);
    if (!minutes) {
        return std::nullopt;
    }
    bool whole = false;
    const int read = qt(trimmed(hours)).toInt(&whole);
    // Text that is not a whole number, such as "1.5", counts as 1; "0" is raised to 1 and "7"
    // lowered to 3.
    const int teaching_hours = whole ? std::clamp(read, 1, 3) : 1;
    const auto clock = [](int total) {
        // The result lies within 0 to 1439, so the text is five characters and fits the buffer
        // with its terminator.
        total = ((total % (24 * 60)) + 24 * 60) % (24 * 60);
        char text[6];
        std::snprintf(text, sizeof text, "%02d:%02d", total / 60, total % 60);
        return std::string(text);
    };
    return AutoEnd{clock(*minutes), clock(*minutes + 45 * teaching_hours), std::to_string(teaching_hours)};
}

std::optional<std::string> hours_from_times(std::string_view start, std::string_view end) {
    const auto from = parse_schedule_time(start);
    const auto to = parse_schedule_time(end);
    if (!from || !to) {
        return std::nullopt;
    }
    // Only exact lengths count: 08:00 to 09:30 is 90 minutes and gives "2", while 60 minutes give
    // nothing. An end past midnight makes the difference negative and also gives nothing.
    switch (*to - *from) {
    case 45:
        return "1";
    case 90:
        return "2";
    case 135:
        return "3";
    default:
        return std::nullopt;
    }
}

double practice_lessons_hours(const std::vector<PracticeLesson>& lessons) {
    double hours = 0;
    for (const PracticeLesson& lesson : lessons) {
        const auto from = parse_schedule_time(lesson.start);
        const auto to = parse_schedule_time(lesson.end);
        // Rows with an unreadable time, or an end not after the start, add nothing. Other lengths
        // count in fractions: 60 minutes add 1.33 hours.
        if (from && to && *to > *from) {
            hours += (*to - *from) / 45.0;
        }
    }
    return hours;
}

std::string practice_summary_line(std::string_view label, double current_hours, double all_hours) {
    std::string line = std::string(label) + ": " + fixed_decimals(current_hours, 2) +
                       " ώρες | Συνολικές ώρες όλων των πρωτοκόλλων: " + fixed_decimals(all_hours, 2);
    // fixed_decimals writes a point in any locale, so 1.5 hours become "1,50" only here.
    std::replace(line.begin(), line.end(), '.', ',');
    return line;
}

std::string practice_check_line(const std::vector<std::string>& messages) {
    if (messages.empty()) {
        return "Δεν υπάρχουν παραβιάσεις στους ελέγχους πρακτικών.";
    }
    std::string line = "Προσοχή: ";
    // Shows at most the first five messages; later ones are left out without a mark.
    for (std::size_t i = 0; i < messages.size() && i < 5; ++i) {
        line += (i == 0 ? "" : " • ") + messages[i];
    }
    return line;
}

} // namespace korvel
