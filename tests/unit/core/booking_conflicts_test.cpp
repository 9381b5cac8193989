// Double bookings across candidates: which practice lessons of two projects clash, one instructor
// or vehicle however typed, how they are named (both spellings when they differ), and what never
// counts (touching times, another day, blank instructors, theory lessons, the open project's own
// file).
#include "core/booking_conflicts.h"

#include <gtest/gtest.h>

using namespace korvel;

namespace {

// Builds one practice row from just the values the conflict rules look at. Strings come in by
// value and are moved into place, so callers can pass literals or table fields alike.
PracticeLesson lesson(std::string date, std::string start, std::string end, std::string instructor,
                      std::string vehicle) {
    PracticeLesson l;
    l.date = std::move(date);
    l.start = std::move(start);
    l.end = std::move(end);
    l.instructor = std::move(instructor);
    l.vehicle = std::move(vehicle);
    // The category is the same for every lesson built here, so a different result between two
    // cases can only come from date, times, instructor or vehicle.
    l.category = "ΕΡΑΣΙΤΕΧΝΙΚΗ Β";
    return l;
}

// Wraps the lessons in a project with a single practice program. The protocol number and category
// set here come back at the head of conflict_message, as in "111/2025 - B / γραμμή 1", so changing
// them breaks the expected texts below.
Project candidate(std::string last, std::string first, std::vector<PracticeLesson> lessons) {
    Project project;
    project.student.last_name = std::move(last);
    project.student.first_name = std::move(first);
    PracticeProgram program;
    program.protocol_number = "111/2025";
    program.requested_category = "B";
    program.lessons = std::move(lessons);
    // Moved in last, once its fields are filled; program must not be read after this line.
    project.practice_programs.push_back(std::move(program));
    return project;
}

} // namespace

// Sets the open project's one lesson against one foreign lesson per row, which pins down the time
// overlap and the two shared-resource flags separately.
TEST(BookingConflicts, PairsTable) {
    // clash says whether a conflict is expected at all. The instructor and vehicle flags are
    // compared only when it is true, so in rows without a clash they are merely filler.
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
    // Guards the table: if the open lesson gave no booking, every row expecting no clash would
    // pass for the wrong reason.
    ASSERT_EQ(own.size(), 1u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh index per row holds at most one booking, so a result cannot leak from one row
        // into the next. For the row starting at 25:00 it holds none, because a lesson with
        // unreadable times gives no booking.
        const BookingIndex index(practice_bookings(candidate("Γεωργίου", "Νίκος", {c.other}), "/school/b.dee.json"));
        const std::vector<BookingConflict> found = index.conflicts_of(own, "");
        // ASSERT, because found[0] is read just below. It leaves the whole test on failure, so
        // rows after a failing one are not run.
        ASSERT_EQ(found.size(), c.clash ? 1u : 0u);
        if (c.clash) {
            // The two flags are independent. In "shared car" the lesson 09:30-10:15 overlaps
            // 10:00-10:45 by fifteen minutes with another instructor, so instructor is false and
            // vehicle is true.
            EXPECT_EQ(found[0].instructor, c.instructor);
            EXPECT_EQ(found[0].vehicle, c.vehicle);
            // The candidate's name is put together as last name, space, first name, in the
            // spelling of the project and not in a folded form used for comparing.
            EXPECT_EQ(found[0].other->candidate, "Γεωργίου Νίκος");
        }
    }
}

