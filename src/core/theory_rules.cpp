/*
 * Fills in lesson times, counts teaching hours and checks theory programs against the timetable
 * rules. In the full check each row must first pass check_row; the rows that pass go to
 * check_dates, which sorts them, hands each day to check_day and returns the program's span. The
 * spans are then compared for program order, and the earliest lesson of all with the creation
 * moment. Messages are appended to one shared list, so the order of the calls is the order the
 * user reads. The check for a single program's order works out spans by itself, with looser
 * demands on a row.
 */
#include "core/theory_rules.h"

#include "core/date_time.h"
#include "core/text_trim.h"

#include <algorithm>
#include <array>
#include <optional>

namespace korvel {

namespace {

constexpr int LESSON_MINUTES = 45;
// Also the size of DAY_OFFSETS and the most rows auto_fill_day_times collects, which keeps its
// index into the offsets in range. A new value needs matching offsets and a new wording in
// check_day, where the 4 is part of the sentence.
constexpr int MAX_LESSONS_PER_DAY = 4;
// Offsets of the four teaching hours of a day from its first start: two hours back to back,
// a 15-minute break, two more.
constexpr std::array<int, MAX_LESSONS_PER_DAY> DAY_OFFSETS{0, 45, 105, 150};
// A "45-minute" lesson for the break rule: typed times may be a minute or two off.
constexpr int BREAK_RULE_MIN_LENGTH = 43;
constexpr int BREAK_RULE_MAX_LENGTH = 47;
constexpr int MIN_BREAK_MINUTES = 15;

// A row that passed every row check.
struct Scheduled {
    QDate date;
    int start = 0;
    int end = 0;
    int row = 0;
    // A view into the lesson's own text, not a copy: the project's rows must outlive this record
    // and stay unchanged while it is in use.
    std::string_view kind;

    qint64 day() const { return date.toJulianDay(); }
    int length() const { return end - start; }
};

// A point of a schedule with minute precision: a lesson's start or end.
struct SchedulePoint {
    // The day must stay declared before the minutes: the defaulted comparison goes through the
    // members in order, so a late hour on one day still comes before an early hour on the next.
    qint64 day = 0;
    int minutes = 0;

