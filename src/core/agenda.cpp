/*
 * Builds a calendar for a date range from practice and theory bookings, and answers questions
 * about the result. build_agenda cuts the bookings down to the range, applies the filter, marks
 * double bookings and holidays, and sorts the blocks last, because earlier steps find blocks by
 * their position. agenda_lanes and busy_blocks then work on the finished agenda and hand back
 * positions or pointers into its blocks, so these hold only while that list stays unchanged. One
 * cache of folded names serves both filtering and sorting within a build.
 */
#include "core/agenda.h"

#include "core/lesson_schedule.h"
#include "core/text_fold.h"
#include "core/text_trim.h"

#include <algorithm>
#include <array>
#include <memory>
#include <set>
#include <tuple>
#include <unordered_map>

namespace korvel {

namespace {

// The holidays of each year of the range, reckoned once per year rather than once per day.
class Holidays {
public:
    bool on(const QDate& date) {
        auto year = years_.find(date.year());
        if (year == years_.end()) {
            year = years_.emplace(date.year(), greek_public_holidays(date.year())).first;
        }
        // The binary search relies on greek_public_holidays giving its dates in ascending order.
        return std::binary_search(year->second.begin(), year->second.end(), date);
    }

private:
    std::unordered_map<int, std::vector<QDate>> years_;
};

// The accent- and case-free form of each name, made once: sorting and filtering meet the same few
// instructors, vehicles and candidates over and over.
class FoldedNames {
public:
    // The returned reference stays good while further names are added, since an unordered_map
    // never moves its elements on rehash. The sorts below depend on this: they hold several of
    // these references or pointers at once.
    const std::string& of(const std::string& name) {
        auto [it, added] = folded_.try_emplace(name);
        if (added) {
            it->second = fold_text(name);
        }
        return it->second;
    }

private:
    std::unordered_map<std::string, std::string> folded_;
};

// The filter of one request over the range's lessons.
class FilterMatch {
public:
    // Blank filter text leaves the filter inactive, so every lesson passes. The lessons are looked
    // at only here, to settle between exact and partial matching, but the names cache is kept by
    // reference and must outlive this object.
    FilterMatch(const AgendaFilter& filter, const std::vector<const Booking*>& lessons, FoldedNames& names)
        : field_(filter.field), names_(names) {
        const std::string_view text = trim_view(filter.text);
        if (text.empty()) {
            return;
        }
        active_ = true;
        key_ = field_ == AgendaLayout::INSTRUCTOR ? instructor_key(text) : vehicle_key(text);
        // One lesson with exactly the wanted key switches the whole filter to exact matching. If
        // the text is the full name of one instructor and also the beginning of another's, only
        // the first is shown; when no lesson has that key, both are found as partial matches.
        exact_ = std::any_of(lessons.begin(), lessons.end(),
                             [&](const Booking* lesson) { return !key_.empty() && key_of(*lesson) == key_; });
        folded_ = fold_text(text);
    }

    bool operator()(const Booking& lesson, LessonKind kind) const {
        if (!active_) {
            return true;
        }
        // Theory blocks carry no vehicle, so a vehicle filter hides them all.
        if (kind == LessonKind::THEORY && field_ == AgendaLayout::VEHICLE) {
            return false;
        }
        if (exact_) {
            return key_of(lesson) == key_;
        }
        const std::string& name = field_ == AgendaLayout::INSTRUCTOR ? lesson.instructor : lesson.vehicle;
        // An empty search string would be found in every name, so text that folds to nothing
        // matches no lesson here.
        return !folded_.empty() && names_.of(name).find(folded_) != std::string::npos;
    }

private:
    const std::string& key_of(const Booking& lesson) const {
        return field_ == AgendaLayout::INSTRUCTOR ? lesson.instructor_key : lesson.vehicle_key;
    }

