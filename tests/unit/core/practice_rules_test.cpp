/*
 * Checks the validation of a candidate's practice schedule, mostly by comparing the complete list
 * of Greek messages, so wording, order and repetition all count. Small builders make lessons,
 * programs and projects that pass unless a test changes a value, and validate_practice_project
 * turns each project into messages. Row problems come first, then the daily total, then overlaps
 * between practice lessons, and last the clashes with theory lessons. The helpers underneath,
 * which work out categories, flatten programs and find the last theory end, are also tested
 * directly. One test compares the overlap messages with a plain pairwise search over random
 * schedules.
 */
#include "core/practice_rules.h"
#include "greek_locale.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <random>

using namespace korvel;

namespace {

// The defaults make a complete row. They also give every lesson the same vehicle and instructor,
// so two lessons at the same time count as an overlap unless a test changes both.
PracticeLesson drive(std::string date, std::string start, std::string end, std::string vehicle = "ΙΚΑ-1234",
                     std::string instructor = "Γεωργίου Ν.", std::string category = "ΕΡΑΣΙΤΕΧΝΙΚΗ Β") {
    PracticeLesson l;
    l.date = std::move(date);
    l.start = std::move(start);
    l.end = std::move(end);
    l.vehicle = std::move(vehicle);
    l.instructor = std::move(instructor);
    l.category = std::move(category);
    return l;
}

PracticeProgram practice(std::vector<PracticeLesson> lessons, std::string protocol = "111/2025",
                         std::string requested = "B", std::string training = "ΕΡΑΣΙΤΕΧΝΙΚΗ Β") {
    PracticeProgram p;
    p.protocol_number = std::move(protocol);
    p.requested_category = std::move(requested);
    p.training_category = std::move(training);
    p.lessons = std::move(lessons);
    return p;
}

// Only the date and end of each lesson are filled, which is what the rule about practice after
// theory needs. An empty training category leaves the program without a family.
TheoryProgram theory(std::string protocol, std::string training,
                     std::vector<std::pair<std::string, std::string>> ends) {
    std::vector<TheoryLesson> lessons;
    for (auto& [date, end] : ends) {
        TheoryLesson l;
        l.date = date;
        l.end = end;
        lessons.push_back(l);
    }
    return TheoryProgram::make(protocol, "", "", training, "", true, std::move(lessons));
}

// Lessons dated before 01/05/2025 are reported as too early by default. The creation date counts
// only when the issue date cannot be read.
Project project(std::vector<PracticeProgram> programs, std::string issue_date = "01/05/2025") {
    Project p;
    p.student.issue_date = std::move(issue_date);
    p.student.created_at = "01/05/2025 09:00:00";
    p.practice_programs = std::move(programs);
    return p;
}

// Start of a row message for the default program. Tests append the row number, which counts from
// 1.
const std::string B = "111/2025 - B / γραμμή ";

} // namespace