    friend auto operator<=>(const SchedulePoint&, const SchedulePoint&) = default;
};

struct ProgramSpan {
    std::string label;
    SchedulePoint first;
    SchedulePoint last;
};

// The lesson that starts first in the whole project. It holds its own label and row number because
// the list of lessons is cleared for each program, while the message that needs them is written at
// the very end.
struct EarliestLesson {
    SchedulePoint start;
    QDate date;
    std::string label;
    int row = 0;
};

// The order rule's message: `later` begins before `earlier` has ended.
std::string order_message(const std::string& later, const std::string& earlier) {
    return later + ": πρέπει να ξεκινά μετά το τελευταίο μάθημα του " + earlier + ".";
}

bool is_break_rule_length(int minutes) {
    return minutes >= BREAK_RULE_MIN_LENGTH && minutes <= BREAK_RULE_MAX_LENGTH;
}

// The row checks: the first that fails gives its message; a row that passes all is scheduled.
std::optional<Scheduled> check_row(const TheoryLesson& row, int number, const std::string& label,
                                   std::vector<std::string>& messages) {
    const std::string prefix = label + ", γραμμή " + std::to_string(number) + ": ";
    const bool has_date = !is_blank(row.date);
    const bool has_instructor = !is_blank(row.instructor);
    const bool has_start = !is_blank(row.start);
    const bool has_end = !is_blank(row.end);
    // A wholly blank row gets its own wording; a row filled in part gets the list of what is
    // required. Either way the row yields one message and takes no part in the day, order and
    // creation checks.
    if (!has_date && !has_instructor && !has_start && !has_end) {
        messages.push_back(prefix + "δεν έχουν συμπληρωθεί ημερομηνία/διδάσκων/ώρες.");
        return std::nullopt;
    }
    if (!has_date || !has_instructor || !has_start || !has_end) {
        messages.push_back(prefix + "απαιτούνται ημερομηνία, διδάσκων, ώρα έναρξης και ώρα λήξης.");
        return std::nullopt;
    }
    const auto date = parse_date(row.date);
    if (!date) {
        messages.push_back(prefix + "μη έγκυρη ημερομηνία «" + row.date + "».");
        return std::nullopt;
    }
    const auto start = parse_time(row.start);
    const auto end = parse_time(row.end);
    if (!start || !end) {
        messages.push_back(prefix + "οι ώρες πρέπει να είναι σε μορφή ΩΩ:ΛΛ.");
        return std::nullopt;
    }
    if (*end <= *start) {
        messages.push_back(prefix + "η ώρα λήξης πρέπει να είναι μετά την ώρα έναρξης.");
        return std::nullopt;
    }
    // The kind may be empty here, as no row check asks for it; check_day passes over empty kinds.
    return Scheduled{*date, *start, *end, number, trim_view(row.kind)};
}

// The checks of one date's lessons, `day` sorted by start, then end, then row number.
void check_day(const std::vector<Scheduled>& day, const std::string& label, std::vector<std::string>& messages) {
    // Reading the front needs at least one lesson in `day`. The runs built in check_dates hold one
    // or more.
    const std::string prefix = label + ", " + format_iso_date(day.front().date) + ": ";
    if (day.size() > MAX_LESSONS_PER_DAY) {
        messages.push_back(prefix + "υπάρχουν " + std::to_string(day.size()) +
                           " μαθήματα. Επιτρέπονται έως 4 ανά ημέρα.");
    }

    // The first kind that is not empty sets the measure for the day. With kinds empty, A, B, B the
    // third lesson differs from A and the loop stops, so a day gets this message once at most.
    std::string_view kind;
    for (const Scheduled& lesson : day) {
        if (lesson.kind.empty()) {
            continue;
        }
        if (kind.empty()) {
            kind = lesson.kind;
        } else if (lesson.kind != kind) {
            messages.push_back(prefix + "όλες οι ώρες της ίδιας ημέρας πρέπει να έχουν το ίδιο είδος εκπαίδευσης.");
            break;
        }
    }

    for (std::size_t i = 1; i < day.size(); ++i) {
        // Comparing neighbours is enough to notice an overlapping day: as the starts are sorted, a
        // lesson that runs past the start of a later one also runs past the start of the next.
        // Lessons that only touch pass, since the comparison is strict.
        if (day[i].start < day[i - 1].end) {
            messages.push_back(prefix + "επικάλυψη ωρών μεταξύ γραμμών " + std::to_string(day[i - 1].row) + " και " +
                               std::to_string(day[i].row) + ".");
        }
    }

    // Two back-to-back teaching hours must be followed by a break before the third.
    for (std::size_t i = 2; i < day.size(); ++i) {
        const Scheduled& first = day[i - 2];
        const Scheduled& second = day[i - 1];
        const Scheduled& third = day[i];
        // The second lesson must start at the exact minute the first ends to count as back to
        // back. After 08:00-08:45 and 08:45-09:30 the limit is 570 + 15 = 585, so a third lesson
        // at 09:40 (580) is reported and one at 09:45 (585) passes.
        if (is_break_rule_length(first.length()) && is_break_rule_length(second.length()) &&
            second.start == first.end && third.start < second.end + MIN_BREAK_MINUTES) {
            messages.push_back(prefix +
                               "μετά από δύο συνεχόμενα 45λεπτα απαιτείται διάλειμμα τουλάχιστον 15 λεπτών πριν "
                               "από τη γραμμή " +
                               std::to_string(third.row) + ".");
        }
    }
}

// The date checks of a program, dates taken in the order they first occur among its lessons.
// Returns the program's first and last moments when it has lessons.
std::optional<ProgramSpan> check_dates(std::vector<Scheduled> lessons, const std::string& label,
                                       std::vector<std::string>& messages) {
    if (lessons.empty()) {
        return std::nullopt;
    }
    // Where each date first occurs, before sorting loses the row order.
    std::vector<std::pair<qint64, std::size_t>> first_seen;
    first_seen.reserve(lessons.size());
    for (std::size_t i = 0; i < lessons.size(); ++i) {
        first_seen.emplace_back(lessons[i].day(), i);
    }
    std::stable_sort(first_seen.begin(), first_seen.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });

