#include "core/practice_rules.h"

#include "core/date_time.h"
#include "core/numbers.h"
#include "core/text_trim.h"
#include "core/theory_practice_clash.h"

#include <QString>

#include <algorithm>
#include <array>
#include <unordered_map>
#include <unordered_set>

namespace korvel {

namespace {

constexpr int TEACHING_HOUR_MINUTES = 45;
// Three teaching hours a day; the slack absorbs the rounding of sums such as 1/3 + 2/3 + 2.
constexpr double DAILY_LIMIT_HOURS = 3.0001;

QString to_qstring(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A practice row seen in place: the lesson and the protocol fields of its program (or, for the
// older flat list, its own).
struct RowView {
    const PracticeLesson* lesson;
    const std::string* protocol_number;
    const std::string* requested_category;
};

template <typename Visit>
void for_each_practice_row(const Project& project, Visit visit) {
    if (!project.practice_programs.empty()) {
        for (const PracticeProgram& program : project.practice_programs) {
            for (const PracticeLesson& lesson : program.lessons) {
                visit(RowView{&lesson, &program.protocol_number, &program.requested_category});
            }
        }
        return;
    }
    for (const FlatPracticeLesson& row : project.practice_lessons) {
        visit(RowView{&row.lesson, &row.protocol_number, &row.requested_category});
    }
}

std::string row_label(const RowView& row) {
    return practice_row_label(*row.protocol_number, *row.requested_category);
}

// The earliest allowed date: the date before the first blank of the issue date, else of the
// creation moment.
std::optional<QDate> earliest_practice_date(const Student& student) {
    for (const std::string* text : {&student.issue_date, &student.created_at}) {
        const std::string_view value = trim_view(*text);
        if (auto date = parse_date(value.substr(0, value.find(' ')))) {
            return date;
        }
    }
    return std::nullopt;
}

// A row that passed the checks that drop rows.
struct KeptRow {
    std::size_t number;
    qint64 day;
    QDate date;
    int start;
    int end;
    const std::string* date_text;
    std::string_view vehicle;
    std::string_view instructor;
    std::string_view category;
    std::string_view protocol;
    std::string label;
};

// Two lessons at once are allowed only with two vehicles and two instructors.
bool clash(const KeptRow& first, const KeptRow& second) {
    const bool allowed = !first.vehicle.empty() && !second.vehicle.empty() && first.vehicle != second.vehicle &&
                         !first.instructor.empty() && !second.instructor.empty() &&
                         first.instructor != second.instructor;
    return !allowed && first.start < second.end && second.start < first.end;
}

std::size_t mix(std::size_t seed, std::size_t value) {
    return (seed ^ value) * 1099511628211u;
}

// What a row looks like to the overlap rule.
struct KindKey {
    std::string_view date_text;
    std::string_view label;
    std::string_view vehicle;
    std::string_view instructor;
    int start;
    int end;
    bool operator==(const KindKey&) const = default;
};

struct KindHash {
    std::size_t operator()(const KindKey& key) const {
        std::size_t h = 14695981039346656037u;
        for (const std::string_view part : {key.date_text, key.label, key.vehicle, key.instructor}) {
            h = mix(h, std::hash<std::string_view>()(part));
        }
        return mix(mix(h, static_cast<std::size_t>(key.start)), static_cast<std::size_t>(key.end));
    }
};

struct PairHash {
    template <typename First, typename Second>
    std::size_t operator()(const std::pair<First, Second>& pair) const {
        return mix(mix(14695981039346656037u, std::hash<First>()(pair.first)), std::hash<Second>()(pair.second));
    }
};

// The overlap messages of the kept rows grouped by day: one per distinct text (the earlier row's
// date as typed and both labels), in the order of the first pair of rows, by row order, that
// gives it. A day may hold thousands of copies of one lesson, so pairs of rows are never listed:
// rows that look the same to the rule are one kind, and only kinds are paired. A pair of kinds
// is first met at the first row of the earlier kind and the first row of the other kind after
// it; any later row of a kind only repeats what its first row gave.
std::vector<std::string> overlap_messages_of(const std::vector<KeptRow>& kept,
                                             const std::vector<std::vector<std::size_t>>& groups) {
    struct Kind {
        std::vector<std::size_t> rows; // indexes into `kept`, ascending
        std::size_t text = 0;          // its (date text, label) among the day's
        std::size_t label = 0;         // its label among the day's
    };
    // The first pair of rows found for each text.
    std::vector<std::pair<std::size_t, std::size_t>> found;

    for (const auto& group : groups) {
        std::vector<Kind> kinds;
        std::unordered_map<KindKey, std::size_t, KindHash> kind_of;
        std::unordered_map<std::string_view, std::size_t> label_of;
        std::unordered_map<std::pair<std::string_view, std::string_view>, std::size_t, PairHash> text_of;
        for (const std::size_t i : group) {
            const KeptRow& row = kept[i];
            const auto [it, inserted] = kind_of.try_emplace(
                KindKey{*row.date_text, row.label, row.vehicle, row.instructor, row.start, row.end}, kinds.size());
            if (inserted) {
                Kind kind;
                kind.label = label_of.try_emplace(row.label, label_of.size()).first->second;
                kind.text = text_of.try_emplace({*row.date_text, row.label}, text_of.size()).first->second;
                kinds.push_back(std::move(kind));
            }
            kinds[it->second].rows.push_back(i);
        }

        // Where the kinds that may clash with a given one are: with a blank vehicle or instructor
        // anything may, else only those with a blank or the same vehicle or instructor.
        std::vector<std::size_t> all_kinds;
        std::vector<std::size_t> blank_kinds;
        std::unordered_map<std::string_view, std::vector<std::size_t>> by_vehicle;
        std::unordered_map<std::string_view, std::vector<std::size_t>> by_instructor;
        for (std::size_t k = 0; k < kinds.size(); ++k) {
            const KeptRow& row = kept[kinds[k].rows.front()];
            all_kinds.push_back(k);
            if (row.vehicle.empty() || row.instructor.empty()) {
                blank_kinds.push_back(k);
            } else {
                by_vehicle[row.vehicle].push_back(k);
                by_instructor[row.instructor].push_back(k);
            }
        }

        // The place in `found` of each (earlier row's text, later row's label) of this day.
        std::unordered_map<std::pair<std::size_t, std::size_t>, std::size_t, PairHash> place;
        // How many labels each text already has its pair for.
        std::vector<std::size_t> settled(text_of.size(), 0);
        const std::size_t label_count = label_of.size();
        // Kinds come in the order of their first rows, so a text found by an earlier kind keeps
        // its pair.
        for (const Kind& kind : kinds) {
            if (settled[kind.text] == label_count) {
                continue;
            }
            const std::size_t first = kind.rows.front();
            const KeptRow& row = kept[first];
            const std::size_t before = found.size();
            auto pair_with = [&](std::size_t k) {
                const Kind& other = kinds[k];
                const auto after = std::upper_bound(other.rows.begin(), other.rows.end(), first);
                if (after == other.rows.end() || !clash(row, kept[*after])) {
                    return;
                }
                const auto [it, inserted] = place.try_emplace({kind.text, other.label}, found.size());
                if (inserted) {
                    found.emplace_back(first, *after);
                } else if (found[it->second].first == first) {
                    found[it->second].second = std::min(found[it->second].second, *after);
                }
            };
            std::array<const std::vector<std::size_t>*, 3> candidates{};
            if (row.vehicle.empty() || row.instructor.empty()) {
                candidates[0] = &all_kinds;
            } else {
                candidates = {&blank_kinds, &by_vehicle[row.vehicle], &by_instructor[row.instructor]};
            }
            for (const auto* list : candidates) {
                if (list == nullptr) {
                    continue;
                }
                for (const std::size_t k : *list) {
                    pair_with(k);
                }
            }
            settled[kind.text] += found.size() - before;
        }
    }

    std::sort(found.begin(), found.end());
    std::vector<std::string> messages;
    messages.reserve(found.size());
    for (const auto& [a, b] : found) {
        const std::string& first = kept[a].label;
        const std::string& second = kept[b].label;
        messages.push_back("Αλληλοκάλυψη την " + *kept[a].date_text + " μεταξύ " +
                           (first.empty() ? std::string("πρακτικών") : first) + " και " +
                           (second.empty() ? std::string("πρακτικών") : second) + ".");
    }
    return messages;
}

} // namespace

std::string infer_practice_category(std::string_view requested, std::string_view theory_category) {
    static const std::unordered_map<std::string, std::string_view> by_code = {
        {"B", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β"},
        {"BE", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β"},
        {"AM", "ΜΟΤΟ AM"},
        {"A1", "ΜΟΤΟ A1"},
        {"A2", "ΜΟΤΟ A2"},
        {"A", "ΜΟΤΟ A"},
        {"C1", "ΕΠΑΓΓΕΛΜΑΤΙΚΗ C1"},
        {"C", "ΕΠΑΓΓΕΛΜΑΤΙΚΗ C"},
        {"C1E", "ΕΠΑΓΓΕΛΜΑΤΙΚΗ C1E"},
        {"CE", "ΕΠΑΓΓΕΛΜΑΤΙΚΗ CE"},
        {"D1", "ΕΠΑΓΓΕΛΜΑΤΙΚΗ D1"},
        {"D", "ΕΠΑΓΓΕΛΜΑΤΙΚΗ D"},
        {"D1E", "ΕΠΑΓΓΕΛΜΑΤΙΚΗ D1E"},
        {"DE", "ΕΠΑΓΓΕΛΜΑΤΙΚΗ DE"},
    };
    // Greek letters go with everything else, so a category written in Greek finds no code.
    std::string code;
    for (const QChar c : to_qstring(requested).toUpper()) {
        if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) {
            code.push_back(static_cast<char>(c.unicode()));
        }
    }
    if (const auto it = by_code.find(code); it != by_code.end()) {
        return std::string(it->second);
    }
    return std::string(trim_view(theory_category));
}

std::string normalize_category(std::string_view value) {
    const QString upper = to_qstring(value).toUpper();
    // Latin A and B typed for their Greek look-alikes must not split a family.
    QString text = upper;
    text.replace(u'A', QChar(0x0391)).replace(u'B', QChar(0x0392));
    text = text.simplified();
    if (text.contains(u"ΜΟΤΟ") || text.contains(u"MOTO")) {
        return "ΜΟΤΟ";
    }
    if ((text.contains(u"ΕΡΑΣΙΤΕΧΝΙΚΗ") && text.contains(QChar(0x0392))) || text == u"Β") {
        return "ΕΡΑΣΙΤΕΧΝΙΚΗ Β";
    }
    if (upper.contains(u'C')) {
        return "ΕΠΑΓΓΕΛΜΑΤΙΚΗ C";
    }
    if (upper.contains(u'D')) {
        return "ΕΠΑΓΓΕΛΜΑΤΙΚΗ D";
    }
    return text.toStdString();
}

std::optional<QDate> parse_schedule_date(std::string_view text) {
    return parse_date(text);
}

std::optional<int> parse_schedule_time(std::string_view text) {
    return parse_time(text);
}

std::string practice_row_label(std::string_view protocol_number, std::string_view requested_category) {
    const std::string_view protocol = trim_view(protocol_number);
    const std::string_view category = trim_view(requested_category);
    std::string label(protocol);
    if (!protocol.empty() && !category.empty()) {
        label += " - ";
    }
    label += category;
    return label;
}

std::vector<FlatPracticeLesson> flatten_practice_programs(const Project& project) {
    std::vector<FlatPracticeLesson> rows;
    if (!project.practice_programs.empty()) {
        for (const PracticeProgram& program : project.practice_programs) {
            for (const PracticeLesson& lesson : program.lessons) {
                rows.push_back(
                    {lesson, program.protocol_number, program.requested_category, program.training_category});
            }
        }
        return rows;
    }
    return project.practice_lessons;
}

TheoryEndMaps last_theory_end_maps(const std::vector<TheoryProgram>& theory_programs) {
    TheoryEndMaps maps;
    for (const TheoryProgram& program : theory_programs) {
        std::optional<TheoryEnd> last;
        for (const TheoryLesson& lesson : program.lessons) {
            const auto date = parse_schedule_date(lesson.date);
            const auto end = date ? parse_schedule_time(lesson.end) : std::nullopt;
            if (end && (!last || TheoryEnd{*date, *end} > *last)) {
                last = TheoryEnd{*date, *end};
            }
        }
        if (!last) {
            continue;
        }
        if (const std::string_view protocol = trim_view(program.protocol_number); !protocol.empty()) {
            maps.by_protocol[std::string(protocol)] = *last;
        }
        if (std::string family = normalize_category(program.training_category); !family.empty()) {
            auto [it, inserted] = maps.by_family.try_emplace(std::move(family), *last);
            if (!inserted) {
                it->second = std::max(it->second, *last);
            }
        }
    }
    return maps;
}

std::vector<std::string> validate_practice_project(const Project& project, bool require_complete) {
    std::vector<std::string> row_messages;
    std::vector<KeptRow> kept;
    const std::optional<QDate> earliest = earliest_practice_date(project.student);

    std::size_t number = 0;
    for_each_practice_row(project, [&](const RowView& row) {
        ++number;
        const PracticeLesson& lesson = *row.lesson;
        const std::string_view vehicle = trim_view(lesson.vehicle);
        const std::string_view category = trim_view(lesson.category);
        const std::string_view instructor = trim_view(lesson.instructor);
        const bool blank_date = is_blank(lesson.date);
        const bool blank_start = is_blank(lesson.start);
        const bool blank_end = is_blank(lesson.end);
        if (blank_date && vehicle.empty() && category.empty() && instructor.empty() && blank_start && blank_end) {
            return;
        }
        std::string label = row_label(row);
        // Built only for a row that has something to report.
        auto report = [&](std::string_view text) {
            row_messages.push_back((label.empty() ? std::string("Πρακτικά") : label) + " / γραμμή " +
                                   std::to_string(number) + ": " + std::string(text));
        };
        if (require_complete &&
            (blank_date || vehicle.empty() || category.empty() || instructor.empty() || blank_start || blank_end)) {
            report("απαιτούνται ημερομηνία, όχημα, κατηγορία, εκπαιδευτής και ώρες.");
            return;
        }
        const auto date = parse_schedule_date(lesson.date);
        if (!date) {
            report("μη έγκυρη ημερομηνία.");
            return;
        }
        if (earliest && *date < *earliest) {
            report("το πρακτικό είναι πριν από την έκδοση/δημιουργία του ΔΕΕ.");
        }
        const auto start = parse_schedule_time(lesson.start);
        const auto end = parse_schedule_time(lesson.end);
        if (!start || !end) {
            report("μη έγκυρη ώρα έναρξης ή λήξης.");
            return;
        }
        // Lessons never span midnight: an end "before" the start is a typing error.
        if (*end <= *start) {
            report("η λήξη πρέπει να είναι μετά την έναρξη.");
            return;
        }
        const int length = *end - *start;
        if (length != TEACHING_HOUR_MINUTES && length != 2 * TEACHING_HOUR_MINUTES &&
            length != 3 * TEACHING_HOUR_MINUTES) {
            report("η διάρκεια πρέπει να είναι 45, 90 ή 135 λεπτά.");
        }
        kept.push_back({number, date->toJulianDay(), *date, *start, *end, &lesson.date, vehicle, instructor, category,
                        trim_view(*row.protocol_number), std::move(label)});
    });

    // Kept rows grouped by calendar date, groups in the order their dates first appear.
    std::unordered_map<qint64, std::size_t> group_of_day;
    std::vector<std::vector<std::size_t>> groups;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const auto [it, inserted] = group_of_day.try_emplace(kept[i].day, groups.size());
        if (inserted) {
            groups.emplace_back();
        }
        groups[it->second].push_back(i);
    }

    std::vector<std::string> day_messages;
    for (const auto& group : groups) {
        double hours = 0;
        for (const std::size_t i : group) {
            hours += static_cast<double>(kept[i].end - kept[i].start) / TEACHING_HOUR_MINUTES;
        }
        if (hours > DAILY_LIMIT_HOURS) {
            day_messages.push_back(format_iso_date(kept[group.front()].date) + ": " + fixed_decimals(hours, 2) +
                                   " ώρες πρακτικών συνολικά σε όλα τα πρωτόκολλα. Το μέγιστο είναι 3,00 ανά ημέρα.");
        }
    }

    std::vector<std::string> overlap_messages = overlap_messages_of(kept, groups);

    std::vector<std::string> theory_messages;
    const TheoryEndMaps ends = last_theory_end_maps(project.theory_programs);
    // The end of each theory entry as the message shows it, formatted once per entry.
    std::unordered_map<const TheoryEnd*, std::string> end_texts;
    std::string_view family_key;
    std::string family;
    bool have_family = false;
    for (const KeptRow& row : kept) {
        const TheoryEnd* end = nullptr;
        if (const auto it = ends.by_protocol.find(std::string(row.protocol)); it != ends.by_protocol.end()) {
            end = &it->second;
        } else if (!ends.by_family.empty()) {
            // Rows of one program mostly share their category: work out its family once.
            if (!have_family || family_key != row.category) {
                family_key = row.category;
                family = normalize_category(row.category);
                have_family = true;
            }
            if (const auto it = ends.by_family.find(family); it != ends.by_family.end()) {
                end = &it->second;
            }
        }
        // A start exactly at the theory end is allowed.
        if (!end || !(TheoryEnd{row.date, row.start} < *end)) {
            continue;
        }
        auto [text, inserted] = end_texts.try_emplace(end);
        if (inserted) {
            text->second = format_date(end->date) + " " + format_time(end->minutes) + ").";
        }
        theory_messages.push_back((row.label.empty() ? std::string("Πρακτικά") : row.label) + " / γραμμή " +
                                  std::to_string(row.number) +
                                  ": το πρακτικό πρέπει να αρχίζει μετά το τελευταίο θεωρητικό του ίδιου "
                                  "πρωτοκόλλου (" +
                                  text->second);
    }

    // Repeated texts are dropped after their first appearance. The set only looks at the
    // messages, which stay in place until all are marked.
    const std::array<std::vector<std::string>*, 4> lists = {&row_messages, &day_messages, &overlap_messages,
                                                            &theory_messages};
    std::unordered_set<std::string_view> seen;
    std::vector<std::pair<std::vector<std::string>*, std::size_t>> unique;
    for (auto* list : lists) {
        for (std::size_t i = 0; i < list->size(); ++i) {
            if (seen.insert((*list)[i]).second) {
                unique.emplace_back(list, i);
            }
        }
    }
    std::vector<std::string> messages;
    messages.reserve(unique.size());
    for (const auto& [list, i] : unique) {
        messages.push_back(std::move((*list)[i]));
    }
    // A practice lesson during one of the candidate's theory lessons comes last, after every
    // message of the practice rules themselves.
    for (std::string& clash : theory_practice_clash_messages(project, require_complete)) {
        messages.push_back(std::move(clash));
    }
    return messages;
}

} // namespace korvel
