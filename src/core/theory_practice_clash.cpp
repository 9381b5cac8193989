/*
 * Finds practice lessons that overlap theory lessons of the same project and words each clash as a
 * sentence. Theory lessons are first gathered by date; each practice row then looks up its own
 * date, so it is compared with the lessons of that day alone. Overlaps are joined into one span
 * per theory program before the text is built. Two sets, one of practice lessons and one of
 * finished texts, keep repeats out while the messages stay in the order they were found.
 */
#include "core/theory_practice_clash.h"

#include "core/date_time.h"
#include "core/practice_rules.h"
#include "core/text_trim.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace korvel {
namespace {

struct TheorySlot {
    std::size_t program; // index into the theory labels
    int start;
    int end;
};

struct TimedLesson {
    QDate date;
    int start;
    int end;
};

// Gives a value only when the date and both times parse and the end is after the start, so callers
// need no further checks on what they get. Theory and practice rows both pass through here and are
// held to the same standard.
std::optional<TimedLesson> timed(std::string_view date_text, std::string_view start_text, std::string_view end_text) {
    const auto date = parse_date(date_text);
    if (!date) {
        return std::nullopt;
    }
    const auto start = parse_time(start_text);
    const auto end = parse_time(end_text);
    if (!start || !end || *end <= *start) {
        return std::nullopt;
    }
    return TimedLesson{*date, *start, *end};
}

// What a practice row looks like to the rule: rows alike give the same lines, so each is met once
// however many copies of a lesson a project holds.
struct PracticeKey {
    std::string label;
    qint64 day;
    int start;
    int end;
    bool operator==(const PracticeKey&) const = default;
};

struct PracticeKeyHash {
    std::size_t operator()(const PracticeKey& key) const {
        std::size_t h = std::hash<std::string>()(key.label);
        for (const qint64 value : {key.day, static_cast<qint64>(key.start), static_cast<qint64>(key.end)}) {
            // Multiplying between the values makes their order count, so start and end swapped do
            // not simply cancel out to the same hash. Every member that operator== compares goes
            // into the hash; a new member belongs in both.
            h = (h ^ std::hash<qint64>()(value)) * 1099511628211u;
        }
        return h;
    }
};

std::string span_text(const QDate& date, int start, int end) {
    return format_date(date) + " " + format_time(start) + "–" + format_time(end);
}

std::string named(std::string_view kind, const std::string& label) {
    return label.empty() ? std::string(kind) : std::string(kind) + " " + label;
}

} // namespace

std::vector<std::string> theory_practice_clash_messages(const Project& project, bool require_complete) {
    std::vector<std::string> theory_labels;
    std::unordered_map<qint64, std::vector<TheorySlot>> theory_by_day;
    for (const TheoryProgram& program : project.theory_programs) {
        // The program's place in `theory_labels`, taken before its label is added. A program
        // without usable lessons still gets a label, which keeps the indexes in step.
        const std::size_t index = theory_labels.size();
        theory_labels.push_back(practice_row_label(program.protocol_number, program.requested_category));
        for (const TheoryLesson& lesson : program.lessons) {
            if (const auto slot = timed(lesson.date, lesson.start, lesson.end)) {
                theory_by_day[slot->date.toJulianDay()].push_back({index, slot->start, slot->end});
            }
        }
    }
    if (theory_by_day.empty()) {
        return {};
    }

    std::vector<std::string> messages;
    std::unordered_set<std::string> seen_texts;
    std::unordered_set<PracticeKey, PracticeKeyHash> seen_lessons;
    const auto check = [&](const PracticeLesson& lesson, std::string_view protocol, std::string_view requested) {
        const bool blank_date = is_blank(lesson.date);
        const bool blank_vehicle = is_blank(lesson.vehicle);
        const bool blank_category = is_blank(lesson.category);
        const bool blank_instructor = is_blank(lesson.instructor);
        const bool blank_start = is_blank(lesson.start);
        const bool blank_end = is_blank(lesson.end);
        // This drops a row with any of the six fields blank. Without `require_complete` a row may
        // lack vehicle, category or instructor, but its date and times must still parse below.
        if (require_complete &&
            (blank_date || blank_vehicle || blank_category || blank_instructor || blank_start || blank_end)) {
            return; // the check asks for the missing fields first
        }
        const auto practice = timed(lesson.date, lesson.start, lesson.end);
        if (!practice) {
            return;
        }
        const auto day = theory_by_day.find(practice->date.toJulianDay());
        if (day == theory_by_day.end()) {
            return;
        }
        PracticeKey key{practice_row_label(protocol, requested), day->first, practice->start, practice->end};
        // The set stores a copy, so `key.label` can still be used for the message. A row that
        // comes again with the same label, day and times stops here, before the overlaps are
        // worked out.
        if (!seen_lessons.insert(key).second) {
            return;
        }
        // The theory lessons of each program that this lesson overlaps, from the first start to
        // the last end.
        std::vector<std::pair<int, int>> spans(theory_labels.size(), {-1, -1});
        for (const TheorySlot& slot : day->second) {
            // Both comparisons are strict, so lessons that only touch do not clash. Practice
            // 10:00-11:30 is 600 to 690: theory 570-615 overlaps it, since 570 < 690 and 600 <
            // 615, while theory 690-735 does not, since 690 < 690 is false.
            if (slot.start < practice->end && practice->start < slot.end) {
                auto& [first, last] = spans[slot.program];
                // A negative `first` means that no lesson of this program has overlapped yet, so
                // the first hit must replace it; a plain minimum would keep the -1.
                first = first < 0 ? slot.start : std::min(first, slot.start);
                last = std::max(last, slot.end);
            }
        }
        for (std::size_t program = 0; program < spans.size(); ++program) {
            const auto [first, last] = spans[program];
            if (first < 0) {
                continue;
            }
            std::string text =
                "Ο υποψήφιος δεν μπορεί να είναι σε δύο μαθήματα ταυτόχρονα: " + named("πρακτικό", key.label) + " " +
                span_text(practice->date, practice->start, practice->end) + " και " +
                named("θεωρητικό", theory_labels[program]) + " " + span_text(practice->date, first, last) + ".";
            // Different theory programs can have the same label and the same overlapped hours,
            // which gives the same sentence although the practice lesson was met once.
            if (seen_texts.insert(text).second) {
                messages.push_back(std::move(text));
            }
        }
    };

    // The flat practice rows are read only when there are no practice programs. They carry their
    // own protocol and category, where program rows take them from their program.
    if (!project.practice_programs.empty()) {
        for (const PracticeProgram& program : project.practice_programs) {
            for (const PracticeLesson& lesson : program.lessons) {
                check(lesson, program.protocol_number, program.requested_category);
            }
        }
    } else {
        for (const FlatPracticeLesson& row : project.practice_lessons) {
            check(row.lesson, row.protocol_number, row.requested_category);
        }
    }
    return messages;
}

} // namespace korvel
