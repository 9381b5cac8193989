#pragma once

// The practice (driving) lesson rules. They span every protocol of the DEE at once: complete
// rows, lessons of one, two or three teaching hours of 45 minutes, at most three teaching hours
// a day in total, no two lessons at once unless both the vehicle and the instructor differ,
// nothing before the DEE was issued, and nothing before the last theory lesson of the same
// protocol has ended. The practice window runs them after every edit, so they keep no state and
// copy no rows.

#include "core/records.h"

#include <QDate>

#include <array>
#include <compare>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel {

// The practice categories offered to the user, in this order. The letters after the Greek
// words are Latin; the Β of "ΕΡΑΣΙΤΕΧΝΙΚΗ Β" is Greek.
inline constexpr std::array<std::string_view, 13> PRACTICE_CATEGORY_VALUES = {
    "ΕΡΑΣΙΤΕΧΝΙΚΗ Β",   "ΜΟΤΟ AM",           "ΜΟΤΟ A1",           "ΜΟΤΟ A2",          "ΜΟΤΟ A",
    "ΕΠΑΓΓΕΛΜΑΤΙΚΗ C1", "ΕΠΑΓΓΕΛΜΑΤΙΚΗ C",   "ΕΠΑΓΓΕΛΜΑΤΙΚΗ C1E", "ΕΠΑΓΓΕΛΜΑΤΙΚΗ CE", "ΕΠΑΓΓΕΛΜΑΤΙΚΗ D1",
    "ΕΠΑΓΓΕΛΜΑΤΙΚΗ D",  "ΕΠΑΓΓΕΛΜΑΤΙΚΗ D1E", "ΕΠΑΓΓΕΛΜΑΤΙΚΗ DE",
};

// The practice category for a requested licence category (B, A1, C1E...; only its Latin
// letters and digits count), or else the theory training category, trimmed, or empty.
std::string infer_practice_category(std::string_view requested, std::string_view theory_category = {});

// The category family that matches practice rows with theory programs: "ΜΟΤΟ",
// "ΕΡΑΣΙΤΕΧΝΙΚΗ Β", "ΕΠΑΓΓΕΛΜΑΤΙΚΗ C", "ΕΠΑΓΓΕΛΜΑΤΙΚΗ D", or the value cleaned up.
std::string normalize_category(std::string_view value);

// The readers of practice dates and times: the date rule and the time field's final
// normalisation (minutes after midnight). Empty or invalid text gives none.
std::optional<QDate> parse_schedule_date(std::string_view text);
std::optional<int> parse_schedule_time(std::string_view text);

// How the practice rules name a row's program: "protocol - category" of the non-empty ones.
std::string practice_row_label(std::string_view protocol_number, std::string_view requested_category);

// Every practice lesson of the project in program and row order, with its program's protocol
// beside it; blank rows included. A project without practice programs gives its older flat list.
std::vector<FlatPracticeLesson> flatten_practice_programs(const Project& project);

// The end of a theory program's last lesson; compares by date, then minutes.
struct TheoryEnd {
    QDate date;
    int minutes = 0;

    friend bool operator==(const TheoryEnd&, const TheoryEnd&) = default;
    friend std::strong_ordering operator<=>(const TheoryEnd& a, const TheoryEnd& b) {
        if (const auto order = a.date.toJulianDay() <=> b.date.toJulianDay(); order != 0) {
            return order;
        }
        return a.minutes <=> b.minutes;
    }
};

struct TheoryEndMaps {
    std::map<std::string, TheoryEnd> by_protocol; // trimmed protocol number -> last end (last program wins)
    std::map<std::string, TheoryEnd> by_family;   // category family -> latest end of its programs
};

TheoryEndMaps last_theory_end_maps(const std::vector<TheoryProgram>& theory_programs);

// Every broken practice rule as a Greek message, empty when all hold. Rows are numbered from 1
// across all programs, blank rows counted. With `require_complete` off (the window's live
// summary), rows with blank fields are checked as far as they go. After the messages of these
// rules come those of theory_practice_clash_messages: a practice lesson during a theory lesson.
std::vector<std::string> validate_practice_project(const Project& project, bool require_complete = true);

} // namespace korvel
