// Double bookings across candidates: which practice lessons of two projects clash, how they are
// named, and what never counts (touching times, another day, blank instructors, theory lessons,
// the open project's own file).
#include "core/booking_conflicts.h"

#include <gtest/gtest.h>

using namespace korvel;

namespace {

PracticeLesson lesson(std::string date, std::string start, std::string end, std::string instructor,
                      std::string vehicle) {
    PracticeLesson l;
    l.date = std::move(date);
    l.start = std::move(start);
    l.end = std::move(end);
    l.instructor = std::move(instructor);
    l.vehicle = std::move(vehicle);
    l.category = "ΕΡΑΣΙΤΕΧΝΙΚΗ Β";
    return l;
}

Project candidate(std::string last, std::string first, std::vector<PracticeLesson> lessons) {
    Project project;
    project.student.last_name = std::move(last);
    project.student.first_name = std::move(first);
    PracticeProgram program;
    program.protocol_number = "111/2025";
    program.requested_category = "B";
    program.lessons = std::move(lessons);
    project.practice_programs.push_back(std::move(program));
    return project;
}

} // namespace

TEST(BookingConflicts, PairsTable) {
    struct Case {
        const char* name;
        PracticeLesson other;
        bool clash;
        bool instructor;
        bool vehicle;
    };
    // The open project's lesson: 10/03/2025 10:00-10:45, instructor "Γεώργιος Νίκου", car ΙΡΧ-1234.
    const std::vector<Case> cases = {
        {"shared instructor", lesson("10/03/2025", "10:30", "11:15", "Γεώργιος Νίκου", "ΖΗΚ-9999"), true, true, false},
        {"shared car", lesson("10/03/2025", "09:30", "10:15", "Άλλος Εκπαιδευτής", "ΙΡΧ-1234"), true, false, true},
        {"both", lesson("10/03/2025", "10:00", "10:45", "Γεώργιος Νίκου", "ΙΡΧ-1234"), true, true, true},
        {"touching before", lesson("10/03/2025", "09:15", "10:00", "Γεώργιος Νίκου", "ΙΡΧ-1234"), false, false, false},
        {"touching after", lesson("10/03/2025", "10:45", "11:30", "Γεώργιος Νίκου", "ΙΡΧ-1234"), false, false, false},
        {"another day", lesson("11/03/2025", "10:00", "10:45", "Γεώργιος Νίκου", "ΙΡΧ-1234"), false, false, false},
        {"nothing shared", lesson("10/03/2025", "10:00", "10:45", "Άλλος", "ΑΑΑ-1111"), false, false, false},
        {"case, blanks and date form", lesson("2025-03-10", "1030", "11.15", "  γεώργιος νίκου ", " ιρχ-1234"), true,
         true, true},
        {"shared car, other instructor blank", lesson("10/03/2025", "10:00", "10:45", "", "ΙΡΧ-1234"), true, false,
         true},
        {"blank instructor and car are not shared", lesson("10/03/2025", "10:00", "10:45", "", ""), false, false,
         false},
        {"unreadable times are not bookings", lesson("10/03/2025", "25:00", "10:45", "Γεώργιος Νίκου", ""), false,
         false, false},
    };
    const Project open =
        candidate("Παπαδοπούλου", "Ελένη", {lesson("10/03/2025", "10:00", "10:45", "Γεώργιος Νίκου", "ΙΡΧ-1234")});
    const std::vector<Booking> own = practice_bookings(open, "");
    ASSERT_EQ(own.size(), 1u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BookingIndex index(practice_bookings(candidate("Γεωργίου", "Νίκος", {c.other}), "/school/b.dee.json"));
        const std::vector<BookingConflict> found = index.conflicts_of(own, "");
        ASSERT_EQ(found.size(), c.clash ? 1u : 0u);
        if (c.clash) {
            EXPECT_EQ(found[0].instructor, c.instructor);
            EXPECT_EQ(found[0].vehicle, c.vehicle);
            EXPECT_EQ(found[0].other->candidate, "Γεωργίου Νίκος");
        }
    }
}