    // The row number comes last in the comparison, so rows with the same date and times have a
    // settled order and the messages come out the same on each run.
    std::sort(lessons.begin(), lessons.end(), [](const Scheduled& a, const Scheduled& b) {
        return std::tuple(a.day(), a.start, a.end, a.row) < std::tuple(b.day(), b.start, b.end, b.row);
    });

    // Runs of one date in the sorted lessons, ordered by where their date first occurs.
    struct DayRun {
        std::size_t first_seen;
        std::size_t begin;
        std::size_t end;
    };
    // For rows dated the 12th, 10th and 12th, the sorted lessons give the 10th as run {1, 0, 1}
    // and the 12th as run {0, 1, 3}. Sorting by the first number puts the 12th back in front, as
    // the user typed it.
    std::vector<DayRun> runs;
    std::size_t seen = 0;
    for (std::size_t begin = 0; begin < lessons.size();) {
        std::size_t end = begin;
        while (end < lessons.size() && lessons[end].day() == lessons[begin].day()) {
            ++end;
        }
        // first_seen is sorted by date (stably), so its entry for this date is the first in row order.
        while (first_seen[seen].first != lessons[begin].day()) {
            ++seen;
        }
        runs.push_back({first_seen[seen].second, begin, end});
        begin = end;
    }
    std::sort(runs.begin(), runs.end(), [](const DayRun& a, const DayRun& b) { return a.first_seen < b.first_seen; });

    std::vector<Scheduled> day;
    for (const DayRun& run : runs) {
        day.assign(lessons.begin() + static_cast<std::ptrdiff_t>(run.begin),
                   lessons.begin() + static_cast<std::ptrdiff_t>(run.end));
        check_day(day, label, messages);
    }

    ProgramSpan span;
    span.label = label;
    // The sort put the earliest start of the earliest date at the front, so the first moment needs
    // no search.
    span.first = {lessons.front().day(), lessons.front().start};
    const qint64 last_day = lessons.back().day();
    int last_end = 0;
    // The last lesson by start need not be the last to end. With 10:00-12:00 and 10:30-11:00 on
    // the last day the sort ends on the second, but the program runs until 12:00, so the whole day
    // is searched.
    for (auto it = lessons.rbegin(); it != lessons.rend() && it->day() == last_day; ++it) {
        last_end = std::max(last_end, it->end);
    }
    span.last = {last_day, last_end};
    return span;
}

} // namespace

bool auto_end_time(TheoryLesson& row) {
    const auto start = parse_time(row.start);
    // An end that holds anything but blanks is left alone, even if it does not read as a time.
    if (!start || !is_blank(row.end)) {
        return false;
    }
    row.end = format_time(*start + LESSON_MINUTES);
    return true;
}

// Works from the row that was edited: it finds the rows with the same date, and only if the edited
// row is the first of them does it write times for the whole group. Without a readable date, or
// from a later row, it does no more than auto_end_time and returns an empty result.
DayTimesResult auto_fill_day_times(std::vector<TheoryLesson>& rows, std::size_t trigger) {
    if (trigger >= rows.size()) {
        return {};
    }
    const auto date = parse_date(rows[trigger].date);
    if (!date) {
        auto_end_time(rows[trigger]);
        return {};
    }
    std::vector<std::size_t> day;
    for (std::size_t i = 0; i < rows.size() && day.size() < MAX_LESSONS_PER_DAY; ++i) {
        if (parse_date(rows[i].date) == date) {
            day.push_back(i);
        }
    }
    // `day` cannot be empty here: the edited row has a readable date, so either it was collected
    // itself or four earlier rows with that date were.
    if (day.front() != trigger) {
        auto_end_time(rows[trigger]);
        return {};
    }
    const auto first_start = parse_time(rows[trigger].start);
    if (!first_start) {
        return {};
    }
    for (std::size_t i = 0; i < day.size(); ++i) {
        // Rows of the day that already had times are overwritten. From 10:00 (600) the third
        // lesson starts at 600 + 105 = 705, or 11:45, which is 15 minutes after the second ends at
        // 690.
        const int start = *first_start + DAY_OFFSETS[i];
        rows[day[i]].start = format_time(start);
        rows[day[i]].end = format_time(start + LESSON_MINUTES);
    }
    DayTimesResult result;
    result.filled = static_cast<int>(day.size());
    result.status = "Συμπληρώθηκαν αυτόματα " + std::to_string(result.filled) + " ώρες για " + rows[trigger].date +
                    ": με διάλειμμα 15′ μετά τις δύο πρώτες συνεχόμενες ώρες, όπου απαιτείται.";
    return result;
}

