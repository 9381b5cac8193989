// The practice window's rules that need no widget: pairing programs, vehicles, end times and
// hour totals.
#include "core/practice_programs.h"

#include <array>
#include <gtest/gtest.h>
#include <optional>

using namespace korvel;

namespace {

// Fields without a parameter stay at their defaults. Some tests pass a plain number as the date,
// only to tell lessons apart after pairing.
PracticeLesson lesson(std::string date, std::string category = {}, std::string start = {}, std::string end = {}) {
    PracticeLesson l;
    l.date = std::move(date);
    l.category = std::move(category);
    l.start = std::move(start);
    l.end = std::move(end);
    return l;
}

// B comes first and A1 second, and the tests rely on that order, since paired programs are checked
// by index.
std::vector<TheoryProgram> b_and_a1() {
    return {TheoryProgram::make("111/2024", "B", "", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β", "Νίκου"),
            TheoryProgram::make("222/2024", "A1", "", "ΜΟΤΟ", "Γεωργίου")};
}

} // namespace

TEST(PracticePrograms, NewProgramsFollowTheTheoryPrograms) {
    // With nothing saved and no flat lessons, each theory program yields one practice program in
    // the same order. The bare "ΜΟΤΟ" is completed with the requested code to "ΜΟΤΟ A1".
    const auto programs = pair_practice_programs(b_and_a1(), {}, {});
    ASSERT_EQ(programs.size(), 2u);
    EXPECT_EQ(programs[0].practice_category, "ΕΡΑΣΙΤΕΧΝΙΚΗ Β");
    EXPECT_EQ(programs[0].default_instructor, "Νίκου");
    EXPECT_EQ(programs[1].practice_category, "ΜΟΤΟ A1");
    EXPECT_TRUE(programs[1].lessons.empty());
    // The index counts from zero but the label from one, so index 1 reads "Πρακτικά 2". A program
    // without protocol and category gets the number alone.
    EXPECT_EQ(practice_program_label(programs[1], 1), "Πρακτικά 2: 222/2024 - A1");
    EXPECT_EQ(practice_program_label(PracticeProgram{}, 0), "Πρακτικά 1");
    // Nothing at all still gives one program.
    EXPECT_EQ(pair_practice_programs({}, {}, {}).size(), 1u);
}

TEST(PracticePrograms, SavedProgramsPairByProtocolThenCategoryAndTheRestFollow) {
    // Its protocol matches no theory program, so only the requested A1 can pair it. Its practice
    // category is left empty, to be filled in by the pairing.
    PracticeProgram by_category{"999/2023", "A1", "", "ΜΟΤΟ", "", "", {lesson("01/03/2025")}};
    PracticeProgram by_protocol{
        "111/2024", "B", "", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β", "Παλιός", {lesson("02/03/2025")}};
    PracticeProgram orphan{"333/2024", "C", "", "", "", "", {lesson("03/03/2025")}};
    // The saved order is deliberately not the theory order. The result follows the theory
    // programs, and the one that pairs with none goes to the end with its lessons.
    const auto programs = pair_practice_programs(b_and_a1(), {by_category, orphan, by_protocol}, {});
    ASSERT_EQ(programs.size(), 3u);
    EXPECT_EQ(programs[0].default_instructor, "Παλιός"); // the saved values win
    EXPECT_EQ(programs[0].lessons[0].date, "02/03/2025");
    // Matched by requested category: keeps its saved protocol number and lessons.
    EXPECT_EQ(programs[1].protocol_number, "999/2023");
    EXPECT_EQ(programs[1].practice_category, "ΜΟΤΟ A1");
    EXPECT_EQ(programs[1].lessons[0].date, "01/03/2025");
    EXPECT_EQ(programs[2].protocol_number, "333/2024");
    EXPECT_EQ(programs[2].practice_category, "ΕΠΑΓΓΕΛΜΑΤΙΚΗ C");
}

TEST(PracticePrograms, FlatLessonsGoByProtocolThenFamilyElseToTheFirst) {
    // Lesson 2 has a motorcycle category but the protocol of the B program, so protocol must
    // outrank family. Lesson 3 fits neither program and falls to the first, where lesson 4 also
    // lands by its family.
    const std::vector<FlatPracticeLesson> flat = {
        {lesson("1", "ΜΟΤΟ A1"), "", "", ""},
        {lesson("2", "ΜΟΤΟ A"), "111/2024", "", ""}, // the first program takes it by protocol
        {lesson("3", "ΕΠΑΓΓΕΛΜΑΤΙΚΗ C"), "", "", ""},
        {lesson("4", "B"), "", "", ""},
    };
    const auto programs = pair_practice_programs(b_and_a1(), {}, flat);
    ASSERT_EQ(programs.size(), 2u);
    std::vector<std::string> first;
    for (const auto& l : programs[0].lessons) {
        first.push_back(l.date);
    }
    EXPECT_EQ(first, (std::vector<std::string>{"2", "3", "4"}));
    ASSERT_EQ(programs[1].lessons.size(), 1u);
    EXPECT_EQ(programs[1].lessons[0].date, "1");

    // Flattening walks program by program, so the order is now 2, 3, 4, 1. Lesson 1 came in
    // without a protocol and leaves with that of the program that took it.
    const auto flattened = flatten_practice_lessons(programs, false);
    ASSERT_EQ(flattened.size(), 4u);
    EXPECT_EQ(flattened[3].protocol_number, "222/2024");
    EXPECT_EQ(flattened[3].protocol_training_category, "ΜΟΤΟ");
    // The flag decides whether blank lessons survive: false drops the added one and gives 4, true
    // keeps it and gives 5.
    auto with_blank = programs;
    with_blank[0].lessons.push_back(PracticeLesson{});
    EXPECT_EQ(flatten_practice_lessons(with_blank, false).size(), 4u);
    EXPECT_EQ(flatten_practice_lessons(with_blank, true).size(), 5u);
}

TEST(PracticeVehicles, ListsLinesAndFleetCategories) {
    // Empty lines and lines without a plate are skipped, and plates are compared after trimming
    // and without regard to letter case. Only the first bar separates, so "ΜΟΤΟ A2|x" stays whole
    // as a category.
    const std::vector<Vehicle> vehicles =
        parse_vehicle_lines("  ΑΒΓ-1 | ΕΡΑΣΙΤΕΧΝΙΚΗ Β \n\n αβγ-1 | ΜΟΤΟ A\n| ΜΟΤΟ A\nΙΡΧ-9\nΜΟΤ-2|ΜΟΤΟ A2|x\n");
    ASSERT_EQ(vehicles.size(), 3u);
    EXPECT_EQ(vehicles[0], (Vehicle{"ΑΒΓ-1", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β"})); // the first of the same plate wins
    EXPECT_EQ(vehicles[1], (Vehicle{"ΙΡΧ-9", ""}));
    EXPECT_EQ(vehicles[2], (Vehicle{"ΜΟΤ-2", "ΜΟΤΟ A2|x"}));
    EXPECT_EQ(vehicle_lines(vehicles), "ΑΒΓ-1 | ΕΡΑΣΙΤΕΧΝΙΚΗ Β\nΙΡΧ-9\nΜΟΤ-2 | ΜΟΤΟ A2|x");

    // Writing to JSON and reading back must give an equal list in the same order.
    const auto read = vehicles_from_settings(vehicles_to_json(vehicles));
    EXPECT_EQ(read, vehicles);
    EXPECT_EQ(fleet_category(read, " αβγ-1 "), "ΕΡΑΣΙΤΕΧΝΙΚΗ Β"); // another letter case finds it
    EXPECT_EQ(fleet_category(read, "ΧΧΧ"), "");
    EXPECT_EQ(fleet_category(read, ""), "");
    EXPECT_EQ(vehicle_plates(read), (std::vector<std::string>{"ΑΒΓ-1", "ΙΡΧ-9", "ΜΟΤ-2"}));
}

TEST(PracticeRowRules, EndFromHoursAndHoursFromTimes) {
    struct Case {
        const char* start;
        const char* hours;
        std::optional<std::array<const char*, 3>> expected; // start, end, hours
    };
    // A teaching hour is 45 minutes: 08:30 plus 2 × 45 gives 10:00. Hours above 3 are cut to 3, so
    // "7" from 10:00 ends at 12:15. Short forms such as "0830" and "8" come back as full times.
    const std::vector<Case> cases = {
        {"0830", "2", std::array{"08:30", "10:00", "2"}},
        {"23:30", "3", std::array{"23:30", "01:45", "3"}}, // wraps past midnight
        {"8", "1,5", std::array{"08:00", "08:45", "1"}},   // not a whole number: 1
        {"10:00", "7", std::array{"10:00", "12:15", "3"}},
        {"", "1", std::nullopt},
        {"25:00", "1", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto result = auto_end(c.start, c.hours);
        // Stops the test on a mismatch, because the block below dereferences the expected value
        // whenever there is a result.
        ASSERT_EQ(result.has_value(), c.expected.has_value()) << c.start;
        if (result) {
            EXPECT_EQ(result->start, (*c.expected)[0]) << c.start;
            EXPECT_EQ(result->end, (*c.expected)[1]) << c.start;
            EXPECT_EQ(result->hours, (*c.expected)[2]) << c.start;
        }
    }
    // The minutes must be a multiple of 45: 90 gives 2 and 135 gives 3.
    EXPECT_EQ(hours_from_times("08:00", "09:30"), "2");
    EXPECT_EQ(hours_from_times("08:00", "10:15"), "3");
    EXPECT_EQ(hours_from_times("08:00", "09:00"), std::nullopt); // 60 minutes: hours stay
    EXPECT_EQ(hours_from_times("08:00", ""), std::nullopt);
}

TEST(PracticeRowRules, RowStartKeepsSavedKeysAndFillsMissingOnesWithNewRowDefaults) {
    const std::vector<Vehicle> fleet = {{"ΑΒΓ-1234", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β"}, {"ΜΟΤ-55", "ΜΟΤΟ A1"}};
    // The default plate differs from the fleet's only in letter case. The lookup still finds it,
    // so the fleet's category beats the default one, while the row keeps the plate as given here.
    const PracticeRowDefaults defaults{"αβγ-1234", "ΕΠΑΓΓΕΛΜΑΤΙΚΗ C", "Νίκου"};
    struct Case {
        const char* saved;                   // nullptr: a new row
        std::array<const char*, 4> expected; // vehicle, category, instructor, hours
    };
    // A missing key takes a default, but a key saved as "" stays empty, except the hours, which
    // become "1". A plate outside the fleet, such as "ΧΧΧ-1", takes the default category. The
    // hours are read from either "hours" or "teaching_hours".
    const Case cases[] = {
        {nullptr, {"αβγ-1234", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β", "Νίκου", "1"}},
        {R"({})", {"αβγ-1234", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β", "Νίκου", "1"}},
        {R"({"vehicle": "ΜΟΤ-55"})", {"ΜΟΤ-55", "ΜΟΤΟ A1", "Νίκου", "1"}},
        {R"({"vehicle": "ΧΧΧ-1", "hours": "3"})", {"ΧΧΧ-1", "ΕΠΑΓΓΕΛΜΑΤΙΚΗ C", "Νίκου", "3"}},
        {R"({"vehicle": "", "category": "", "instructor": "", "teaching_hours": ""})", {"", "", "", "1"}},
        {R"({"vehicle": "ΜΟΤ-55", "category": "ΜΟΤΟ A2", "instructor": "Άλλος", "teaching_hours": "2"})",
         {"ΜΟΤ-55", "ΜΟΤΟ A2", "Άλλος", "2"}},
    };
    for (const Case& c : cases) {
        const PracticeLesson saved = c.saved ? PracticeLesson::from_json(Json::parse(c.saved)) : PracticeLesson{};
        const PracticeLesson row = practice_row_start(c.saved ? &saved : nullptr, defaults, fleet);
        const std::string label = c.saved ? c.saved : "new row";
        EXPECT_EQ(row.vehicle, c.expected[0]) << label;
        EXPECT_EQ(row.category, c.expected[1]) << label;
        EXPECT_EQ(row.instructor, c.expected[2]) << label;
        EXPECT_EQ(row.teaching_hours, c.expected[3]) << label;
        // Once the defaults are filled in, the row must no longer mark any key as absent.
        EXPECT_EQ(row.absent_keys, 0u) << label;
    }
}

TEST(PracticeSummary, HoursAndLinesUseDecimalCommas) {
    const std::vector<PracticeLesson> lessons = {lesson("", "", "08:00", "09:00"), lesson("", "", "10:00", "10:45"),
                                                 lesson("", "", "11:00", "10:00"), lesson("", "", "x", "10:00")};
    // 60 minutes count as 60/45 and 45 minutes as 1. The lesson that ends before it starts and the
    // one with an unreadable time add nothing.
    EXPECT_NEAR(practice_lessons_hours(lessons), 60.0 / 45 + 1, 1e-9);
    // The point becomes a comma in the label too, so "12.345/2024" is shown as "12,345/2024".
    EXPECT_EQ(practice_summary_line("Πρακτικά 1: 12.345/2024 - Β", 2.3333, 4.5),
              "Πρακτικά 1: 12,345/2024 - Β: 2,33 ώρες | Συνολικές ώρες όλων των πρωτοκόλλων: 4,50");
    EXPECT_EQ(practice_check_line({}), "Δεν υπάρχουν παραβιάσεις στους ελέγχους πρακτικών.");
    // Six messages go in and five come out: the line shows the first five and leaves out the rest.
    EXPECT_EQ(practice_check_line({"α", "β", "γ", "δ", "ε", "ζ"}), "Προσοχή: α • β • γ • δ • ε");
}