// Fixes what counts as the same name and the same plate. Names ignore case, accents, the final
// sigma form and extra or no-break spaces, but keep their alphabet. Plates also ignore separators
// and treat Latin letters that look like Greek ones as equal, so IPX matches ΙΡΧ while IRX does
// not.
TEST(BookingConflicts, OneInstructorAndOneVehicleHoweverTyped) {
    // Most rows leave one of the two texts blank. A blank is not shared with anyone, so such a row
    // tests the name rule or the plate rule alone.
    struct Case {
        const char* name;
        const char* instructor; // of the other candidate's lesson at the same hour
        const char* vehicle;
        bool instructor_shared;
        bool vehicle_shared;
    };
    // The open project's lesson: instructor "Γεώργιος Νίκου", car "ΙΡΧ-1234" (Greek letters).
    const std::vector<Case> cases = {
        {"capitals and final sigma", "ΓΕΩΡΓΙΟΣ ΝΙΚΟΥ", "", true, false},
        {"no accents", "Γεωργιος Νικου", "", true, false},
        {"sigma for final sigma, lower case", "γεωργιοσ νικου", "", true, false},
        {"repeated spaces", "Γεώργιος   Νίκου", "", true, false},
        {"no-break space", "Γεώργιος\u00A0Νίκου", "", true, false},
        {"another instructor", "Γεώργιος Νίκας", "", false, false},
        {"names keep their letters: Latin look-alikes are another name", "ΓEΩPΓIOΣ NIKOY", "", false, false},
        {"plate without separator", "", "ΙΡΧ1234", false, true},
        {"plate with a space", "", "ΙΡΧ 1234", false, true},
        {"plate with an en dash", "", "ΙΡΧ\u20131234", false, true},
        {"plate in Latin look-alikes", "", "IPX-1234", false, true},
        {"plate in lower-case Latin look-alikes, no separator", "", "ipx1234", false, true},
        {"plate mixing Greek and Latin", "", "IΡX 1234", false, true},
        {"plate with accents typed", "", "ΊΡΧ-1234", false, true},
        {"another plate number", "", "ΙΡΧ-1235", false, false},
        {"R is no look-alike of Ρ", "", "IRX-1234", false, false},
        {"both, typed otherwise", "γεωργιος νικου", "ipx 1234", true, true},
    };
    const Project open =
        candidate("Παπαδοπούλου", "Ελένη", {lesson("10/03/2025", "10:00", "10:45", "Γεώργιος Νίκου", "ΙΡΧ-1234")});
    const std::vector<Booking> own = practice_bookings(open, "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The foreign lesson runs 10:30-11:15 and so overlaps 10:00-10:45 in every row; only the
        // spelling decides whether there is a clash.
        const std::vector<Booking> other = practice_bookings(
            candidate("Γεωργίου", "Νίκος", {lesson("10/03/2025", "10:30", "11:15", c.instructor, c.vehicle)}), "b");
        const BookingIndex index(other);
        const std::vector<BookingConflict> found = index.conflicts_of(own, "");
        // The condition reads as (instructor_shared or vehicle_shared) ? 1 : 0, since || binds
        // tighter than ?:. Sharing both still gives one conflict, not two.
        ASSERT_EQ(found.size(), c.instructor_shared || c.vehicle_shared ? 1u : 0u);
        if (!found.empty()) {
            EXPECT_EQ(found[0].instructor, c.instructor_shared);
            EXPECT_EQ(found[0].vehicle, c.vehicle_shared);
        }
        // The folder-wide check follows the same rule.
        std::vector<Booking> all = practice_bookings(open, "a");
        // Both candidates now sit in one list under the different sources "a" and "b", which keeps
        // them apart as two candidates.
        all.insert(all.end(), other.begin(), other.end());
        // A clashing pair is reported once and not once from each side, so the folder-wide count
        // equals the count seen from the open project. Only the size is taken, within the
        // statement in which the temporary index lives.
        EXPECT_EQ(BookingIndex(all).all_conflicts().size(), found.size());
    }
}