TEST(PracticeCategory, InferredFromTheRequestedCodeOrTheTheoryCategory) {
    EXPECT_EQ(PRACTICE_CATEGORY_VALUES.front(), "ΕΡΑΣΙΤΕΧΝΙΚΗ Β");
    EXPECT_EQ(PRACTICE_CATEGORY_VALUES.back(), "ΕΠΑΓΓΕΛΜΑΤΙΚΗ DE");
    // Letter case, outer blanks and the separators in "b+e" and "D-E" make no difference. A
    // recognised code decides the result, otherwise the trimmed theory category is used, and with
    // neither the result is empty.
    const struct {
        const char* requested;
        const char* theory;
        const char* expected;
    } cases[] = {
        {"B", "", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β"},
        {"b+e", "", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β"},
        {" am ", "", "ΜΟΤΟ AM"},
        {"A1", "", "ΜΟΤΟ A1"},
        {"A", "ΜΟΤΟ", "ΜΟΤΟ A"},
        {"C1E", "", "ΕΠΑΓΓΕΛΜΑΤΙΚΗ C1E"},
        {"D-E", "", "ΕΠΑΓΓΕΛΜΑΤΙΚΗ DE"},
        {"Β", " ΜΟΤΟ ", "ΜΟΤΟ"}, // Greek beta: no code, theory fallback
        {"X", "", ""},
        {"", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(infer_practice_category(c.requested, c.theory), c.expected) << c.requested;
    }
}

TEST(PracticeCategory, FamiliesOfTheNamesTheSystemProduces) {
    // Subcategories and trailer codes fold into one family, so C1 and CE both give C. A text
    // naming both C and D lands in the C family whichever way round they stand. An unknown text is
    // not rejected: it comes back in capitals with its blanks collapsed.
    const struct {
        const char* value;
        const char* family;
    } cases[] = {
        {"ΜΟΤΟ", "ΜΟΤΟ"},
        {"ΜΟΤΟ AM", "ΜΟΤΟ"},
        {"ΜΟΤΟ A", "ΜΟΤΟ"},
        {"moto a2", "ΜΟΤΟ"},
        {"ΕΡΑΣΙΤΕΧΝΙΚΗ Β", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β"},
        {"ΕΡΑΣΙΤΕΧΝΙΚΗ B", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β"}, // Latin B
        {"b", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β"},
        {" B ", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β"},
        {"ΕΠΑΓΓΕΛΜΑΤΙΚΗ C1", "ΕΠΑΓΓΕΛΜΑΤΙΚΗ C"},
        {"ΕΠΑΓΓΕΛΜΑΤΙΚΗ CE", "ΕΠΑΓΓΕΛΜΑΤΙΚΗ C"},
        {"ΕΠΕΚΤΑΣΗ ΣΕ C αν έχει D", "ΕΠΑΓΓΕΛΜΑΤΙΚΗ C"},
        {"ΕΠΕΚΤΑΣΗ ΣΕ D αν έχει C", "ΕΠΑΓΓΕΛΜΑΤΙΚΗ C"},
        {"ΕΠΑΓΓΕΛΜΑΤΙΚΗ D1E", "ΕΠΑΓΓΕΛΜΑΤΙΚΗ D"},
        {"", ""},
        {"  άλλη   κατηγορία ", "ΆΛΛΗ ΚΑΤΗΓΟΡΊΑ"}, // capitals keep their accents
        {"a", "Α"},                                // Latin A becomes Greek alpha in the cleaned text
    };
    for (const auto& c : cases) {
        EXPECT_EQ(normalize_category(c.value), c.family) << c.value;
    }
}

TEST(PracticeRules, ACleanScheduleAcrossProtocolsPasses) {
    // The values sit on the limits: 45 and 90 minutes on 10/05 make exactly 3 teaching hours, and
    // the second lesson starts the minute the first ends. Loose times such as "0845" and "8" are
    // accepted. The A1 program has no theory of its protocol or family, so nothing holds it back.
    Project p = project(
        {practice({drive("10/05/2025", "08:00", "08:45"), drive("10/05/2025", "0845", "10:15"),
                   drive("11/05/2025", "8", "10:15")}),
         practice({drive("12/05/2025", "09:00", "09:45", "ΧΑΝ-1", "Αλεξίου", "ΜΟΤΟ A1")}, "222/2025", "A1", "ΜΟΤΟ")});
    p.theory_programs = {theory("111/2025", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β", {{"09/05/2025", "12:00"}})};
    EXPECT_EQ(validate_practice_project(p), std::vector<std::string>{});
}

namespace {

// Kept apart from the test so that the same expectations run under both the default and the Greek
// locale.
void expect_daily_limit_messages() {
    // Each protocol has only 2 hours that day, so the message appears only if the sum runs over
    // both: 4 × 45 minutes is 4.00.
    const Project four = project(
        {practice({drive("10/05/2025", "08:00", "08:45"), drive("10/05/2025", "09:00", "09:45")}),
         practice({drive("10/05/2025", "10:00", "10:45"), drive("10/05/2025", "11:00", "11:45")}, "222/2025", "A1")});
    EXPECT_EQ(
        validate_practice_project(four),
        std::vector<std::string>{"2025-05-10: 4.00 ώρες πρακτικών συνολικά σε όλα τα πρωτόκολλα. Το μέγιστο είναι "
                                 "3,00 ανά ημέρα."});

    // Lessons of a wrong length still count towards the day: 60 + 100 minutes is 160, and 160/45
    // gives 3.56. The two date spellings fall into one day, printed in ISO form.
    const Project odd =
        project({practice({drive("2025-05-10", "08:00", "09:00"), drive("10/05/2025", "10:00", "11:40")})});
    EXPECT_EQ(validate_practice_project(odd),
              (std::vector<std::string>{
                  B + "1: η διάρκεια πρέπει να είναι 45, 90 ή 135 λεπτά.",
                  B + "2: η διάρκεια πρέπει να είναι 45, 90 ή 135 λεπτά.",
                  "2025-05-10: 3.56 ώρες πρακτικών συνολικά σε όλα τα πρωτόκολλα. Το μέγιστο είναι 3,00 ανά ημέρα.",
              }));
}

} // namespace

TEST(PracticeRules, DailyLimitSumsAllProtocolsAndLengthsMustBeWholeTeachingHours) {
    expect_daily_limit_messages();
}

// The sum keeps its decimal point under a locale whose separator is a comma.
TEST(PracticeRules, DailyLimitMessageIsTheSameUnderTheGreekLocale) {
    // Without the locale on the machine the test would prove nothing, so it fails here instead.
    ASSERT_TRUE(test::greek_locale_available());
    // A named object lives until the end of the test; a temporary would be gone before the checks
    // below run.
    const test::GreekLocale greek;
    expect_daily_limit_messages();
}

TEST(PracticeRules, RowChecksDropOrKeepTheRow) {
    // One fault per row, to show which check speaks. Row 1 has the very times auto_end gives for 3
    // hours from 23:30, yet the validation does not accept a lesson that runs past midnight. Blank
    // row 5 gives no message but uses up its number, so the last row is reported as 6.
    Project p = project({practice({
        drive("10/05/2025", "23:30", "01:45"),         // past midnight: dropped
        drive("30/04/2025", "08:00", "08:45"),         // before the issue date, still kept
        drive("31/04/2025", "08:00", "08:45"),         // no such date
        drive("12/05/2025", "25:00", "08:45"),         // no such time
        drive("", "", "", "", "", ""),                 // blank: skipped, but counted
        drive("13/05/2025", "08:00", "08:45", "", ""), // incomplete
    })});
    EXPECT_EQ(validate_practice_project(p),
              (std::vector<std::string>{
                  B + "1: η λήξη πρέπει να είναι μετά την έναρξη.",
                  B + "2: το πρακτικό είναι πριν από την έκδοση/δημιουργία του ΔΕΕ.",
                  B + "3: μη έγκυρη ημερομηνία.",
                  B + "4: μη έγκυρη ώρα έναρξης ή λήξης.",
                  B + "6: απαιτούνται ημερομηνία, όχημα, κατηγορία, εκπαιδευτής και ώρες.",
              }));
}

TEST(PracticeRules, IncompleteRowsAreCheckedAsFarAsTheyGoWhenCompletenessIsOff) {
    // Neither row is blank, so neither is skipped. With completeness off, row 1 has a date and
    // fails at its times, while row 2 already fails at its date. With completeness on, the message
    // about required fields replaces both.
    const Project p =
        project({practice({drive("10/05/2025", "", "", "", "", ""), drive("", "", "", "ΙΚΑ-1", "", "")})});
    EXPECT_EQ(validate_practice_project(p, false), (std::vector<std::string>{
                                                       B + "1: μη έγκυρη ώρα έναρξης ή λήξης.",
                                                       B + "2: μη έγκυρη ημερομηνία.",
                                                   }));
    const std::string required = ": απαιτούνται ημερομηνία, όχημα, κατηγορία, εκπαιδευτής και ώρες.";
    EXPECT_EQ(validate_practice_project(p, true), (std::vector<std::string>{B + "1" + required, B + "2" + required}));
}

TEST(PracticeRules, OverlapsAreAllowedOnlyWithTwoVehiclesAndTwoInstructors) {
    // The fixed lesson uses vehicle ΙΚΑ-1 and instructor Α from 09:00 to 09:45. The second sits
    // under another protocol, so these cases also show that overlaps are searched across
    // protocols.
    auto pair = [](PracticeLesson second) {
        return project({practice({drive("10/05/2025", "09:00", "09:45", "ΙΚΑ-1", "Α")}),
                        practice({std::move(second)}, "222/2025", "A1")});
    };
    const std::vector<std::string> overlap{"Αλληλοκάλυψη την 10/05/2025 μεταξύ 111/2025 - B και 222/2025 - A1."};
    EXPECT_EQ(validate_practice_project(pair(drive("10/05/2025", "09:00", "09:45", "ΙΚΑ-2", "Β"))),
              std::vector<std::string>{});
    // Another instructor is not enough while the vehicle is the same.
    EXPECT_EQ(validate_practice_project(pair(drive("10/05/2025", "09:30", "10:15", "ΙΚΑ-1", "Β"))), overlap);
    // An empty instructor does not count as a different one, so the overlap stands. Completeness
    // is off because the row would otherwise be reported as incomplete.
    EXPECT_EQ(validate_practice_project(pair(drive("10/05/2025", "09:00", "09:45", "ΙΚΑ-2", "")), false), overlap);
    // The reverse case: another vehicle, but the same instructor.
    EXPECT_EQ(validate_practice_project(pair(drive("10/05/2025", "09:00", "09:45", "ΙΚΑ-2", "Α"))), overlap);
    // Case counts: "ικα-1" is another vehicle.
    EXPECT_EQ(validate_practice_project(pair(drive("10/05/2025", "09:00", "09:45", "ικα-1", "Β"))),
              std::vector<std::string>{});
    // Touching lessons do not overlap; another day never does.
    EXPECT_EQ(validate_practice_project(pair(drive("10/05/2025", "09:45", "10:30", "ΙΚΑ-1", "Α"))),
              std::vector<std::string>{});
    EXPECT_EQ(validate_practice_project(pair(drive("11/05/2025", "09:00", "09:45", "ΙΚΑ-1", "Α"))),
              std::vector<std::string>{});
}

TEST(PracticeRules, RepeatedOverlapMessagesAppearOnce) {
    // Three lessons of one protocol at once give three pairs with one and the same text; the
    // date is the earlier row's text as typed.
    const Project p =
        project({practice({drive("10/05/2025", "09:00", "09:45"), drive("10/05/2025", "09:15", "10:00"),
                           drive("10/05/2025", "09:30", "10:15"), drive("2025-05-10", "09:40", "10:25")})});
    const auto messages = validate_practice_project(p);
    EXPECT_EQ(messages, (std::vector<std::string>{
                            "2025-05-10: 4.00 ώρες πρακτικών συνολικά σε όλα τα πρωτόκολλα. Το μέγιστο είναι 3,00 "
                            "ανά ημέρα.",
                            "Αλληλοκάλυψη την 10/05/2025 μεταξύ 111/2025 - B και 111/2025 - B.",
                        }));
}

TEST(PracticeRules, ManyIdenticalLessonsGiveTheSameFewLines) {
    // A hundred thousand copies of one lesson are some five billion pairs; the check reports the
    // day and two overlap texts all the same, the other protocol's first as its row comes first.
    std::vector<PracticeLesson> copies(100000, drive("10/05/2025", "09:00", "09:45"));
    // This lesson has its own instructor but shares the vehicle with the copies, so it overlaps
    // each of them.
    const Project p = project({practice({drive("10/05/2025", "09:30", "10:15", "ΙΚΑ-1234", "Γ")}, "222/2025", "A1"),
                               practice(std::move(copies))});
    const auto messages = validate_practice_project(p);
    // Must stop the test on failure, as the lines below index the list.
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].rfind("2025-05-10: ", 0), 0u) << messages[0];
    EXPECT_EQ(messages[1], "Αλληλοκάλυψη την 10/05/2025 μεταξύ 222/2025 - A1 και 111/2025 - B.");
    EXPECT_EQ(messages[2], "Αλληλοκάλυψη την 10/05/2025 μεταξύ 111/2025 - B και 111/2025 - B.");
}

TEST(PracticeRules, OverlapTextsFollowTheFirstPairOfRowsThatGivesEach) {
    // Every pair of rows compared the plain way, on random schedules that mix date spellings,
    // blank and shared vehicles and instructors, and labels (one of them empty).
    struct Program {
        std::string protocol;
        std::string requested;
        // The name expected in the messages, written out by hand. A program with neither protocol
        // nor category appears as "πρακτικών".
        std::string label;
    };
    const Program programs[] = {
        {"111/2025", "B", "111/2025 - B"}, {"222/2025", "A1", "222/2025 - A1"}, {"", "", "πρακτικών"}};
    // Three spellings share day 0. Rows are compared by day but messages quote the spelling, so
    // one pair of programs can give several different texts on the same day.
    const struct {
        const char* text;
        int day;
    } dates[] = {{"10/05/2025", 0}, {"10/5/2025", 0}, {"2025-05-10", 0}, {"11/05/2025", 1}};
    // With lengths of 45 or 90 minutes these starts give lessons that overlap, lessons that only
    // touch (09:00–09:45 and 09:45) and lessons that stay apart.
    const int starts[] = {9 * 60, 9 * 60 + 15, 9 * 60 + 45, 10 * 60 + 30};
    const char* const vehicles[] = {"", "ΙΚΑ-1", "ΙΚΑ-2"};
    const char* const instructors[] = {"", "Α", "Β"};
    auto clock = [](int minutes) {
        char text[16];
        std::snprintf(text, sizeof text, "%02d:%02d", minutes / 60, minutes % 60);
        return std::string(text);
    };
    // The fixed seed repeats the same schedules on every run, so the round number in a failure is
    // enough to reproduce it.
    std::mt19937 random(20261215);
    // A plain remainder gives the same picks with every standard library, which
    // std::uniform_int_distribution does not promise. The count must not be zero.
    auto pick = [&](std::size_t count) { return static_cast<std::size_t>(random() % count); };
    for (int round = 0; round < 300; ++round) {
        struct Row {
            std::string date;
            int day, start, end;
            std::string vehicle, instructor, label;
        };
        std::vector<Row> rows;
        std::vector<PracticeProgram> practice_programs;
        for (const Program& program : programs) {
            std::vector<PracticeLesson> lessons;
            // Between 0 and 11 lessons, so empty programs turn up as well.
            const std::size_t count = pick(12);
            for (std::size_t i = 0; i < count; ++i) {
                const auto& date = dates[pick(std::size(dates))];
                const int start = starts[pick(std::size(starts))];
                const int end = start + 45 * static_cast<int>(1 + pick(2));
                Row row{date.text, date.day, start, end, vehicles[pick(3)], instructors[pick(3)], program.label};
                lessons.push_back(drive(row.date, clock(start), clock(end), row.vehicle, row.instructor));
                // Rows are gathered in program order and then lesson order, the order in which the
                // validation must rank the pairs.
                rows.push_back(std::move(row));
            }
            practice_programs.push_back(practice(std::move(lessons), program.protocol, program.requested));
        }
        std::vector<std::string> expected;
        // Taking the earlier row outside and the later row inside meets each text first at its
        // first pair, which fixes the expected order.
        for (std::size_t a = 0; a < rows.size(); ++a) {
            for (std::size_t b = a + 1; b < rows.size(); ++b) {
                const Row& x = rows[a];
                const Row& y = rows[b];
                // Both vehicles and both instructors must be filled in and different; one blank is
                // enough to forbid the overlap.
                const bool allowed = !x.vehicle.empty() && !y.vehicle.empty() && x.vehicle != y.vehicle &&
                                     !x.instructor.empty() && !y.instructor.empty() && x.instructor != y.instructor;
                // The comparisons are strict, so a lesson ending at 09:45 does not overlap one
                // starting at 09:45.
                if (x.day != y.day || allowed || !(x.start < y.end && y.start < x.end)) {
                    continue;
                }
                const std::string text = "Αλληλοκάλυψη την " + x.date + " μεταξύ " + x.label + " και " + y.label + ".";
                if (std::find(expected.begin(), expected.end(), text) == expected.end()) {
                    expected.push_back(text);
                }
            }
        }
        std::vector<std::string> overlaps;
        // Completeness is off because many random rows lack a vehicle or instructor and must still
        // take part in the overlap search.
        for (const std::string& message : validate_practice_project(project(std::move(practice_programs)), false)) {
            // The same schedules may also break the daily limit, so only overlap lines are kept
            // for the comparison.
            if (message.rfind("Αλληλοκάλυψη", 0) == 0) {
                overlaps.push_back(message);
            }
        }
        ASSERT_EQ(overlaps, expected) << "round " << round;
    }
}

TEST(PracticeRules, PracticeStartsAfterTheLastTheoryLessonOfItsProtocolOrFamily) {
    // Row 1 starts at the very minute the theory ends, which is allowed, and row 2 starts one
    // minute earlier. Row 2 has its own vehicle and instructor so that its overlap with row 1 adds
    // no message.
    Project p = project(
        {practice({drive("20/05/2025", "12:00", "12:45"), drive("20/05/2025", "11:59", "12:44", "ΙΚΑ-9", "Άλλος"),
                   drive("19/05/2025", "15:00", "15:45")}),
         practice({drive("10/05/2025", "08:00", "08:45", "ΧΑΝ-1", "Αλεξίου", "ΜΟΤΟ A1")}, "", "A1", "ΜΟΤΟ")});
    // The date is compared before the time, so 20/05 at 12:00 is later than 18/05 at 13:00, and
    // the lesson with the date "bad" is ignored. Of the two ΜΟΤΟ programs, 11/05 at 09:15 is the
    // later end.
    p.theory_programs = {
        theory("111/2025", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β", {{"20/05/2025", "12:00"}, {"18/05/2025", "13:00"}, {"bad", "23:00"}}),
        theory("999/2025", "ΜΟΤΟ", {{"11/05/2025", "9:15"}}),
        theory("998/2025", "ΜΟΤΟ", {{"10/05/2025", "10:00"}}),
    };
    const std::string suffix = ": το πρακτικό πρέπει να αρχίζει μετά το τελευταίο θεωρητικό του ίδιου πρωτοκόλλου ";
    // Rows 2 and 3 break the protocol's end; the program without a protocol number takes the
    // latest end of its family (ΜΟΤΟ A1 -> ΜΟΤΟ).
    EXPECT_EQ(validate_practice_project(p), (std::vector<std::string>{
                                                B + "2" + suffix + "(20/05/2025 12:00).",
                                                B + "3" + suffix + "(20/05/2025 12:00).",
                                                "A1 / γραμμή 4" + suffix + "(11/05/2025 09:15).",
                                            }));

    // A protocol whose theory has no readable end falls back to the family; no family, no check.
    p.theory_programs = {theory("111/2025", "", {{"20/05/2025", ""}})};
    EXPECT_EQ(validate_practice_project(p), std::vector<std::string>{});
}

namespace {

// A theory lesson day of the day rule from its first start: 08:00 gives 08:00-08:45,
// 08:45-09:30, 09:45-10:30 and 10:30-11:15. Only date and times are filled.
std::vector<TheoryLesson> theory_day(const std::string& date, int hours = 4) {
    // The table has four entries, so hours must not be above 4. The gap from 09:30 to 09:45 is the
    // break used by the clash cases.
    const char* const times[][2] = {{"08:00", "08:45"}, {"08:45", "09:30"}, {"09:45", "10:30"}, {"10:30", "11:15"}};
    std::vector<TheoryLesson> rows;
    for (int i = 0; i < hours; ++i) {
        TheoryLesson row;
        row.date = date;
        row.start = times[i][0];
        row.end = times[i][1];
        rows.push_back(row);
    }
    return rows;
}

// B's theory ended on 02/06; A1's theory runs on 10/06 from 08:00 to 11:15.
Project candidate_with_a1_theory_on_10_june(std::vector<PracticeLesson> b_practice) {
    // The practice goes under protocol 111/2025, whose theory is over by 02/06. Lessons on 10/06
    // therefore satisfy the rule about practice after theory, and A1's theory is all they can
    // meet.
    Project p = project({practice(std::move(b_practice))});
    p.theory_programs = {
        TheoryProgram::make("111/2025", "B", "", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β", "", true, theory_day("02/06/2025")),
        TheoryProgram::make("222/2025", "A1", "", "ΜΟΤΟ", "", true, theory_day("10/06/2025")),
    };
    return p;
}

// Shared start of the clash messages, also used to count them.
const std::string CLASH = "Ο υποψήφιος δεν μπορεί να είναι σε δύο μαθήματα ταυτόχρονα: ";

} // namespace

// One person cannot sit a practice lesson of one protocol while the theory of another runs.
TEST(PracticeRules, APracticeLessonDuringATheoryLessonIsReportedWithBothLessons) {
    // The practice lesson is quoted with its own times, the theory with the span of the hours it
    // meets. 09:00–10:30 meets 08:45–09:30 and 09:45–10:30, hence 08:45–10:30; the hour starting
    // at 10:30 only touches it. A date typed as 2025-06-10 is printed as 10/06/2025.
    const struct {
        const char* date;
        const char* start;
        const char* end;
        std::vector<std::string> expected;
    } cases[] = {
        {"10/06/2025",
         "08:00",
         "09:30",
         {CLASH + "πρακτικό 111/2025 - B 10/06/2025 08:00–09:30 και θεωρητικό 222/2025 - A1 10/06/2025 08:00–09:30."}},
        // Across the break: the theory hours it meets, from the first to the last.
        {"2025-06-10",
         "09:00",
         "10:30",
         {CLASH + "πρακτικό 111/2025 - B 10/06/2025 09:00–10:30 και θεωρητικό 222/2025 - A1 10/06/2025 08:45–10:30."}},
        {"10/06/2025",
         "10:30",
         "12:00",
         {CLASH + "πρακτικό 111/2025 - B 10/06/2025 10:30–12:00 και θεωρητικό 222/2025 - A1 10/06/2025 10:30–11:15."}},
        // Lessons that only touch, or fall in another day, leave the candidate free.
        {"10/06/2025", "11:15", "12:00", {}},
        {"10/06/2025", "07:15", "08:00", {}},
        {"11/06/2025", "08:00", "09:30", {}},
    };
    for (const auto& c : cases) {
        const Project p = candidate_with_a1_theory_on_10_june({drive(c.date, c.start, c.end)});
        EXPECT_EQ(validate_practice_project(p), c.expected) << c.date << " " << c.start;
        // These rows are complete, so turning completeness off must change nothing.
        EXPECT_EQ(validate_practice_project(p, false), c.expected) << c.date << " " << c.start;
    }
}

TEST(PracticeRules, TheClashLinesComeAfterEveryMessageOfThePracticeRules) {
    // Row 1 breaks its length and meets the theory; row 2 is incomplete; row 3 is a copy of row
    // 1's lesson, which says nothing new.
    Project p = candidate_with_a1_theory_on_10_june({drive("10/06/2025", "08:00", "09:00"),
                                                     drive("10/06/2025", "10:30", "11:15", ""),
                                                     drive("10/06/2025", "08:00", "09:00", "ΙΚΑ-9", "Άλλος")});
    // The lesson ends at 09:00, inside the second theory hour, so the theory span runs on to
    // 09:30. A wrong length does not keep a row out of the clash check.
    const std::string clash_1 =
        CLASH + "πρακτικό 111/2025 - B 10/06/2025 08:00–09:00 και θεωρητικό 222/2025 - A1 10/06/2025 08:00–09:30.";
    // Row 2 lacks a vehicle and is dropped, so its clash is not reported and its 45 minutes do not
    // count. The day then has 120 minutes, or 2.67 hours, below the limit.
    EXPECT_EQ(validate_practice_project(p),
              (std::vector<std::string>{
                  B + "1: η διάρκεια πρέπει να είναι 45, 90 ή 135 λεπτά.",
                  B + "2: απαιτούνται ημερομηνία, όχημα, κατηγορία, εκπαιδευτής και ώρες.",
                  B + "3: η διάρκεια πρέπει να είναι 45, 90 ή 135 λεπτά.",
                  clash_1,
              }));
    // The window's live check goes on with the incomplete row as far as it can.
    EXPECT_EQ(
        validate_practice_project(p, false),
        (std::vector<std::string>{
            B + "1: η διάρκεια πρέπει να είναι 45, 90 ή 135 λεπτά.",
            B + "3: η διάρκεια πρέπει να είναι 45, 90 ή 135 λεπτά.",
            "2025-06-10: 3.67 ώρες πρακτικών συνολικά σε όλα τα πρωτόκολλα. Το μέγιστο είναι 3,00 ανά ημέρα.",
            clash_1,
            CLASH + "πρακτικό 111/2025 - B 10/06/2025 10:30–11:15 και θεωρητικό 222/2025 - A1 10/06/2025 10:30–11:15.",
        }));

    // The older flat list, a practice program without a label and two theory programs at once.
    p.theory_programs.push_back(TheoryProgram::make("", "", "", "", "", true, theory_day("10/06/2025", 1)));
    // The flat list is read only when there are no practice programs, so they have to go first.
    p.practice_programs.clear();
    p.practice_lessons = {FlatPracticeLesson{drive("10/06/2025", "08:30", "09:15"), "", "", ""}};
    // One line for each theory program met, in program order. Without protocol and category the
    // label is simply left out, on either side of the sentence.
    EXPECT_EQ(validate_practice_project(p),
              (std::vector<std::string>{
                  CLASH + "πρακτικό 10/06/2025 08:30–09:15 και θεωρητικό 222/2025 - A1 10/06/2025 08:00–09:30.",
                  CLASH + "πρακτικό 10/06/2025 08:30–09:15 και θεωρητικό 10/06/2025 08:00–08:45.",
              }));
}

TEST(PracticeRules, ManyIdenticalLessonsDuringTheTheoryGiveOneClashLine) {
    std::vector<PracticeLesson> copies(100000, drive("10/06/2025", "08:00", "08:45"));
    Project p = candidate_with_a1_theory_on_10_june(std::move(copies));
    const auto messages = validate_practice_project(p);
    ASSERT_FALSE(messages.empty());
    // The clash comes last, after the lines about the daily total and the overlaps among the
    // copies.
    EXPECT_EQ(messages.back(),
              CLASH +
                  "πρακτικό 111/2025 - B 10/06/2025 08:00–08:45 και θεωρητικό 222/2025 - A1 10/06/2025 08:00–08:45.");
    EXPECT_EQ(
        std::count_if(messages.begin(), messages.end(), [](const std::string& m) { return m.rfind(CLASH, 0) == 0; }),
        1);
}

TEST(PracticeRules, RowNumbersRunOnAcrossProgramsAndCountBlankRows) {
    // The first row is replaced by a real lesson and the other four stay blank. They still count,
    // so the only row of the second program is number 6.
    std::vector<PracticeLesson> first(5, drive("", "", "", "", "", ""));
    first[0] = drive("10/05/2025", "08:00", "08:45");
    const Project p = project({practice(first), practice({drive("10/05/2025", "10:00", "10:30")}, "222/2025", "A1")});
    EXPECT_EQ(validate_practice_project(p),
              std::vector<std::string>{"222/2025 - A1 / γραμμή 6: η διάρκεια πρέπει να είναι 45, 90 ή 135 λεπτά."});
}

TEST(PracticeRules, EarliestDateIsTheIssueDateElseTheCreationDate) {
    // The issue date is read despite the text after it, and 05/05 falls before 10/05.
    Project p = project({practice({drive("05/05/2025", "08:00", "08:45")})}, "10/05/2025 (ΔΕΕ)");
    const std::vector<std::string> early{B + "1: το πρακτικό είναι πριν από την έκδοση/δημιουργία του ΔΕΕ."};
    EXPECT_EQ(validate_practice_project(p), early);

    // An unreadable issue date hands over to the creation date, whose part before the blank,
    // 06/05/2025, is still after the lesson.
    p.student.issue_date = "δεν διαβάζεται";
    p.student.created_at = "06/05/2025 10:00:00";
    EXPECT_EQ(validate_practice_project(p), early);

    p.student.created_at = "2025-05-06T10:00:00"; // no blank before the time: nothing reads
    // With neither date readable there is no earliest day, and the check is left out.
    EXPECT_EQ(validate_practice_project(p), std::vector<std::string>{});
}

TEST(PracticeRules, OlderFlatListIsReadWhenThereAreNoPrograms) {
    Project p = project({});
    FlatPracticeLesson labelled{drive("10/05/2025", "08:00", "09:00"), "555/2024", "", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β"};
    // No protocol and no category, so the overlap text names it "πρακτικών". It shares vehicle and
    // instructor with the other lesson, and 08:30 falls inside 08:00–09:00.
    FlatPracticeLesson bare{drive("10/05/2025", "08:30", "09:15"), "", "", ""};
    p.practice_lessons = {labelled, bare};
    EXPECT_EQ(flatten_practice_programs(p), p.practice_lessons);
    EXPECT_EQ(validate_practice_project(p), (std::vector<std::string>{
                                                "555/2024 / γραμμή 1: η διάρκεια πρέπει να είναι 45, 90 ή 135 λεπτά.",
                                                "Αλληλοκάλυψη την 10/05/2025 μεταξύ 555/2024 και πρακτικών.",
                                            }));

    // With programs present the flat list is ignored.
    p.practice_programs = {practice({})};
    EXPECT_EQ(validate_practice_project(p), std::vector<std::string>{});
}

TEST(PracticeRules, FlatteningAddsTheProgramFieldsAndKeepsBlankRows) {
    const Project p = project(
        {practice({drive("10/05/2025", "", ""), drive("", "", "", "", "", "")}, "111/2025", "B", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β"),
         practice({drive("", "", "")}, "222/2025", "A1", "ΜΟΤΟ")});
    const auto rows = flatten_practice_programs(p);
    // The blank second row is kept, because row numbers in messages count it. The third row has no
    // date or times but is not blank, as the builder fills in its vehicle, instructor and
    // category.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].protocol_number, "111/2025");
    EXPECT_TRUE(rows[1].lesson.is_blank());
    EXPECT_EQ(rows[2].requested_category, "A1");
    EXPECT_EQ(rows[2].protocol_training_category, "ΜΟΤΟ");
}

TEST(TheoryEnds, LastProgramWinsByProtocolAndTheLatestWinsByFamily) {
    // The second program has the same protocol once trimmed and replaces the first, although its
    // end is earlier. The third has neither protocol nor family, so its later date counts nowhere,
    // and the fourth has no readable date.
    const TheoryEndMaps maps = last_theory_end_maps({
        theory("111/2025", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β", {{"20/05/2025", "12:00"}, {"20/05/2025", "11:00"}}),
        theory(" 111/2025 ", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β", {{"18/05/2025", "13:00"}}),
        theory("", "", {{"25/05/2025", "13:00"}}),
        theory("333/2025", "ΜΟΤΟ", {{"", "13:00"}}),
    });
    EXPECT_EQ(maps.by_protocol.size(), 1u);
    // The time is held as minutes from midnight, so 13:00 is 780.
    EXPECT_EQ(maps.by_protocol.at("111/2025"), (TheoryEnd{QDate(2025, 5, 18), 13 * 60}));
    EXPECT_EQ(maps.by_family.size(), 1u);
    // The family keeps the latest end of its programs, so here 20/05 at 12:00 from the first
    // program survives.
    EXPECT_EQ(maps.by_family.at("ΕΡΑΣΙΤΕΧΝΙΚΗ Β"), (TheoryEnd{QDate(2025, 5, 20), 12 * 60}));
}