QDate picker_start_date(const TheoryLesson& row, const QDate& today) {
    return parse_date(row.date).value_or(today);
}

int default_picker_hours(const std::vector<TheoryLesson>& rows, std::size_t index, const QDate& today) {
    if (index >= rows.size() || is_blank(rows[index].date)) {
        return 1;
    }
    // A date that is typed but does not read falls back to today here, so the rows counted below
    // are those dated today.
    const QDate start = picker_start_date(rows[index], today);
    const auto count =
        std::count_if(rows.begin(), rows.end(), [&](const TheoryLesson& row) { return parse_date(row.date) == start; });
    // A count past the limit is not cut down to 4: five rows on the day give 1.
    return count >= 1 && count <= MAX_LESSONS_PER_DAY ? static_cast<int>(count) : 1;
}

int total_hours(const std::vector<TheoryLesson>& rows) {
    return static_cast<int>(
        std::count_if(rows.begin(), rows.end(), [](const TheoryLesson& row) { return parse_date(row.date); }));
}

std::string total_hours_text(int total) {
    return "Άθροισμα των συνολικών ωρών εκπαίδευσης: " + std::to_string(total);
}

std::string program_label(const TheoryProgram& program, int number) {
    std::string label = "Πρόγραμμα " + std::to_string(number);
    const std::string_view protocol = trim_view(program.protocol_number);
    const std::string_view category = trim_view(program.requested_category);
    if (!protocol.empty() || !category.empty()) {
        // Both parts are written as soon as one is present, so a program 2 with category B and no
        // protocol reads "Πρόγραμμα 2 ( - B)".
        label.append(" (").append(protocol).append(" - ").append(category).append(")");
    }
    return label;
}

// No check stops the others: each adds its messages and the run goes on, so the user sees all the
// problems at once. Later checks work with what the earlier ones let through.
std::vector<std::string> validate_project(const Project& project) {
    std::vector<std::string> messages;
    const Student& student = project.student;
    if (is_blank(student.last_name) || is_blank(student.first_name)) {
        messages.emplace_back("Λείπει το ονοματεπώνυμο του υποψηφίου.");
    }
    // Stays empty when the creation moment is blank or does not read, and the comparison at the
    // end is then skipped, so one bad field gives one message.
    std::optional<Moment> created;
    if (is_blank(student.created_at)) {
        messages.emplace_back("Λείπει η ημερομηνία και ώρα δημιουργίας του ΔΕΕ.");
    } else if (!(created = parse_dee_datetime(student.created_at))) {
        messages.emplace_back("Η ημερομηνία και ώρα δημιουργίας του ΔΕΕ δεν είναι έγκυρη.");
    }

    std::vector<ProgramSpan> spans;
    std::optional<EarliestLesson> earliest;
    std::vector<Scheduled> lessons;
    int number = 0;
    for (const TheoryProgram& program : project.theory_programs) {
        const std::string label = program_label(program, ++number);
        if (is_blank(program.training_category)) {
            messages.push_back(label + ": δεν έχει επιλεγεί είδος εκπαίδευσης.");
        }
        lessons.clear();
        int row_number = 0;
        for (const TheoryLesson& row : program.lessons) {
            if (auto lesson = check_row(row, ++row_number, label, messages)) {
                const SchedulePoint start{lesson->day(), lesson->start};
                // Strictly earlier only: on a tie the first program, then the first row, wins.
                if (!earliest || start < earliest->start) {
                    earliest = EarliestLesson{start, lesson->date, label, lesson->row};
                }
                lessons.push_back(*lesson);
            }
        }
        // check_dates takes the lessons by value and sorts its own copy, so the list here keeps
        // its row order. A program in which no row passed gives no span.
        if (auto span = check_dates(lessons, label, messages)) {
            spans.push_back(std::move(*span));
        }
    }

    for (std::size_t i = 1; i < spans.size(); ++i) {
        // Neighbours in `spans` may have programs without scheduled lessons between them: if the
        // second of three has none, the third is compared with the first. A program that starts at
        // the very minute the earlier one ends is reported too.
        if (!(spans[i].first > spans[i - 1].last)) {
            messages.push_back(order_message(spans[i].label, spans[i - 1].label));
        }
    }

    if (created && earliest) {
        // The schedule counts minutes and Moment takes seconds, so 08:00 goes from 480 to 28800. A
        // lesson that starts at exactly the creation moment does not pass.
        const Moment first{earliest->date, earliest->start.minutes * 60};
        if (!(first > *created)) {
            messages.push_back(earliest->label + ", γραμμή " + std::to_string(earliest->row) +
                               ": το πρώτο θεωρητικό μάθημα (" + format_moment(first) +
                               ") πρέπει να αρχίζει μετά από την ημερομηνία και ώρα δημιουργίας του ΔΕΕ (" +
                               format_moment(*created) + ").");
        }
    }
    return messages;
}