// Compares whole sentences, so wording, quotes and punctuation are part of the check.
// conflict_message speaks from the open project's row, while conflict_pair_text names both
// candidates side by side.
TEST(BookingConflicts, MessagesShowBothSpellingsWhenTheyDiffer) {
    const Project open =
        candidate("Παπαδοπούλου", "Ελένη", {lesson("10/03/2025", "10:00", "10:45", "Γεώργιος Νίκου", "ΙΡΧ-1234")});
    const std::vector<Booking> own = practice_bookings(open, "");
    // Instructor and plate both match after folding but are typed differently, so both spellings
    // are due in the texts.
    const BookingIndex index(practice_bookings(
        candidate("Γεωργίου", "Νίκος", {lesson("10/03/2025", "10:30", "11:15", "ΓΕΩΡΓΙΟΣ  ΝΙΚΟΥ", "IPX1234")}),
        "/school/b.dee.json"));
    const std::vector<BookingConflict> found = index.conflicts_of(own, "");
    ASSERT_EQ(found.size(), 1u);
    // The other side's text is quoted as typed, including the two spaces in the instructor's name.
    // With two differing spellings the closing clause is in the plural, "γραμμένα εκεί ως".
    EXPECT_EQ(conflict_message(found[0]),
              "111/2025 - B / γραμμή 1: διπλή κράτηση την 10/03/2025 10:00-10:45: ο εκπαιδευτής «Γεώργιος Νίκου» "
              "και το όχημα «ΙΡΧ-1234» είναι ήδη στο πρακτικό του/της υποψηφίου/ας Γεωργίου Νίκος (10:30-11:15), "
              "γραμμένα εκεί ως «ΓΕΩΡΓΙΟΣ  ΝΙΚΟΥ» και «IPX1234».");
    // Here the second spelling follows a slash right after the first, own spelling first, instead
    // of coming in a closing clause.
    EXPECT_EQ(conflict_pair_text(found[0]),
              "10/03/2025: Παπαδοπούλου Ελένη 10:00-10:45 και Γεωργίου Νίκος 10:30-11:15 — κοινός εκπαιδευτής "
              "«Γεώργιος Νίκου» / «ΓΕΩΡΓΙΟΣ  ΝΙΚΟΥ», κοινό όχημα «ΙΡΧ-1234» / «IPX1234»");

    // One of the two typed otherwise: only that one is spelled twice.
    const BookingIndex car_only(practice_bookings(
        candidate("Γεωργίου", "Νίκος", {lesson("10/03/2025", "10:30", "11:15", "Γεώργιος Νίκου", "ιρχ 1234")}), "b"));
    const std::vector<BookingConflict> car = car_only.conflicts_of(own, "");
    ASSERT_EQ(car.size(), 1u);
    // Just the plate differs, so the closing clause turns to the singular "γραμμένο" and quotes
    // one text. The instructor is still named as shared, but only once.
    EXPECT_EQ(conflict_message(car[0]),
              "111/2025 - B / γραμμή 1: διπλή κράτηση την 10/03/2025 10:00-10:45: ο εκπαιδευτής «Γεώργιος Νίκου» "
              "και το όχημα «ΙΡΧ-1234» είναι ήδη στο πρακτικό του/της υποψηφίου/ας Γεωργίου Νίκος (10:30-11:15), "
              "γραμμένο εκεί ως «ιρχ 1234».");
    EXPECT_EQ(conflict_pair_text(car[0]),
              "10/03/2025: Παπαδοπούλου Ελένη 10:00-10:45 και Γεωργίου Νίκος 10:30-11:15 — κοινός εκπαιδευτής "
              "«Γεώργιος Νίκου», κοινό όχημα «ΙΡΧ-1234» / «ιρχ 1234»");
}

// Checks the row number in the message and how a plain difference in case is shown, then the short
// form for identical spellings.
TEST(BookingConflicts, MessagesNameTheOtherCandidateDateTimesAndWhatIsShared) {
    // The default-constructed lesson in front causes no clash but still takes up a row. The real
    // lesson must therefore be reported as "γραμμή 2"; numbering only the bookings would give 1.
    const Project open =
        candidate("Παπαδοπούλου", "Ελένη",
                  {PracticeLesson{}, lesson("10/03/2025", "10:00", "10:45", "Γεώργιος Νίκου", "ΙΡΧ-1234")});
    const std::vector<Booking> own = practice_bookings(open, "");
    const BookingIndex index(practice_bookings(
        candidate("Γεωργίου", "Νίκος", {lesson("10/03/2025", "10:30", "11:15", "γεώργιος νίκου", "ιρχ-1234")}),
        "/school/b.dee.json"));
    const std::vector<BookingConflict> found = index.conflicts_of(own, "");
    ASSERT_EQ(found.size(), 1u);
    // Case alone is enough for the second spelling to be shown: the comparison ignores it, the
    // message does not.
    EXPECT_EQ(conflict_message(found[0]),
              "111/2025 - B / γραμμή 2: διπλή κράτηση την 10/03/2025 10:00-10:45: ο εκπαιδευτής «Γεώργιος Νίκου» "
              "και το όχημα «ΙΡΧ-1234» είναι ήδη στο πρακτικό του/της υποψηφίου/ας Γεωργίου Νίκος (10:30-11:15), "
              "γραμμένα εκεί ως «γεώργιος νίκου» και «ιρχ-1234».");
    EXPECT_EQ(conflict_pair_text(found[0]),
              "10/03/2025: Παπαδοπούλου Ελένη 10:00-10:45 και Γεωργίου Νίκος 10:30-11:15 — κοινός εκπαιδευτής "
              "«Γεώργιος Νίκου» / «γεώργιος νίκου», κοινό όχημα «ΙΡΧ-1234» / «ιρχ-1234»");

    // Spelled alike: said once.
    const BookingIndex alike(practice_bookings(
        candidate("Γεωργίου", "Νίκος", {lesson("10/03/2025", "10:30", "11:15", "Γεώργιος Νίκου", "ΙΡΧ-1234")}), "b"));
    const std::vector<BookingConflict> same_spelling = alike.conflicts_of(own, "");
    ASSERT_EQ(same_spelling.size(), 1u);
    // With identical spellings the sentence ends right after the other lesson's times, without the
    // "γραμμένα εκεί ως" clause.
    EXPECT_EQ(conflict_message(same_spelling[0]),
              "111/2025 - B / γραμμή 2: διπλή κράτηση την 10/03/2025 10:00-10:45: ο εκπαιδευτής «Γεώργιος Νίκου» "
              "και το όχημα «ΙΡΧ-1234» είναι ήδη στο πρακτικό του/της υποψηφίου/ας Γεωργίου Νίκος (10:30-11:15).");
    EXPECT_EQ(conflict_pair_text(same_spelling[0]),
              "10/03/2025: Παπαδοπούλου Ελένη 10:00-10:45 και Γεωργίου Νίκος "
              "10:30-11:15 — κοινός εκπαιδευτής «Γεώργιος Νίκου», κοινό όχημα «ΙΡΧ-1234»");
}