TEST(BookingConflicts, GreekCaseFoldingKeepsAccentsApart) {
    // Case folding joins ΟΔΗΓΟΣ, οδηγος and οδηγοσ (final sigma), but an accent is another letter.
    const Project a = candidate("Α", "", {lesson("10/03/2025", "10:00", "10:45", "ΟΔΗΓΟΣ", "")});
    const Project b = candidate("Β", "", {lesson("10/03/2025", "10:00", "10:45", "οδηγος", "")});
    const Project c = candidate("Γ", "", {lesson("10/03/2025", "10:00", "10:45", "οδηγός", "")});
    const std::vector<Booking> own = practice_bookings(a, "a");
    EXPECT_EQ(BookingIndex(practice_bookings(b, "b")).conflicts_of(own, "a").size(), 1u);
    EXPECT_EQ(BookingIndex(practice_bookings(c, "c")).conflicts_of(own, "a").size(), 0u);
}

TEST(BookingConflicts, MessagesNameTheOtherCandidateDateTimesAndWhatIsShared) {
    const Project open =
        candidate("Παπαδοπούλου", "Ελένη",
                  {PracticeLesson{}, lesson("10/03/2025", "10:00", "10:45", "Γεώργιος Νίκου", "ΙΡΧ-1234")});
    const std::vector<Booking> own = practice_bookings(open, "");
    const BookingIndex index(practice_bookings(
        candidate("Γεωργίου", "Νίκος", {lesson("10/03/2025", "10:30", "11:15", "γεώργιος νίκου", "ιρχ-1234")}),
        "/school/b.dee.json"));
    const std::vector<BookingConflict> found = index.conflicts_of(own, "");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(conflict_message(found[0]),
              "111/2025 - B / γραμμή 2: διπλή κράτηση την 10/03/2025 10:00-10:45: ο εκπαιδευτής «Γεώργιος Νίκου» "
              "και το όχημα «ΙΡΧ-1234» είναι ήδη στο πρακτικό του/της υποψηφίου/ας Γεωργίου Νίκος (10:30-11:15).");
    EXPECT_EQ(conflict_pair_text(found[0]),
              "10/03/2025: Παπαδοπούλου Ελένη 10:00-10:45 και Γεωργίου Νίκος "
              "10:30-11:15 — κοινός εκπαιδευτής «Γεώργιος Νίκου», κοινό όχημα «ΙΡΧ-1234»");
}

TEST(BookingConflicts, OwnFileTheorySameCandidateAndPairsAcrossTheFolder) {
    // The open project's saved file is in the index too: it must not clash with itself.
    Project open = candidate("Α", "", {lesson("10/03/2025", "10:00", "10:45", "Χ", "")});
    TheoryLesson theory;
    theory.date = "10/03/2025";
    theory.start = "10:00";
    theory.end = "10:45";
    theory.instructor = "Χ";
    open.theory_programs.push_back(TheoryProgram::make("111/2025", "B", "", "", "", true, {theory}));

    std::vector<Booking> all = practice_bookings(open, "/s/a.dee.json");
    for (const auto& [name, path, start] : std::vector<std::tuple<std::string, std::string, std::string>>{
             {"Β", "/s/b.dee.json", "10:15"}, {"Γ", "/s/sub/c.dee.json", "10:30"}, {"Δ", "/s/d.dee.json", "10:45"}}) {
        const std::vector<Booking> more = practice_bookings(
            candidate(name, "", {lesson("10/03/2025", start, start == "10:45" ? "11:30" : "11:00", "χ", "")}), path);
        all.insert(all.end(), more.begin(), more.end());
    }
    const BookingIndex index(all);
    // Only practice rows were taken, none from the theory lesson at the same hour.
    EXPECT_EQ(index.size(), 4u);
    const std::vector<Booking> own = practice_bookings(open, "/s/a.dee.json");
    const std::vector<BookingConflict> of_open = index.conflicts_of(own, "/s/a.dee.json");
    ASSERT_EQ(of_open.size(), 2u); // Β and Γ; Δ only touches
    EXPECT_EQ(of_open[0].other->candidate, "Β");
    EXPECT_EQ(of_open[1].other->candidate, "Γ");

    // Across the folder each pair once, by start: Α only touches Δ, every other pair overlaps.
    std::vector<std::string> pairs;
    for (const BookingConflict& c : index.all_conflicts()) {
        pairs.push_back(c.own->candidate + c.other->candidate);
    }
    EXPECT_EQ(pairs, (std::vector<std::string>{"ΑΒ", "ΑΓ", "ΒΓ", "ΒΔ", "ΓΔ"}));
}