std::vector<std::string> program_order_messages(const std::vector<TheoryProgram>& programs, std::size_t index) {
    struct Span {
        // The program's index in the full list. Programs without a usable row get no span, so a
        // place in `spans` does not tell which program it belongs to.
        std::size_t program;
        SchedulePoint first;
        SchedulePoint last;
    };
    std::vector<Span> spans;
    for (std::size_t i = 0; i < programs.size(); ++i) {
        std::optional<Span> span;
        for (const TheoryLesson& row : programs[i].lessons) {
            const auto date = parse_date(row.date);
            const auto start = date ? parse_time(row.start) : std::nullopt;
            // The parses are chained, so a set `end` also means a set date and start, which the
            // lines below rely on.
            const auto end = start ? parse_time(row.end) : std::nullopt;
            if (!end || *end <= *start) {
                continue;
            }
            const SchedulePoint first{date->toJulianDay(), *start};
            const SchedulePoint last{date->toJulianDay(), *end};
            if (!span) {
                span = Span{i, first, last};
            } else {
                // The rows are not sorted here, so the span is widened row by row: the earliest
                // start and the latest end may come from different rows.
                span->first = std::min(span->first, first);
                span->last = std::max(span->last, last);
            }
        }
        if (span) {
            spans.push_back(*span);
        }
    }
    std::vector<std::string> messages;
    for (std::size_t i = 1; i < spans.size(); ++i) {
        const Span& earlier = spans[i - 1];
        const Span& later = spans[i];
        // With three programs that all have usable rows, index 1 looks at both pairs and index 0
        // at the first pair only.
        if ((later.program == index || earlier.program == index) && !(later.first > earlier.last)) {
            messages.push_back(
                order_message(program_label(programs[later.program], static_cast<int>(later.program) + 1),
                              program_label(programs[earlier.program], static_cast<int>(earlier.program) + 1)));
        }
    }
    return messages;
}

std::string export_gate_text(const std::vector<std::string>& messages) {
    std::string text;
    // With 20 messages, 18 are listed and the last line counts the other 2; with 18 or fewer there
    // is no such line.
    const std::size_t shown = std::min(messages.size(), EXPORT_GATE_MAX_LINES);
    for (std::size_t i = 0; i < shown; ++i) {
        if (i > 0) {
            text += '\n';
        }
        text += "• " + messages[i];
    }
    if (messages.size() > shown) {
        text += "\n• ...και " + std::to_string(messages.size() - shown) + " ακόμη.";
    }
    return text;
}

} // namespace korvel