TEST(BookingConflicts, OwnFileTheorySameCandidateAndPairsAcrossTheFolder) {
    // The open project's saved file is in the index too: it must not clash with itself.
    Project open = candidate("Α", "", {lesson("10/03/2025", "10:00", "10:45", "Χ", "")});
    // Same day, hour and instructor as the practice lesson, so it would surely show up in the
    // counts below if theory lessons were taken as bookings.
    TheoryLesson theory;
    theory.date = "10/03/2025";
    theory.start = "10:00";
    theory.end = "10:45";
    theory.instructor = "Χ";
    open.theory_programs.push_back(TheoryProgram::make("111/2025", "B", "", "", "", true, {theory}));

    std::vector<Booking> all = practice_bookings(open, "/s/a.dee.json");
    // Three more candidates with staggered starts: Β 10:15-11:00, Γ 10:30-11:00 and Δ 10:45-11:30.
    // Their instructor is typed in lower case against the open project's capital, so these clashes
    // also depend on the case rule.
    for (const auto& [name, path, start] : std::vector<std::tuple<std::string, std::string, std::string>>{
             {"Β", "/s/b.dee.json", "10:15"}, {"Γ", "/s/sub/c.dee.json", "10:30"}, {"Δ", "/s/d.dee.json", "10:45"}}) {
        const std::vector<Booking> more = practice_bookings(
            candidate(name, "", {lesson("10/03/2025", start, start == "10:45" ? "11:30" : "11:00", "χ", "")}), path);
        all.insert(all.end(), more.begin(), more.end());
    }
    const BookingIndex index(all);
    // Only practice rows were taken, none from the theory lesson at the same hour.
    EXPECT_EQ(index.size(), 4u);
    // These bookings carry the same source as the copy already in the index, and that path is also
    // handed to conflicts_of as the one to leave out.
    const std::vector<Booking> own = practice_bookings(open, "/s/a.dee.json");
    const std::vector<BookingConflict> of_open = index.conflicts_of(own, "/s/a.dee.json");
    ASSERT_EQ(of_open.size(), 2u); // Β and Γ; Δ only touches
    // Results come in order of the other lesson's start, 10:15 before 10:30.
    EXPECT_EQ(of_open[0].other->candidate, "Β");
    EXPECT_EQ(of_open[1].other->candidate, "Γ");

    // Across the folder each pair once, by start: Α only touches Δ, every other pair overlaps.
    std::vector<std::string> pairs;
    // In each pair own is the lesson that starts earlier and other the later one. The candidates
    // have no first name, so each label is a single letter and "ΑΒ" reads as Α against Β.
    for (const BookingConflict& c : index.all_conflicts()) {
        pairs.push_back(c.own->candidate + c.other->candidate);
    }
    // Four candidates make six possible pairs. Only ΑΔ is absent, because Α ends at 10:45 just
    // when Δ begins.
    EXPECT_EQ(pairs, (std::vector<std::string>{"ΑΒ", "ΑΓ", "ΒΓ", "ΒΔ", "ΓΔ"}));
}

