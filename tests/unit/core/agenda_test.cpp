// The school's week from the register's lessons: theory rows merged into classes, the instructor
// and vehicle filters (typed as an office types them), the order, double bookings marked from the
// register's own check, Greek public holidays, the bounds of a week (Sunday in, Monday out, ISO
// week 53 across New Year), the lanes of the week grid and the busy times of a row being typed.
#include "core/agenda.h"
#include "core/date_time.h"

#include <gtest/gtest.h>

using namespace korvel;

namespace {

// Builds small school weeks from tables of lessons and compares the resulting agenda with plain
// lines of text. Table rows become bookings, one block for each run of rows with the same file;
// the agenda is built from those blocks, and each of its entries is flattened to one string, so an
// expected value reads like a listing. Several tests share the two tables, so a row added to
// either one can change expectations far from it. The later tests take the same week on to the
// lanes and the busy times.
struct Lesson {
    const char* file;
    const char* candidate;
    const char* date;
    const char* start;
    const char* end;
    const char* instructor;
    const char* vehicle = ""; // theory: none
    // The protocol number and category fit the first candidate, so rows of other files give their
    // own number. Fields are filled by position: a theory row that sets its number must pass an
    // empty vehicle first.
    const char* protocol = "111/2026";
    const char* category = "Β";
};

// Does for one table row what the register does for a stored lesson: the names stay as typed, and
// the keys beside them are what lessons are matched by.
Booking booking(const Lesson& l, int row) {
    Booking b;
    b.source = l.file;
    b.candidate = l.candidate;
    b.protocol_number = l.protocol;
    b.category = l.category;
    b.label = std::string(l.protocol) + " - " + l.category;
    b.row = row;
    // The parsed values are used without a check, so the dates and times in the tables must be
    // well formed. The day is kept as a Julian day number.
    b.day = parse_date(l.date)->toJulianDay();
    b.start = *parse_time(l.start);
    b.end = *parse_time(l.end);
    // Trimmed, as the register keeps them.
    b.instructor = trimmed(l.instructor);
    b.vehicle = trimmed(l.vehicle);
    // Made from the name as typed, blanks and small letters included, so two spellings of one
    // instructor are meant to end in the same key while the shown names stay different.
    b.instructor_key = instructor_key(l.instructor);
    b.vehicle_key = vehicle_key(l.vehicle);
    return b;
}

// A block per file, as the register hands them over.
std::vector<BookingBlock> blocks(const std::vector<Lesson>& lessons) {
    // Starts a new block whenever the file differs from the row before. Rows of one file must
    // therefore stand together in a table, or the file would come out as two blocks.
    std::vector<BookingBlock> result;
    std::vector<Booking> current;
    int row = 0;
    for (std::size_t i = 0; i < lessons.size(); ++i) {
        // Compared as strings; two const char pointers would compare addresses, which need not be
        // equal for equal text.
        if (i > 0 && std::string(lessons[i].file) != lessons[i - 1].file) {
            result.push_back(std::make_shared<const std::vector<Booking>>(std::move(current)));
            // A vector that was moved from holds no promised content, so it is emptied before it
            // is filled again.
            current = {};
            row = 0;
        }
        // Rows count from 1 within each file, as row goes back to 0 at a new one.
        current.push_back(booking(lessons[i], ++row));
    }
    // The loop hands over a block only when the next file begins, so the last one is still waiting
    // here. An empty list gives no block.
    if (!current.empty()) {
        result.push_back(std::make_shared<const std::vector<Booking>>(std::move(current)));
    }
    return result;
}

const char* const PAPADOPOULOS = "ΕΚ-1 / Γεώργιος Παπαδόπουλος";
const char* const NIKOLAOU = "ΕΚ-5 / Μαρία Νικολάου";

// Week 2026-W06 is 02/02/2026 (Monday) to 08/02/2026 (Sunday); 2026-W09 holds Clean Monday
// (23/02/2026); 2026-W53 runs from 28/12/2026 to 03/01/2027.
const std::vector<Lesson> PRACTICE = {
    {"/s/a.dee.json", "Παπαδοπούλου Ελένη", "02/02/2026", "10:00", "10:45", PAPADOPOULOS, "ΙΡΧ-1234"},
    {"/s/a.dee.json", "Παπαδοπούλου Ελένη", "08/02/2026", "09:00", "09:45", PAPADOPOULOS, "ΙΡΧ-1234"},
    {"/s/a.dee.json", "Παπαδοπούλου Ελένη", "09/02/2026", "09:00", "09:45", PAPADOPOULOS, "ΙΡΧ-1234"},
    {"/s/a.dee.json", "Παπαδοπούλου Ελένη", "23/02/2026", "09:00", "09:45", PAPADOPOULOS, "ΙΡΧ-1234"},
    // The same instructor typed otherwise, overlapping a's first lesson.
    {"/s/b.dee.json", "Γεωργίου Νίκος", "02/02/2026", "10:30", "11:15", " εκ-1 / γεώργιος παπαδόπουλος", "ΖΗΚ-1",
     "222/2026", "Α1"},
    // a's car, touching a's first lesson only; and the Sunday before the week.
    {"/s/c.dee.json", "Αλεξίου Μαρία", "02/02/2026", "09:15", "10:00", "Νίκου", "ΙΡΧ-1234", "333/2026"},
    {"/s/c.dee.json", "Αλεξίου Μαρία", "01/02/2026", "09:15", "10:00", "Νίκου", "ΙΡΧ-1234", "333/2026"},
    {"/s/c.dee.json", "Αλεξίου Μαρία", "31/12/2026", "12:00", "12:45", "Νίκου", "ΙΡΧ-1234", "333/2026"},
    {"/s/c.dee.json", "Αλεξίου Μαρία", "01/01/2027", "12:00", "12:45", "Νίκου", "ΙΡΧ-1234", "333/2026"},
    {"/s/c.dee.json", "Αλεξίου Μαρία", "04/01/2027", "12:00", "12:45", "Νίκου", "ΙΡΧ-1234", "333/2026"},
    // An instructor whose name holds another's: an exact name finds only its own lessons.
    {"/s/d.dee.json", "Δημητρίου Άννα", "04/02/2026", "12:00", "12:45", "Νίκου Γιάννης", "ΝΒΡ-1180", "444/2026"},
};
// The 08:00 rows of a, b and c make one class although b spells the instructor otherwise. d sits
// with another instructor at the same hour and stays apart, and a's 08:45 row begins a second
// class.
const std::vector<Lesson> THEORY = {
    {"/s/a.dee.json", "Παπαδοπούλου Ελένη", "03/02/2026", "08:00", "08:45", NIKOLAOU},
    {"/s/a.dee.json", "Παπαδοπούλου Ελένη", "03/02/2026", "08:45", "09:30", NIKOLAOU},
    {"/s/b.dee.json", "Γεωργίου Νίκος", "03/02/2026", "08:00", "08:45", "εκ-5 / μαρία νικολάου", "", "222/2026", "Α1"},
    {"/s/c.dee.json", "Αλεξίου Μαρία", "03/02/2026", "08:00", "08:45", NIKOLAOU, "", "333/2026"},
    // Another class at the same time.
    {"/s/d.dee.json", "Δημητρίου Άννα", "03/02/2026", "08:00", "08:45", PAPADOPOULOS, "", "444/2026"},
};

// One line per block: what the week window and the PDF show of it.
std::string line(const AgendaBlock& b) {
    // Theory has no vehicle, so its lines show two bars with only blanks between them.
    std::string text = format_date(b.date) + " " + format_time(b.start) + "-" + format_time(b.end) +
                       (b.kind == LessonKind::THEORY ? " θεωρία " : " πρακτικό ") + b.instructor + " | " + b.vehicle +
                       " |";
    for (const AgendaLesson& l : b.lessons) {
        text += " " + l.candidate + " (" + l.protocol_number + " " + l.category + ")";
    }
    // The marker comes first and the kinds after it, so a clash of both instructor and vehicle
    // gives one marker with two words.
    if (b.clash()) {
        text += std::string(" ΔΙΠΛΗ") + (b.instructor_clash ? " εκπαιδευτής" : "") + (b.vehicle_clash ? " όχημα" : "");
    }
    if (b.holiday) {
        text += " ΑΡΓΙΑ";
    }
    return text;
}

// Keeps the order of the agenda's blocks, so comparing the lists checks the sorting too.
std::vector<std::string> lines(const Agenda& agenda) {
    std::vector<std::string> result;
    for (const AgendaBlock& b : agenda.blocks) {
        result.push_back(line(b));
    }
    return result;
}

// The input vectors are local and gone once it returns, so the tests read an agenda that has to
// stand without them.
Agenda agenda_of(const char* week, AgendaFilter filter = {}) {
    const std::vector<BookingBlock> practice = blocks(PRACTICE);
    const std::vector<BookingBlock> theory = blocks(THEORY);
    // The week is used without a check, so it must be a valid ISO week such as 2026-W06.
    return build_agenda(practice, theory, {*parse_iso_week(week), std::move(filter)});
}

} // namespace

