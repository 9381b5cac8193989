#include "core/practice_rules.h"

#include "core/date_time.h"
#include "core/numbers.h"
#include "core/text_trim.h"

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

// "protocol - category" of the non-empty ones.
std::string row_label(const RowView& row) {
    const std::string_view protocol = trim_view(*row.protocol_number);
    const std::string_view category = trim_view(*row.requested_category);
    std::string label(protocol);
    if (!protocol.empty() && !category.empty()) {
        label += " - ";
    }
    label += category;
    return label;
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

    // Two lessons at once are allowed only with two vehicles and two instructors.
    std::vector<std::pair<std::size_t, std::size_t>> overlaps;
    for (const auto& group : groups) {
        for (std::size_t a = 0; a < group.size(); ++a) {
            const KeptRow& first = kept[group[a]];
            for (std::size_t b = a + 1; b < group.size(); ++b) {
                const KeptRow& second = kept[group[b]];
                const bool allowed = !first.vehicle.empty() && !second.vehicle.empty() &&
                                     first.vehicle != second.vehicle && !first.instructor.empty() &&
                                     !second.instructor.empty() && first.instructor != second.instructor;
                if (!allowed && first.start < second.end && second.start < first.end) {
                    overlaps.emplace_back(group[a], group[b]);
                }
            }
        }
    }
    std::sort(overlaps.begin(), overlaps.end());
    std::vector<std::string> overlap_messages;
    overlap_messages.reserve(overlaps.size());
    for (const auto& [a, b] : overlaps) {
        const std::string& first = kept[a].label;
        const std::string& second = kept[b].label;
        overlap_messages.push_back("Αλληλοκάλυψη την " + *kept[a].date_text + " μεταξύ " +
                                   (first.empty() ? std::string("πρακτικών") : first) + " και " +
                                   (second.empty() ? std::string("πρακτικών") : second) + ".");
    }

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
    return messages;
}

} // namespace korvel
