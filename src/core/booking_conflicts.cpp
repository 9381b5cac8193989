/*
 * Turns a project's practice rows into comparable lessons, indexes them by day and reports the
 * pairs that share an instructor or a vehicle at overlapping times. practice_bookings() keeps the
 * rows whose date and times can be read and gives them comparison keys; BookingIndex files
 * pointers to the bookings under their day, sorted by start, and both searches rely on that order
 * to stop early. bookings_clash() is the single test behind both searches. The text functions at
 * the end read a finished BookingConflict, whose pointers lead to bookings owned elsewhere, so the
 * bookings must outlive it.
 */
#include "core/booking_conflicts.h"

#include "core/date_time.h"
#include "core/practice_rules.h"
#include "core/text_fold.h"
#include "core/text_trim.h"

#include <QDate>

#include <algorithm>
#include <cstdint>
#include <unordered_set>

namespace korvel {

namespace {

std::string times(const Booking& booking) {
    return format_time(booking.start) + "-" + format_time(booking.end);
}

std::string day_text(const Booking& booking) {
    return format_date(QDate::fromJulianDay(booking.day));
}

// "ο εκπαιδευτής «…» και το όχημα «…»", in the words of the row it is said of.
std::string shared_text(const BookingConflict& conflict) {
    std::string text;
    if (conflict.instructor) {
        text = "ο εκπαιδευτής «" + conflict.own->instructor + "»";
    }
    if (conflict.vehicle) {
        // The std::string around the second literal is needed: the conditional yields a plain
        // character pointer, and two of those cannot be added.
        text += (text.empty() ? "" : " και ") + std::string("το όχημα «") + conflict.own->vehicle + "»";
    }
    return text;
}

// ", γραμμένο εκεί ως «…»" for what the other lesson spells otherwise; empty when it spells both
// as the row does.
std::string other_spellings(const BookingConflict& conflict) {
    // The flags already say that the comparison keys are equal, so what is compared here is the
    // typed text: a difference is one of spelling, not of person or car.
    std::vector<std::string> spelled;
    if (conflict.instructor && conflict.other->instructor != conflict.own->instructor) {
        spelled.push_back("«" + conflict.other->instructor + "»");
    }
    if (conflict.vehicle && conflict.other->vehicle != conflict.own->vehicle) {
        spelled.push_back("«" + conflict.other->vehicle + "»");
    }
    if (spelled.empty()) {
        return {};
    }
    // One differing spelling takes the singular wording and two take the plural, the instructor's
    // always before the vehicle's.
    return spelled.size() == 1 ? ", γραμμένο εκεί ως " + spelled[0]
                               : ", γραμμένα εκεί ως " + spelled[0] + " και " + spelled[1];
}

// What makes two lessons of a candidate's copies one lesson to the checks: a clash with it is
// listed once, however many of the candidate's files hold it.
std::string lesson_key(std::size_t candidate, const Booking& booking) {
    // The separator keeps neighbouring numbers apart: without it candidate 1 on day 23 and
    // candidate 12 on day 3 would both begin "123". The file and the row number are left out on
    // purpose of the key, since copies of one lesson may differ in both.
    return std::to_string(candidate) + '\x1f' + std::to_string(booking.day) + '\x1f' + std::to_string(booking.start) +
           '\x1f' + std::to_string(booking.end) + '\x1f' + booking.instructor_key + '\x1f' + booking.vehicle_key;
}

} // namespace

std::string instructor_key(std::string_view instructor) {
    return fold_text(instructor);
}

std::string vehicle_key(std::string_view vehicle) {
    return code_key(vehicle);
}

std::string candidate_name(const Student& student, std::string_view fallback) {
    // The blank goes in only between two names that are both present, so a surname or a first name
    // alone has no stray blank around it.
    std::string name = student.last_name;
    if (!name.empty() && !student.first_name.empty()) {
        name += " ";
    }
    name += student.first_name;
    return name.empty() ? std::string(fallback) : name;
}

std::vector<Booking> practice_bookings(const Project& project, std::string_view source,
                                       std::string_view fallback_name) {
    std::vector<Booking> bookings;
    const std::string candidate = candidate_name(project.student, fallback_name);
    int number = 0;
    for (const FlatPracticeLesson& row : flatten_practice_programs(project)) {
        // Counted before the row is examined, so a skipped row still uses up its number: when row
        // 1 is blank and row 2 is complete, the booking gets row 2, the place where the user finds
        // it.
        ++number;
        const PracticeLesson& lesson = row.lesson;
        const auto date = parse_schedule_date(lesson.date);
        // Each value is parsed only if the one before it was read, so an end that is present
        // proves that the date and the start are too. The test below can therefore dereference
        // start once it has seen the end, and a lesson of no length (10:00 to 10:00) is dropped
        // with the reversed ones.
        const auto start = date ? parse_schedule_time(lesson.start) : std::nullopt;
        const auto end = start ? parse_schedule_time(lesson.end) : std::nullopt;
        if (!end || *end <= *start) {
            continue;
        }
        Booking booking;
        booking.source = std::string(source);
        booking.candidate = candidate;
        booking.label = practice_row_label(row.protocol_number, row.requested_category);
        booking.protocol_number = std::string(trim_view(row.protocol_number));
        booking.category = std::string(trim_view(row.requested_category));
        booking.row = number;
        booking.day = date->toJulianDay();
        booking.start = *start;
        booking.end = *end;
        booking.instructor = std::string(trim_view(lesson.instructor));
        booking.vehicle = std::string(trim_view(lesson.vehicle));
        // The keys are made once here, from the trimmed text, so that the searches compare ready
        // strings and never fold a name per pair.
        booking.instructor_key = instructor_key(booking.instructor);
        booking.vehicle_key = vehicle_key(booking.vehicle);
        bookings.push_back(std::move(booking));
    }
    return bookings;
}

bool bookings_clash(const Booking& a, const Booking& b, bool* instructor, bool* vehicle) {
    // Both comparisons are strict, so touching lessons pass: 600-645 and 645-690 fail on 645 <
    // 645, while 600-645 and 640-690 overlap. On this early return the two outputs are left as
    // they were, so callers set them to false beforehand.
    if (a.day != b.day || !(a.start < b.end && b.start < a.end)) {
        return false;
    }
    // Two lessons without an instructor have equal empty keys; the test for an empty key stops
    // them from counting as the same person. The vehicle is treated alike.
    const bool same_instructor = !a.instructor_key.empty() && a.instructor_key == b.instructor_key;
    const bool same_vehicle = !a.vehicle_key.empty() && a.vehicle_key == b.vehicle_key;
    if (instructor != nullptr) {
        *instructor = same_instructor;
    }
    if (vehicle != nullptr) {
        *vehicle = same_vehicle;
    }
    return same_instructor || same_vehicle;
}

namespace {

// A file's bookings usually come together: the source is looked up once per run of them.
std::vector<BookingBlock> blocks_by_source(std::vector<Booking> bookings) {
    std::vector<std::vector<Booking>> blocks;
    std::unordered_map<std::string, std::size_t> block_of;
    std::size_t current = 0;
    for (std::size_t i = 0; i < bookings.size(); ++i) {
        if (i == 0 || bookings[i].source != bookings[i - 1].source) {
            // The index offered is the one the next new block will have. It is stored only when
            // the source is not in the map yet, and then the block is added at once to make it
            // true.
            const auto [it, added] = block_of.try_emplace(bookings[i].source, blocks.size());
            if (added) {
                blocks.emplace_back();
            }
            current = it->second;
        }
        blocks[current].push_back(std::move(bookings[i]));
    }
    std::vector<BookingBlock> shared;
    shared.reserve(blocks.size());
    for (std::vector<Booking>& block : blocks) {
        shared.push_back(std::make_shared<const std::vector<Booking>>(std::move(block)));
    }
    return shared;
}

} // namespace

BookingIndex::BookingIndex(std::vector<Booking> bookings, const SameCandidateSources& same_candidates)
    : BookingIndex(blocks_by_source(std::move(bookings)), same_candidates) {}

// A block's candidate is decided by the source of its first booking alone, so a block that belongs
// to a candidate with several files must not mix sources. The lookup map views the strings of
// same_candidates and is dropped when the constructor ends.
BookingIndex::BookingIndex(std::vector<BookingBlock> blocks, const SameCandidateSources& same_candidates) {
    std::unordered_map<std::string_view, std::size_t> group_of_source;
    for (std::size_t group = 0; group < same_candidates.size(); ++group) {
        for (const std::string& source : same_candidates[group]) {
            // emplace keeps the first entry, so a source listed in two groups belongs to the
            // earlier one.
            group_of_source.emplace(source, group);
        }
    }
    // Each group's candidate number: the number of its first block.
    std::vector<std::size_t> candidate_of_group(same_candidates.size(), SIZE_MAX);
    blocks_.reserve(blocks.size());
    for (BookingBlock& block : blocks) {
        if (block && !block->empty()) {
            // A block starts as its own candidate and takes over the number of its group's first
            // block if there is one. With files A, B and C, where A and C hold one candidate, the
            // numbers are 0, 1, 0 and in_several_files_ ends as true, false, false.
            std::size_t candidate = blocks_.size();
            if (const auto group = group_of_source.find(block->front().source); group != group_of_source.end()) {
                std::size_t& first = candidate_of_group[group->second];
                if (first == SIZE_MAX) {
                    first = candidate;
                } else {
                    candidate = first;
                    in_several_files_[candidate] = true;
                }
            }
            // One flag is added per stored block, even when the block took over another number, so
            // that the flags stay indexed by block number. Null and empty blocks take no number.
            in_several_files_.push_back(false);
            size_ += block->size();
            for (const Booking& booking : *block) {
                // The address points into the vector that the shared block owns. Moving the shared
                // pointer into blocks_ leaves that vector where it is, so the entry holds as long
                // as blocks_ keeps the block; the move must come after this loop, which still
                // reads through it.
                by_day_[booking.day].push_back({&booking, candidate});
            }
            blocks_.push_back(std::move(block));
        }
    }
    for (auto& [day, list] : by_day_) {
        // Both searches break at the first lesson that starts too late, which is right only in a
        // list sorted by start. The stable sort keeps equal starts in block order, so the results
        // come out in the same order each time.
        std::stable_sort(list.begin(), list.end(),
                         [](const Entry& a, const Entry& b) { return a.booking->start < b.booking->start; });
    }
}

std::vector<BookingConflict> BookingIndex::conflicts_of(const std::vector<Booking>& own,
                                                        std::string_view own_source) const {
    return conflicts_of(own, std::vector<std::string>{std::string(own_source)});
}

// The conflicts point into the caller's `own` and into the indexed blocks, so neither may go away
// while the result is in use.
std::vector<BookingConflict> BookingIndex::conflicts_of(const std::vector<Booking>& own,
                                                        const std::vector<std::string>& own_sources) const {
    std::vector<BookingConflict> found;
    for (const Booking& mine : own) {
        const auto day = by_day_.find(mine.day);
        if (day == by_day_.end()) {
            continue;
        }
        // Started afresh for each own lesson: two own rows that clash with the same lesson are
        // both reported.
        std::unordered_set<std::string> listed; // the other candidates' copied lessons met so far
        for (const Entry& indexed : day->second) {
            const Booking& other = *indexed.booking;
            if (other.start >= mine.end) {
                break; // the rest start later still
            }
            BookingConflict conflict{&mine, &other};
            if (std::find(own_sources.begin(), own_sources.end(), other.source) != own_sources.end() ||
                !bookings_clash(mine, other, &conflict.instructor, &conflict.vehicle)) {
                continue;
            }
            // The key is recorded only after the clash is confirmed, and only for candidates with
            // several files. Identical rows of a candidate with one file are each listed.
            if (in_several_files_[indexed.candidate] && !listed.insert(lesson_key(indexed.candidate, other)).second) {
                continue;
            }
            found.push_back(conflict);
        }
    }
    return found;
}

std::vector<BookingConflict> BookingIndex::all_conflicts() const {
    std::vector<qint64> days;
    days.reserve(by_day_.size());
    for (const auto& [day, list] : by_day_) {
        days.push_back(day);
    }
    // The map gives its days in no set order; sorting them makes the list run by date.
    std::sort(days.begin(), days.end());
    std::vector<BookingConflict> found;
    std::unordered_set<std::string> listed; // pairs with a copied lesson met so far
    for (const qint64 day : days) {
        const std::vector<Entry>& list = by_day_.at(day);
        for (std::size_t a = 0; a < list.size(); ++a) {
            const Booking& first = *list[a].booking;
            // Starting after `a` meets each pair once, with the earlier start as `own`. For the
            // same reason one comparison with first.end is enough to end the inner loop.
            for (std::size_t b = a + 1; b < list.size(); ++b) {
                const Booking& second = *list[b].booking;
                if (second.start >= first.end) {
                    break;
                }
                BookingConflict conflict{&first, &second};
                if (list[a].candidate == list[b].candidate ||
                    !bookings_clash(first, second, &conflict.instructor, &conflict.vehicle)) {
                    continue;
                }
                if (in_several_files_[list[a].candidate] || in_several_files_[list[b].candidate]) {
                    std::string x = lesson_key(list[a].candidate, first);
                    std::string y = lesson_key(list[b].candidate, second);
                    // Copies with equal starts can meet in either order: with files A, C, B, where
                    // A and B hold one candidate, the pairs are A-C and then C-B. Putting the
                    // smaller key first gives both the same text, so the second is skipped.
                    if (y < x) {
                        std::swap(x, y);
                    }
                    if (!listed.insert(x + '\x1e' + y).second) {
                        continue;
                    }
                }
                found.push_back(conflict);
            }
        }
    }
    return found;
}

std::string conflict_message(const BookingConflict& conflict) {
    const Booking& own = *conflict.own;
    const Booking& other = *conflict.other;
    // The day is given once, since clashing lessons share it, but both times are, since they may
    // overlap only in part. A program without a label falls back to a general word for the
    // practice lessons.
    return (own.label.empty() ? std::string("Πρακτικά") : own.label) + " / γραμμή " + std::to_string(own.row) +
           ": διπλή κράτηση την " + day_text(own) + " " + times(own) + ": " + shared_text(conflict) +
           " είναι ήδη στο πρακτικό του/της υποψηφίου/ας " + other.candidate + " (" + times(other) + ")" +
           other_spellings(conflict) + ".";
}

std::string both_spellings(const std::string& first, const std::string& second) {
    return first == second ? "«" + first + "»" : "«" + first + "» / «" + second + "»";
}

// Neither lesson is the reader's own here, so both candidates are named alike and a shared name is
// quoted in both spellings when they differ.
std::string conflict_pair_text(const BookingConflict& conflict) {
    const Booking& a = *conflict.own;
    const Booking& b = *conflict.other;
    std::string shared;
    if (conflict.instructor) {
        shared = "κοινός εκπαιδευτής " + both_spellings(a.instructor, b.instructor);
    }
    if (conflict.vehicle) {
        shared += (shared.empty() ? "" : ", ") + std::string("κοινό όχημα ") + both_spellings(a.vehicle, b.vehicle);
    }
    return day_text(a) + ": " + a.candidate + " " + times(a) + " και " + b.candidate + " " + times(b) + " — " + shared;
}

} // namespace korvel
