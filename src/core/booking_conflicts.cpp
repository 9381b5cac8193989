#include "core/booking_conflicts.h"

#include "core/date_time.h"
#include "core/practice_rules.h"
#include "core/text_fold.h"
#include "core/text_trim.h"

#include <QDate>

#include <algorithm>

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
        text += (text.empty() ? "" : " και ") + std::string("το όχημα «") + conflict.own->vehicle + "»";
    }
    return text;
}

} // namespace

std::string instructor_key(std::string_view instructor) {
    return case_fold_key(instructor);
}

std::string vehicle_key(std::string_view vehicle) {
    return case_fold_key(vehicle);
}

std::string candidate_name(const Student& student, std::string_view fallback) {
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
        ++number;
        const PracticeLesson& lesson = row.lesson;
        const auto date = parse_schedule_date(lesson.date);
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
        booking.instructor_key = instructor_key(booking.instructor);
        booking.vehicle_key = vehicle_key(booking.vehicle);
        bookings.push_back(std::move(booking));
    }
    return bookings;
}

bool bookings_clash(const Booking& a, const Booking& b, bool* instructor, bool* vehicle) {
    if (a.day != b.day || !(a.start < b.end && b.start < a.end)) {
        return false;
    }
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

BookingIndex::BookingIndex(std::vector<Booking> bookings) : BookingIndex(blocks_by_source(std::move(bookings))) {}

BookingIndex::BookingIndex(std::vector<BookingBlock> blocks) {
    blocks_.reserve(blocks.size());
    for (BookingBlock& block : blocks) {
        if (block && !block->empty()) {
            size_ += block->size();
            for (const Booking& booking : *block) {
                by_day_[booking.day].push_back({&booking, blocks_.size()});
            }
            blocks_.push_back(std::move(block));
        }
    }
    for (auto& [day, list] : by_day_) {
        std::stable_sort(list.begin(), list.end(),
                         [](const Entry& a, const Entry& b) { return a.booking->start < b.booking->start; });
    }
}

std::vector<BookingConflict> BookingIndex::conflicts_of(const std::vector<Booking>& own,
                                                        std::string_view own_source) const {
    std::vector<BookingConflict> found;
    for (const Booking& mine : own) {
        const auto day = by_day_.find(mine.day);
        if (day == by_day_.end()) {
            continue;
        }
        for (const Entry& indexed : day->second) {
            const Booking& other = *indexed.booking;
            if (other.start >= mine.end) {
                break; // the rest start later still
            }
            BookingConflict conflict{&mine, &other};
            if (other.source != own_source && bookings_clash(mine, other, &conflict.instructor, &conflict.vehicle)) {
                found.push_back(conflict);
            }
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
    std::sort(days.begin(), days.end());
    std::vector<BookingConflict> found;
    for (const qint64 day : days) {
        const std::vector<Entry>& list = by_day_.at(day);
        for (std::size_t a = 0; a < list.size(); ++a) {
            const Booking& first = *list[a].booking;
            for (std::size_t b = a + 1; b < list.size(); ++b) {
                const Booking& second = *list[b].booking;
                if (second.start >= first.end) {
                    break;
                }
                BookingConflict conflict{&first, &second};
                if (list[a].block != list[b].block &&
                    bookings_clash(first, second, &conflict.instructor, &conflict.vehicle)) {
                    found.push_back(conflict);
                }
            }
        }
    }
    return found;
}

std::string conflict_message(const BookingConflict& conflict) {
    const Booking& own = *conflict.own;
    const Booking& other = *conflict.other;
    return (own.label.empty() ? std::string("Πρακτικά") : own.label) + " / γραμμή " + std::to_string(own.row) +
           ": διπλή κράτηση την " + day_text(own) + " " + times(own) + ": " + shared_text(conflict) +
           " είναι ήδη στο πρακτικό του/της υποψηφίου/ας " + other.candidate + " (" + times(other) + ").";
}

std::string conflict_pair_text(const BookingConflict& conflict) {
    const Booking& a = *conflict.own;
    const Booking& b = *conflict.other;
    std::string shared;
    if (conflict.instructor) {
        shared = "κοινός εκπαιδευτής «" + a.instructor + "»";
    }
    if (conflict.vehicle) {
        shared += (shared.empty() ? "" : ", ") + std::string("κοινό όχημα «") + a.vehicle + "»";
    }
    return day_text(a) + ": " + a.candidate + " " + times(a) + " και " + b.candidate + " " + times(b) + " — " + shared;
}

} // namespace korvel