    AgendaLayout field_;
    FoldedNames& names_;
    bool active_ = false;
    bool exact_ = false;
    std::string key_;
    std::string folded_;
};

AgendaLesson lesson_of(const Booking& booking) {
    return {booking.candidate, booking.protocol_number, booking.category, booking.source, booking.row};
}

AgendaBlock block_of(const Booking& booking, LessonKind kind) {
    AgendaBlock block;
    block.kind = kind;
    block.date = QDate::fromJulianDay(booking.day);
    block.start = booking.start;
    block.end = booking.end;
    block.instructor = booking.instructor;
    block.instructor_key = booking.instructor_key;
    // Theory blocks keep an empty vehicle and vehicle key, which the lanes and the busy check rely
    // on.
    if (kind == LessonKind::PRACTICE) {
        block.vehicle = booking.vehicle;
        block.vehicle_key = booking.vehicle_key;
    }
    return block;
}

// Orders blocks by day, start, end, theory before practice, then the folded instructor, vehicle
// and first candidate, and last the source and row of the first lesson. The keys are worked out
// once per block and positions are sorted instead of the blocks, so the pointers in the keys stay
// good throughout the sort.
void sort_blocks(std::vector<AgendaBlock>& blocks, FoldedNames& names) {
    using Key = std::tuple<qint64, int, int, int, const std::string*, const std::string*, const std::string*,
                           const std::string*, int>;
    std::vector<Key> keys;
    keys.reserve(blocks.size());
    // Gives blocks without lessons an empty string to point at that outlives the loop.
    static const std::string none;
    for (const AgendaBlock& block : blocks) {
        const AgendaLesson* first = block.lessons.empty() ? nullptr : &block.lessons.front();
        keys.emplace_back(block.date.toJulianDay(), block.start, block.end, block.kind == LessonKind::THEORY ? 0 : 1,
                          &names.of(block.instructor), &names.of(block.vehicle),
                          first ? &names.of(first->candidate) : &none, first ? &first->source : &none,
                          first ? first->row : 0);
    }
    std::vector<std::size_t> order(blocks.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    // The tuples hold pointers, so comparing them directly would order by memory address; the
    // strings are dereferenced to compare their text.
    const auto less = [&](std::size_t a, std::size_t b) {
        const Key& x = keys[a];
        const Key& y = keys[b];
        return std::tie(std::get<0>(x), std::get<1>(x), std::get<2>(x), std::get<3>(x), *std::get<4>(x),
                        *std::get<5>(x), *std::get<6>(x), *std::get<7>(x), std::get<8>(x)) <
               std::tie(std::get<0>(y), std::get<1>(y), std::get<2>(y), std::get<3>(y), *std::get<4>(y),
                        *std::get<5>(y), *std::get<6>(y), *std::get<7>(y), std::get<8>(y));
    };
    std::sort(order.begin(), order.end(), less);
    std::vector<AgendaBlock> sorted;
    sorted.reserve(blocks.size());
    for (const std::size_t i : order) {
        sorted.push_back(std::move(blocks[i]));
    }
    blocks = std::move(sorted);
}

// The range's theory rows of one class (date, times and instructor) become one block.
void add_theory_blocks(std::vector<const Booking*>& theory, const FilterMatch& matches, FoldedNames& names,
                       std::vector<AgendaBlock>& blocks) {
    // Sorting by day, times and instructor key brings the rows of one class next to each other,
    // which the single pass below needs. Candidates then follow in folded name order inside each
    // class.
    std::sort(theory.begin(), theory.end(), [&](const Booking* a, const Booking* b) {
        return std::tie(a->day, a->start, a->end, a->instructor_key, names.of(a->candidate), a->protocol_number,
                        a->source, a->row) < std::tie(b->day, b->start, b->end, b->instructor_key,
                                                      names.of(b->candidate), b->protocol_number, b->source, b->row);
    });
    const Booking* previous = nullptr;
    for (const Booking* lesson : theory) {
        if (!matches(*lesson, LessonKind::THEORY)) {
            continue;
        }
        // Compares with the last row that passed the filter. Three rows with the same day, times
        // and instructor key give one block with three lessons; a different end time starts a new
        // block.
        const bool same_class = previous != nullptr && previous->day == lesson->day &&
                                previous->start == lesson->start && previous->end == lesson->end &&
                                previous->instructor_key == lesson->instructor_key;
        if (!same_class) {
            blocks.push_back(block_of(*lesson, LessonKind::THEORY));
        }
        // The list may already end with a practice block, but the first accepted row always opens
        // a theory block, so a lesson never lands in a practice one.
        blocks.back().lessons.push_back(lesson_of(*lesson));
        previous = lesson;
    }
}

} // namespace

// Null booking blocks are skipped. An invalid or reversed range gives an agenda with the range set
// but no days and no blocks.
Agenda build_agenda(std::span<const BookingBlock> practice, std::span<const BookingBlock> theory,
                    const AgendaRequest& request) {
    Agenda agenda;
    agenda.range = request.range;
    const QDate first = request.range.first;
    const QDate last = request.range.last;
    if (!first.isValid() || !last.isValid() || last < first) {
        return agenda;
    }
    Holidays holidays;
    // Both ends are included and no day is skipped, so a day's position equals its distance from
    // the first day. The holiday lookup below uses this.
    for (QDate day = first; day <= last; day = day.addDays(1)) {
        agenda.days.push_back({day, holidays.on(day)});
    }
    const qint64 first_day = first.toJulianDay();
    const qint64 last_day = last.toJulianDay();
    const auto in_range = [&](const Booking& booking) { return booking.day >= first_day && booking.day <= last_day; };

    // The range's practice lessons, grouped as they came (a block per file), for the double-booking
    // check: only lessons of the same day can clash, so the rest of the school's years stay out.
    std::vector<BookingBlock> practice_in_range;
    for (const BookingBlock& block : practice) {
        if (!block) {
            continue;
        }
        std::vector<Booking> found;
        for (const Booking& booking : *block) {
            if (in_range(booking)) {
                found.push_back(booking);
            }
        }
        if (!found.empty()) {
            // The vector is final once it sits behind the shared pointer, so the addresses of its
            // bookings stay fixed. They serve as keys in block_index.
            practice_in_range.push_back(std::make_shared<const std::vector<Booking>>(std::move(found)));
        }
    }
    std::vector<const Booking*> theory_in_range;
    for (const BookingBlock& block : theory) {
        if (!block) {
            continue;
        }
        for (const Booking& booking : *block) {
            if (in_range(booking)) {
                theory_in_range.push_back(&booking);
            }
        }
    }

    FoldedNames names;
    std::vector<const Booking*> filtered_field;
    const bool by_vehicle = request.filter.field == AgendaLayout::VEHICLE;
    for (const BookingBlock& block : practice_in_range) {
        for (const Booking& booking : *block) {
            filtered_field.push_back(&booking);
        }
    }
    // With an instructor filter, theory rows also count when deciding whether the text is an exact
    // match; with a vehicle filter only practice lessons do.
    if (!by_vehicle) {
        filtered_field.insert(filtered_field.end(), theory_in_range.begin(), theory_in_range.end());
    }
    const FilterMatch matches(request.filter, filtered_field, names);

    std::unordered_map<const Booking*, std::size_t> block_index;
    for (const BookingBlock& block : practice_in_range) {
        for (const Booking& booking : *block) {
            if (matches(booking, LessonKind::PRACTICE)) {
                // The position is taken before the push, so it is the index the new block
                // receives.
                block_index.emplace(&booking, agenda.blocks.size());
                agenda.blocks.push_back(block_of(booking, LessonKind::PRACTICE));
                agenda.blocks.back().lessons.push_back(lesson_of(booking));
            }
        }
    }
    // The check covers all practice lessons in the range, not just those the filter let through. A
    // shown lesson is therefore still marked when it clashes with a hidden one, and the hidden
    // side is simply not found in block_index.
    const BookingIndex index(practice_in_range);
    for (const BookingConflict& conflict : index.all_conflicts()) {
        const std::string text = conflict_pair_text(conflict);
        for (const Booking* side : {conflict.own, conflict.other}) {
            if (const auto found = block_index.find(side); found != block_index.end()) {
                AgendaBlock& block = agenda.blocks[found->second];
                block.clashes.push_back(text);
                // A block can be in several conflicts, so the flags add up: one clash over the
                // instructor and another over the vehicle leave both set.
                block.instructor_clash = block.instructor_clash || conflict.instructor;
                block.vehicle_clash = block.vehicle_clash || conflict.vehicle;
            }
        }
    }
    // Appended after the practice blocks, leaving the positions in block_index untouched.
    add_theory_blocks(theory_in_range, matches, names, agenda.blocks);

    const qint64 days = static_cast<qint64>(agenda.days.size());
    for (AgendaBlock& block : agenda.blocks) {
        const qint64 offset = block.date.toJulianDay() - first_day;
        // For a range starting on a Monday, a Wednesday block has offset 2 and takes the holiday
        // mark of days[2].
        block.holiday = offset >= 0 && offset < days && agenda.days[static_cast<std::size_t>(offset)].holiday;
    }
    sort_blocks(agenda.blocks, names);
    return agenda;
}

// Groups blocks by instructor or vehicle key, in agenda order within each lane; the first block
// met gives the lane its name. Lanes hold positions in agenda.blocks, not blocks.
std::vector<AgendaLane> agenda_lanes(const Agenda& agenda, AgendaLayout layout) {
    std::vector<AgendaLane> lanes;
    std::unordered_map<std::string, std::size_t> lane_of;
    for (std::size_t i = 0; i < agenda.blocks.size(); ++i) {
        const AgendaBlock& block = agenda.blocks[i];
        if (layout == AgendaLayout::VEHICLE && block.kind == LessonKind::THEORY) {
            continue;
        }
        const bool by_instructor = layout == AgendaLayout::INSTRUCTOR;
        const std::string& key = by_instructor ? block.instructor_key : block.vehicle_key;
        const auto [lane, added] = lane_of.try_emplace(key, lanes.size());
        if (added) {
            lanes.push_back({by_instructor ? block.instructor : block.vehicle, key, {}});
        }
        lanes[lane->second].blocks.push_back(i);
    }
    FoldedNames names;
    std::sort(lanes.begin(), lanes.end(), [&](const AgendaLane& a, const AgendaLane& b) {
        // False sorts before true, so the lane with an empty key, if there is one, comes last. The
        // key settles the order of lanes whose names fold alike.
        return std::make_tuple(a.key.empty(), std::cref(names.of(a.name)), std::cref(a.key)) <
               std::make_tuple(b.key.empty(), std::cref(names.of(b.name)), std::cref(b.key));
    });
    return lanes;
}

// Finds the day's blocks that share the instructor or the vehicle and hold at least one lesson
// from a source other than own_source. A class with lessons from both own_source and another file
// therefore counts as busy. Only blocks the agenda's own filter let through can be found.
std::vector<const AgendaBlock*> busy_blocks(const Agenda& agenda, const QDate& date, std::string_view instructor,
                                            std::string_view vehicle, std::string_view own_source) {
    const std::string instructor_wanted = instructor_key(instructor);
    const std::string vehicle_wanted = vehicle_key(vehicle);
    std::vector<const AgendaBlock*> busy;
    for (const AgendaBlock& block : agenda.blocks) {
        if (block.date != date) {
            continue;
        }
        // An empty wanted key matches nothing; otherwise a lesson without an instructor would seem
        // to share one with every other such block.
        const bool same_instructor = !instructor_wanted.empty() && block.instructor_key == instructor_wanted;
        const bool same_vehicle = !vehicle_wanted.empty() && block.vehicle_key == vehicle_wanted;
        const bool others = std::any_of(block.lessons.begin(), block.lessons.end(),
                                        [&](const AgendaLesson& lesson) { return lesson.source != own_source; });
        if ((same_instructor || same_vehicle) && others) {
            busy.push_back(&block);
        }
    }
    return busy;
}

std::string agenda_block_categories(const AgendaBlock& block) {
    // The set drops repeats and sorts: lessons in B, A and B give "A, B".
    std::set<std::string> categories;
    for (const AgendaLesson& lesson : block.lessons) {
        if (!lesson.category.empty()) {
            categories.insert(lesson.category);
        }
    }
    std::string text;
    for (const std::string& category : categories) {
        text += (text.empty() ? "" : ", ") + category;
    }
    return text;
}

// Days count from 1 for Monday to 7 for Sunday, as QDate::dayOfWeek does; any other number, such
// as the 0 of an invalid date, gives an empty name.
std::string_view greek_day_name(int day_of_week) {
    static constexpr std::array<std::string_view, 7> NAMES = {"Δευτέρα",   "Τρίτη",   "Τετάρτη", "Πέμπτη",
                                                              "Παρασκευή", "Σάββατο", "Κυριακή"};
    return day_of_week >= 1 && day_of_week <= 7 ? NAMES[static_cast<std::size_t>(day_of_week - 1)] : "";
}

} // namespace korvel