TEST(Agenda, WeeksFiltersAndFlagsTable) {
    struct Case {
        const char* name;
        const char* week;
        AgendaFilter filter;
        std::vector<std::string> expected;
    };
    // a1 and b1 share the instructor and overlap from 10:30 to 10:45, so both lines carry the
    // mark.
    const std::string a1 = "02/02/2026 10:00-10:45 πρακτικό ΕΚ-1 / Γεώργιος Παπαδόπουλος | ΙΡΧ-1234 | Παπαδοπούλου "
                           "Ελένη (111/2026 Β) ΔΙΠΛΗ εκπαιδευτής";
    const std::string b1 = "02/02/2026 10:30-11:15 πρακτικό εκ-1 / γεώργιος παπαδόπουλος | ΖΗΚ-1 | Γεωργίου Νίκος "
                           "(222/2026 Α1) ΔΙΠΛΗ εκπαιδευτής";
    // Uses a's car but ends at 10:00, just when a's lesson begins. Lessons that only touch do not
    // clash, so there is no mark.
    const std::string c1 = "02/02/2026 09:15-10:00 πρακτικό Νίκου | ΙΡΧ-1234 | Αλεξίου Μαρία (333/2026 Β)";
    // The candidates come out in name order, Α, Γ, Π, although the table lists them as a, b, c,
    // which is Π, Γ, Α.
    const std::string class1 = "03/02/2026 08:00-08:45 θεωρία ΕΚ-5 / Μαρία Νικολάου |  | Αλεξίου Μαρία (333/2026 Β) "
                               "Γεωργίου Νίκος (222/2026 Α1) Παπαδοπούλου Ελένη (111/2026 Β)";
    // Same day and hour as class1 with another instructor: neither merged with it nor marked. The
    // expected lists put it first, ΕΚ-1 before ΕΚ-5.
    const std::string class_d = "03/02/2026 08:00-08:45 θεωρία ΕΚ-1 / Γεώργιος Παπαδόπουλος |  | Δημητρίου Άννα "
                                "(444/2026 Β)";
    // A class of one: of the three candidates at 08:00 only this one has a row at 08:45.
    const std::string class2 = "03/02/2026 08:45-09:30 θεωρία ΕΚ-5 / Μαρία Νικολάου |  | Παπαδοπούλου Ελένη "
                               "(111/2026 Β)";
    const std::string d1 = "04/02/2026 12:00-12:45 πρακτικό Νίκου Γιάννης | ΝΒΡ-1180 | Δημητρίου Άννα (444/2026 Β)";
    const std::string a_sunday = "08/02/2026 09:00-09:45 πρακτικό ΕΚ-1 / Γεώργιος Παπαδόπουλος | ΙΡΧ-1234 | "
                                 "Παπαδοπούλου Ελένη (111/2026 Β)";
    // Each expected list is exact in content and order. For the full week that means 09:15, 10:00
    // and 10:30 on Monday, then Tuesday's classes, then Wednesday and Sunday.
    const std::vector<Case> cases = {
        {"the whole week: classes merged, theory before practice at one time, Sunday in, Mondays around out",
         "2026-W06",
         {},
         {c1, a1, b1, class_d, class1, class2, d1, a_sunday}},
        {"part of a name, in capitals without accents",
         "2026-W06",
         {AgendaLayout::INSTRUCTOR, "ΠΑΠΑΔΟΠΟΥΛΟΣ"},
         {a1, b1, class_d, a_sunday}},
        {"part of a name, accents and small letters",
         "2026-W06",
         {AgendaLayout::INSTRUCTOR, "  Παπαδόπουλος "},
         {a1, b1, class_d, a_sunday}},
        {"an exact name finds only its own lessons, not a longer name that holds it",
         "2026-W06",
         {AgendaLayout::INSTRUCTOR, "νίκου"},
         {c1}},
        {"a part that is no exact name finds every name that holds it",
         "2026-W06",
         {AgendaLayout::INSTRUCTOR, "ικου"},
         {c1, d1}},
        {"a class found by its instructor, typed otherwise",
         "2026-W06",
         {AgendaLayout::INSTRUCTOR, "ΕΚ-5 / ΜΑΡΙΑ ΝΙΚΟΛΑΟΥ"},
         {class1, class2}},
        {"a vehicle: no theory, and a clash with a lesson left out is still marked",
         "2026-W06",
         {AgendaLayout::VEHICLE, "ιρχ-1234"},
         {c1, a1, a_sunday}},
        {"nobody by that name", "2026-W06", {AgendaLayout::INSTRUCTOR, "Κανένας"}, {}},
        {"a lesson on Clean Monday",
         "2026-W09",
         {},
         {"23/02/2026 09:00-09:45 πρακτικό ΕΚ-1 / Γεώργιος Παπαδόπουλος | "
          "ΙΡΧ-1234 | Παπαδοπούλου Ελένη (111/2026 Β) ΑΡΓΙΑ"}},
        {"week 53 across New Year",
         "2026-W53",
         {},
         {"31/12/2026 12:00-12:45 πρακτικό Νίκου | ΙΡΧ-1234 | Αλεξίου Μαρία (333/2026 Β)",
          "01/01/2027 12:00-12:45 πρακτικό Νίκου | ΙΡΧ-1234 | Αλεξίου Μαρία (333/2026 Β) ΑΡΓΙΑ"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The agenda is built afresh for each case, so a filter cannot leak into the next one; the
        // trace names the case that failed.
        EXPECT_EQ(lines(agenda_of(c.week, c.filter)), c.expected);
    }
}

TEST(Agenda, EveryDayOfTheRangeWithItsHolidayAndNothingForARangeThatEndsBeforeItBegins) {
    // This week runs over New Year, so it shows that the days go on into January and that the
    // holiday is looked up in the new year.
    const Agenda week = agenda_of("2026-W53");
    // Fatal, because front() and back() below need a list that is not empty.
    ASSERT_EQ(week.days.size(), 7u);
    EXPECT_EQ(week.days.front().date, QDate(2026, 12, 28));
    EXPECT_EQ(week.days.back().date, QDate(2027, 1, 3));
    std::vector<QDate> holidays;
    for (const AgendaDay& day : week.days) {
        if (day.holiday) {
            holidays.push_back(day.date);
        }
    }
    // The day is marked whether or not there is a lesson on it: the list comes from the agenda's
    // days, not from its blocks.
    EXPECT_EQ(holidays, (std::vector<QDate>{QDate(2027, 1, 1)}));

    const std::vector<BookingBlock> practice = blocks(PRACTICE);
    // The range begins on 8 February and ends on the 2nd. The bounds are not swapped: turned round
    // they would hold lessons, yet the result must be empty.
    const Agenda backwards = build_agenda(practice, {}, {{QDate(2026, 2, 8), QDate(2026, 2, 2)}, {}});
    EXPECT_TRUE(backwards.days.empty());
    EXPECT_TRUE(backwards.blocks.empty());
    // One day alone.
    const Agenda one_day = build_agenda(practice, {}, {{QDate(2026, 2, 4), QDate(2026, 2, 4)}, {}});
    EXPECT_EQ(lines(one_day),
              (std::vector<std::string>{
                  "04/02/2026 12:00-12:45 πρακτικό Νίκου Γιάννης | ΝΒΡ-1180 | Δημητρίου Άννα (444/2026 Β)"}));
}

// The week has one clashing pair, so two blocks are expected to carry messages, and both carry the
// same line, so either lesson alone tells the whole story.
TEST(Agenda, ClashesAreTheRegistersOwnLinesOnBothLessons) {
    const Agenda week = agenda_of("2026-W06");
    std::vector<std::vector<std::string>> clashes;
    for (const AgendaBlock& block : week.blocks) {
        // Blocks without a clash are left out, so a mark too many would show as a third entry.
        if (block.clash()) {
            clashes.push_back(block.clashes);
        }
    }
    // The two lessons spell the instructor differently: the message shows both spellings.
    const std::string pair = "02/02/2026: Παπαδοπούλου Ελένη 10:00-10:45 και Γεωργίου Νίκος 10:30-11:15 — κοινός "
                             "εκπαιδευτής «ΕΚ-1 / Γεώργιος Παπαδόπουλος» / «εκ-1 / γεώργιος παπαδόπουλος»";
    EXPECT_EQ(clashes, (std::vector<std::vector<std::string>>{{pair}, {pair}}));
}

TEST(Agenda, LanesByInstructorOrVehicleInNameOrderWithTheNamelessLast) {
    // A copy with one more lesson that has neither instructor nor vehicle; the shared table stays
    // as the other tests expect it.
    std::vector<Lesson> practice = PRACTICE;
    practice.push_back({"/s/e.dee.json", "Ευαγγέλου Ζωή", "05/02/2026", "08:00", "08:45", "", ""});
    const std::vector<BookingBlock> practice_blocks = blocks(practice);
    const std::vector<BookingBlock> theory_blocks = blocks(THEORY);
    // Built here rather than through agenda_of, which knows only the two shared tables.
    const Agenda week = build_agenda(practice_blocks, theory_blocks, {*parse_iso_week("2026-W06"), {}});

    // Writes a lane as its name, a colon and the start of each of its blocks. The nameless lane
    // therefore begins with the bare colon.
    const auto names = [&](AgendaLayout layout) {
        std::vector<std::string> result;
        for (const AgendaLane& lane : agenda_lanes(week, layout)) {
            std::string text = lane.name + ":";
            // A lane holds positions in week.blocks, not the blocks themselves, so it makes sense
            // only together with the agenda it was made from.
            for (const std::size_t i : lane.blocks) {
                text += " " + format_date(week.blocks[i].date) + " " + format_time(week.blocks[i].start);
            }
            result.push_back(text);
        }
        return result;
    };
    // "ΕΚ-1 ..." and " εκ-1 ..." are one instructor, named as first met in the week's order.
    EXPECT_EQ(names(AgendaLayout::INSTRUCTOR),
              (std::vector<std::string>{
                  "ΕΚ-1 / Γεώργιος Παπαδόπουλος: 02/02/2026 10:00 02/02/2026 10:30 03/02/2026 08:00 08/02/2026 09:00",
                  "ΕΚ-5 / Μαρία Νικολάου: 03/02/2026 08:00 03/02/2026 08:45",
                  "Νίκου: 02/02/2026 09:15",
                  "Νίκου Γιάννης: 04/02/2026 12:00",
                  ": 05/02/2026 08:00",
              }));
    // Theory is left out of this layout altogether: the nameless lane holds the added lesson of 5
    // February but none of the classes of the 3rd, which have no vehicle either.
    EXPECT_EQ(names(AgendaLayout::VEHICLE), (std::vector<std::string>{
                                                "ΖΗΚ-1: 02/02/2026 10:30",
                                                "ΙΡΧ-1234: 02/02/2026 09:15 02/02/2026 10:00 08/02/2026 09:00",
                                                "ΝΒΡ-1180: 04/02/2026 12:00",
                                                ": 05/02/2026 08:00",
                                            }));
}

TEST(Agenda, BusyTimesOfARowAreTheOtherLessonsOfItsInstructorAndVehicleThatDay) {
    // Holds the whole week in spite of its name; busy_blocks narrows it to the date it is given.
    const Agenda day = agenda_of("2026-W06");
    // The last argument is the file of the row being typed, whose own lessons must not count
    // against it. The results are pointers, turned into text while the agenda is still alive.
    const auto busy = [&](const QDate& date, const char* instructor, const char* vehicle, const char* own) {
        std::vector<std::string> result;
        for (const AgendaBlock* block : busy_blocks(day, date, instructor, vehicle, own)) {
            result.push_back(line(*block));
        }
        return result;
    };
    // a's own lesson is the row's project's: only b (the instructor) and c (the car) are busy.
    const std::string b1 = "02/02/2026 10:30-11:15 πρακτικό εκ-1 / γεώργιος παπαδόπουλος | ΖΗΚ-1 | Γεωργίου Νίκος "
                           "(222/2026 Α1) ΔΙΠΛΗ εκπαιδευτής";
    // Busy through the car alone, as b1 is through the instructor alone: one match of the two is
    // enough. The earlier start comes first in the result.
    const std::string c1 = "02/02/2026 09:15-10:00 πρακτικό Νίκου | ΙΡΧ-1234 | Αλεξίου Μαρία (333/2026 Β)";
    // a's own 10:00 lesson matches both names and is left out because of its file. The vehicle is
    // typed in small letters and still matches.
    EXPECT_EQ(busy(QDate(2026, 2, 2), "ΕΚ-1 / Γεώργιος Παπαδόπουλος", "ιρχ-1234", "/s/a.dee.json"),
              (std::vector<std::string>{c1, b1}));
    // A class the row's candidate sits in still keeps its instructor busy, for the others in it.
    EXPECT_EQ(busy(QDate(2026, 2, 3), NIKOLAOU, "", "/s/a.dee.json").size(), 1u);
    // For a, the 08:00 class stays because b and c sit in it, while the 08:45 class holds nobody
    // but a and drops out, leaving 1. A file with no lesson in either class sees both, so 2.
    EXPECT_EQ(busy(QDate(2026, 2, 3), NIKOLAOU, "", "/s/x.dee.json").size(), 2u);
    // Blank names are nobody's.
    EXPECT_TRUE(busy(QDate(2026, 2, 2), "", "", "/s/x.dee.json").empty());
}