// Covers one candidate saved under two paths. The group of paths must silence clashes between her
// own files, and a lesson held by both files must count once against others, while lessons that
// differ between the files still count separately.
TEST(BookingConflicts, OneCandidateInTwoFilesNeverClashesWithHerselfAndOthersClashOnce) {
    const PracticeLesson ten = lesson("10/03/2025", "10:00", "10:45", "Γεώργιος Νίκου", "ΙΡΧ-1234");
    const PracticeLesson noon = lesson("10/03/2025", "12:00", "12:45", "Γεώργιος Νίκου", "ΙΡΧ-1234");
    const Project a = candidate("Παπαδοπούλου", "Ελένη", {ten, noon});
    // The copy: another first name, one lesson moved, one kept.
    const Project copy = candidate("Παπαδοπούλου", "Ελένη-Μαρία",
                                   {ten, lesson("10/03/2025", "12:30", "13:15", "Γεώργιος Νίκου", "ΙΡΧ-1234")});
    // The first lesson shares just the instructor, its vehicle being blank; the second shares just
    // the car. Each clash below therefore rests on one resource.
    const Project b = candidate("Γεωργίου", "Νίκος",
                                {lesson("10/03/2025", "10:30", "11:15", "γεωργιος νικου", ""),
                                 lesson("10/03/2025", "12:40", "13:00", "Άλλος", "ιρχ 1234")});
    std::vector<Booking> all = practice_bookings(a, "/s/a.dee.json");
    // The list holds pointers so that the projects are not copied into it; both outlive the loop.
    for (const auto& [project, source] : {std::pair{&copy, "/s/copy.dee.json"}, std::pair{&b, "/s/b.dee.json"}}) {
        const std::vector<Booking> more = practice_bookings(*project, source);
        all.insert(all.end(), more.begin(), more.end());
    }
    // One inner list is one candidate: the paths in it are treated as files of the same person.
    const SameCandidateSources same = {{"/s/a.dee.json", "/s/copy.dee.json"}};

    // Without the rule: a and the copy clash with each other (10:00 and 12:00-12:45 with
    // 12:30-13:15), and b's 10:30 lesson clashes with both of them.
    const BookingIndex unaware_index(all);
    std::vector<std::string> unaware;
    for (const BookingConflict& c : unaware_index.all_conflicts()) {
        // substr(3) cuts the leading "/s/" and leaves the bare file name. Starts are minutes since
        // midnight, so 10:00 prints as 600.
        unaware.push_back(c.own->source.substr(3) + "|" + c.other->source.substr(3) + "|" +
                          std::to_string(c.own->start));
    }
    // Two clashes between a and the copy, two for b's 10:30 lesson, and two for b's 12:40 lesson,
    // which shares the car with a at 12:00-12:45 and with the copy at 12:30-13:15.
    EXPECT_EQ(unaware.size(), 6u);

    // Same bookings, now with the grouping. Of the six clashes the two inside the group go, and
    // the two on the shared 10:00 lesson become one, which leaves three.
    const BookingIndex index(all, same);
    std::vector<std::string> pairs;
    for (const BookingConflict& c : index.all_conflicts()) {
        pairs.push_back(c.own->source.substr(3) + "|" + c.other->source.substr(3) + "|" + std::to_string(c.own->start) +
                        "-" + std::to_string(c.other->start));
    }
    // b at 10:30 once (the lesson both files hold), and b at 12:40 with each file's own noon
    // lesson, which differ.
    EXPECT_EQ(pairs, (std::vector<std::string>{"a.dee.json|b.dee.json|600-630", "a.dee.json|b.dee.json|720-760",
                                               "copy.dee.json|b.dee.json|750-760"}));

    // The open project a: neither its file nor its copy is another candidate; b's lesson at
    // 10:30 once.
    const std::vector<Booking> own = practice_bookings(a, "");
    // This form takes several paths to leave out. Passing only a's own file would leave the copy's
    // lessons in play.
    const std::vector<BookingConflict> of_a =
        index.conflicts_of(own, std::vector<std::string>{"/s/a.dee.json", "/s/copy.dee.json"});
    // a's 10:00 lesson meets b at 10:30, and her noon lesson meets b from 12:40 to 12:45.
    ASSERT_EQ(of_a.size(), 2u);
    EXPECT_EQ(of_a[0].other->source, "/s/b.dee.json");
    EXPECT_EQ(of_a[1].other->source, "/s/b.dee.json");

    // b open: a's and the copy's shared 10:00 lesson is one clash.
    const std::vector<Booking> own_b = practice_bookings(b, "");
    const std::vector<BookingConflict> of_b = index.conflicts_of(own_b, "/s/b.dee.json");
    // One clash for 10:30 and two for 12:40, since a's noon lesson and the copy's moved one are
    // different lessons.
    ASSERT_EQ(of_b.size(), 3u);
    // Seen from b, own is b's lesson even though the other one starts earlier; the order follows
    // b's own lessons.
    EXPECT_EQ(of_b[0].own->start, 10 * 60 + 30);
    EXPECT_EQ(of_b[1].own->start, 12 * 60 + 40);
    EXPECT_EQ(of_b[2].own->start, 12 * 60 + 40);
}
