#pragma once

// Double bookings across candidates: a practice lesson whose instructor or vehicle is already
// in another candidate's practice lesson at an overlapping time. Theory lessons are group
// lessons and are never compared. One instructor is one however typed (names compare as the
// register's search folds them), and so is one vehicle (plates compare by code_key).
//
// The practice window runs the check after every edit against every other project of the
// school, so the other candidates' lessons are indexed by day once and each edit only looks up
// the days of its own rows.

#include "core/records.h"

#include <QtGlobal>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace korvel {

// A practice lesson as the check sees it: only rows whose date and both times read and whose
// end is after the start.
struct Booking {
    std::string source;    // the project file it comes from (empty for the open project)
    std::string candidate; // surname and first name
    std::string label;     // "protocol - category" of its program, as the practice rules name a row
    int row = 0;           // from 1 across all programs, blank rows counted, as the practice rules count
    qint64 day = 0;        // Julian day
    int start = 0;         // minutes after midnight
    int end = 0;
    std::string instructor; // trimmed, as typed
    std::string vehicle;
    // The comparison keys: fold_text of the instructor, code_key of the vehicle; empty never matches.
    std::string instructor_key;
    std::string vehicle_key;
    // Its program's protocol and requested category ("Β"), trimmed, for the school's week.
    std::string protocol_number;
    std::string category;
    bool operator==(const Booking&) const = default;
};

// The project's practice lessons that can be booked against others. `fallback_name` names the
// candidate when the project has no name.
std::vector<Booking> practice_bookings(const Project& project, std::string_view source,
                                       std::string_view fallback_name = {});

// The comparison keys of an instructor's name and of a vehicle's plate: two lessons name the same
// instructor or vehicle when these are equal, and an empty key never matches. Every lesson the
// register keeps (theory ones too) and every filter on them use these, so the agenda and the
// double-booking check agree on who is the same person or car.
std::string instructor_key(std::string_view instructor);
std::string vehicle_key(std::string_view vehicle);

// The candidate's name as the register and the messages show it: surname and first name, or
// the fallback when both are empty.
std::string candidate_name(const Student& student, std::string_view fallback = {});

struct BookingConflict {
    const Booking* own = nullptr;
    const Booking* other = nullptr;
    bool instructor = false; // the same instructor
    bool vehicle = false;    // the same vehicle
};

// Two lessons clash when they share the day, their times overlap (touching times do not) and
// they have the same instructor or the same vehicle.
bool bookings_clash(const Booking& a, const Booking& b, bool* instructor, bool* vehicle);

// One project file's bookings, shared between an index and the next one made after a refresh in
// which that file did not change: a school's 100,000 lessons are decoded once, not on every
// refresh.
using BookingBlock = std::shared_ptr<const std::vector<Booking>>;

// Sources that hold one candidate (same_candidate.h), a list of sources each.
using SameCandidateSources = std::vector<std::vector<std::string>>;

class BookingIndex {
public:
    BookingIndex() = default;
    // The bookings in blocks by source, in the order the sources first appear. The lessons of
    // sources that hold one candidate are never compared with each other.
    explicit BookingIndex(std::vector<Booking> bookings, const SameCandidateSources& same_candidates = {});
    explicit BookingIndex(std::vector<BookingBlock> blocks, const SameCandidateSources& same_candidates = {});

    // The indexed bookings, a block per source file (never an empty block).
    const std::vector<BookingBlock>& blocks() const { return blocks_; }
    std::size_t size() const { return size_; }

    // The clashes of `own` (the open project's lessons) with every indexed lesson that does not
    // come from `own_sources` (its own file and any other file of the same candidate), in the
    // order of `own`, then of the other lesson's start. A lesson that a candidate's two files
    // both hold clashes once.
    std::vector<BookingConflict> conflicts_of(const std::vector<Booking>& own,
                                              const std::vector<std::string>& own_sources) const;
    std::vector<BookingConflict> conflicts_of(const std::vector<Booking>& own, std::string_view own_source) const;

    // Every clashing pair of indexed lessons of two different candidates, each pair once (a
    // lesson that a candidate's two files both hold too), by day, then start.
    std::vector<BookingConflict> all_conflicts() const;

private:
    std::vector<BookingBlock> blocks_;
    std::size_t size_ = 0;
    struct Entry {
        const Booking* booking;
        // The block's candidate: the number of the first block of its candidate. Lessons of one
        // candidate never clash with each other: compared as numbers.
        std::size_t candidate;
    };
    // Each day's bookings, sorted by start (ties in the order they were given).
    std::unordered_map<qint64, std::vector<Entry>> by_day_;
    // By candidate number: true when more than one block holds the candidate.
    std::vector<bool> in_several_files_;
};

// The practice window's message for a clash of one of its rows. Where the other lesson spells
// the instructor or the vehicle otherwise, its spelling follows.
std::string conflict_message(const BookingConflict& conflict);
// One line of the register's list of clashes.
std::string conflict_pair_text(const BookingConflict& conflict);
// "«ΙΡΧ-1234»", or "«ΙΡΧ-1234» / «IPX 1234»" when the two lessons spell it otherwise.
std::string both_spellings(const std::string& first, const std::string& second);

} // namespace korvel
