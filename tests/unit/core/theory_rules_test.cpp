/*
 * Exercises the timetable rules on lessons built in memory: filling a day's times from one start,
 * the hours a date picker offers, the hour total, program labels, and the messages shown before an
 * export. Small builders give lessons, programs and projects valid defaults, so a case states just
 * what it is about. Filling edits the rows it is handed, while validation returns Greek messages
 * whose wording and order are mostly compared whole. Row and program positions therefore matter in
 * many cases: function arguments count from 0, the messages from 1.
 */
#include "core/theory_rules.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sstream>

using namespace korvel;

namespace {

// With a readable date and times the defaults make a row that passes the row checks. Kind and
// instructor are left blank on purpose where a case needs an incomplete row, and hours is fixed at
// "1" because the total does not read it.
TheoryLesson lesson(std::string date, std::string start, std::string end, std::string kind = "ΚΟΚ 1",
                    std::string instructor = "Παπαδόπουλος Γ.") {
    TheoryLesson l;
    l.date = std::move(date);
    l.start = std::move(start);
    l.end = std::move(end);
    l.kind = std::move(kind);
    l.instructor = std::move(instructor);
    l.hours = "1";
    return l;
}

// The protocol and category defaults yield the label held in P1 when the program stands first in
// its project. Passing an empty training is what brings out the message about a missing training
// type.
TheoryProgram program(std::vector<TheoryLesson> lessons, std::string protocol = "111/2025", std::string category = "B",
                      std::string training = "ΕΡΑΣΙΤΕΧΝΙΚΗ Β") {
    return TheoryProgram::make(protocol, category, "", training, "", true, std::move(lessons));
}

// The default creation moment, 1 May 2025, lies before the readable lesson dates used with it, so
// the creation check stays silent unless a case passes its own moment.
Project project(std::vector<TheoryProgram> programs, std::string created_at = "01/05/2025 10:00:00") {
    Project p;
    p.student.last_name = "Νικολάου";
    p.student.first_name = "Μαρία";
    p.student.created_at = std::move(created_at);
    p.theory_programs = std::move(programs);
    return p;
}

// Puts each row's times in one string, so a whole table can be compared at once. A row with
// neither time reads "-", and a start without an end reads "25:00-".
std::vector<std::string> times(const std::vector<TheoryLesson>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) {
        out.push_back(r.start + "-" + r.end);
    }
    return out;
}

// Label of a default program in first position, used as the prefix of its own messages and as the
// name of the earlier program in order messages.
const std::string P1 = "Πρόγραμμα 1 (111/2025 - B)";

} // namespace

// From 08:00 the lessons run 45 minutes each: 08:00-08:45, 08:45-09:30, then 15 minutes of break,
// 09:45-10:30 and 10:30-11:15. The 09:00 end already in the fourth row is overwritten. "First"
// means first in the table and not on the clock: the last row starts at 07:00, yet the top row
// still triggers the fill.
TEST(DayTimes, FirstStartFillsUpToFourRowsOfTheDayWithABreakAfterTwo) {
    std::vector<TheoryLesson> rows = {
        lesson("10/05/2025", "0800", ""),  lesson("10/05/2025", "", ""), lesson("11/05/2025", "", ""),
        lesson("2025-05-10", "", "09:00"), lesson("10/05/2025", "", ""), lesson("10/05/2025", "07:00", "07:45"),
    };
    // The second argument is the zero-based index of the row whose start was typed. The rows are
    // changed in place, and the result carries only the count and the status text.
    const DayTimesResult result = auto_fill_day_times(rows, 0);
    EXPECT_EQ(result.filled, 4);
    EXPECT_EQ(result.status, "Συμπληρώθηκαν αυτόματα 4 ώρες για 10/05/2025: με διάλειμμα 15′ μετά τις δύο πρώτες "
                             "συνεχόμενες ώρες, όπου απαιτείται.");
    // Row 3 is another day; row 4 is the same day written year first; the fifth row of the day is left alone.
    EXPECT_EQ(times(rows), (std::vector<std::string>{"08:00-08:45", "08:45-09:30", "-", "09:45-10:30", "10:30-11:15",
                                                     "07:00-07:45"}));
}

// The day is matched although "1/6/2025" and "01/06/2025" are written differently, and the typed
// "8" is rewritten as 08:00. With three rows on the day the count is 3, and the break still falls
// after the second.
TEST(DayTimes, ThreeRowsAndTheClockRunsPastMidnight) {
    std::vector<TheoryLesson> rows = {lesson("1/6/2025", "8", ""), lesson("01/06/2025", "", ""),
                                      lesson("01/06/2025", "", "")};
    EXPECT_EQ(auto_fill_day_times(rows, 0).filled, 3);
    EXPECT_EQ(times(rows), (std::vector<std::string>{"08:00-08:45", "08:45-09:30", "09:45-10:30"}));

    // 23:30 is minute 1410 of the day. Adding 45 gives 1455, which is 15 past 1440 and reads 00:15
    // on the clock; the next row carries on from there.
    std::vector<TheoryLesson> late = {lesson("01/06/2025", "23:30", ""), lesson("01/06/2025", "", "")};
    auto_fill_day_times(late, 0);
    EXPECT_EQ(times(late), (std::vector<std::string>{"23:30-00:15", "00:15-01:00"}));
}

// A row of the same date stands above the trigger, so the rest of the day is left alone. The
// trigger still gets 09:00 + 45 = 09:45, but filled stays 0 and the status empty, because both
// report on filling a day and not on completing a single row.
TEST(DayTimes, TriggerThatIsNotTheFirstOfItsDayOnlyGetsItsOwnEnd) {
    std::vector<TheoryLesson> rows = {lesson("10/05/2025", "08:00", "08:45"), lesson("10/05/2025", "09:00", ""),
                                      lesson("10/05/2025", "", "")};
    const DayTimesResult result = auto_fill_day_times(rows, 1);
    EXPECT_EQ(result.filled, 0);
    EXPECT_TRUE(result.status.empty());
    EXPECT_EQ(times(rows), (std::vector<std::string>{"08:00-08:45", "09:00-09:45", "-"}));

    // An end already there is kept.
    rows[1].start = "10:00";
    auto_fill_day_times(rows, 1);
    EXPECT_EQ(rows[1].end, "09:45");
}

// Neither row has a real date, as February has no 31st, so there is no day to fill and each gets
// just its own end. The start keeps its typed form "9" here, unlike the day fill, which rewrites
// it with two digits.
TEST(DayTimes, UndatedTriggerGetsItsEndAndUnreadableStartChangesNothing) {
    std::vector<TheoryLesson> rows = {lesson("", "10:15", ""), lesson("31/02/2025", "9", "")};
    auto_fill_day_times(rows, 0);
    auto_fill_day_times(rows, 1);
    EXPECT_EQ(times(rows), (std::vector<std::string>{"10:15-11:00", "9-09:45"}));

    // Hour 25 cannot be read, so nothing can be worked out from it and both rows stay as they
    // were.
    std::vector<TheoryLesson> bad = {lesson("10/05/2025", "25:00", ""), lesson("10/05/2025", "", "")};
    EXPECT_EQ(auto_fill_day_times(bad, 0).filled, 0);
    EXPECT_EQ(times(bad), (std::vector<std::string>{"25:00-", "-"}));
    // Index 7 is past the two rows; the call must report nothing filled instead of reaching
    // outside the vector.
    EXPECT_EQ(auto_fill_day_times(bad, 7).filled, 0);
}

// The picker offers as many hours as there are rows on the day it opens on, provided that is 1 to
// 4, and otherwise 1. Today's date is passed in, so the expected numbers do not depend on when the
// test runs.
TEST(PickerHours, CountsTheRowsOfTheDayThePickerOpensOn) {
    const QDate today(2025, 5, 20);
    std::vector<TheoryLesson> rows = {lesson("10/05/2025", "", ""), lesson("2025-05-10", "", ""),
                                      lesson("10/05/2025", "", ""), lesson("", "", ""),
                                      lesson("garbage", "", ""),    lesson("20/05/2025", "", "")};
    // Rows 0, 1 and 2 hold the same day, one of them written year first, which gives 3.
    EXPECT_EQ(default_picker_hours(rows, 0, today), 3);
    EXPECT_EQ(default_picker_hours(rows, 3, today), 1); // no date: 1
    EXPECT_EQ(picker_start_date(rows[4], today), today);
    EXPECT_EQ(default_picker_hours(rows, 4, today), 1); // unreadable: opens on today, one row holds today
    // Now two rows hold today, this one and the last, so the unreadable row that opens on today
    // counts 2.
    rows[3].date = "20/05/2025";
    EXPECT_EQ(default_picker_hours(rows, 4, today), 2);
    // Three more rows bring 10 May from three to six, past the upper limit.
    for (int i = 0; i < 3; ++i) {
        rows.push_back(lesson("10/05/2025", "", ""));
    }
    EXPECT_EQ(default_picker_hours(rows, 0, today), 1); // six rows on the day: outside 1-4
    EXPECT_EQ(default_picker_hours(rows, 99, today), 1);
}

// Only the date decides whether a row counts: the first and last rows do, the impossible 31
// February and the blank do not. Setting hours to "2" proves that the field is ignored, since
// adding it up would give 2 + 1 = 3.
TEST(TotalHours, EveryReadableDateIsOneHour) {
    std::vector<TheoryLesson> rows = {lesson("10/05/2025", "", ""), lesson("31/02/2025", "", ""), lesson("", "", ""),
                                      lesson("2025-05-11", "", "")};
    rows[0].hours = "2";
    EXPECT_EQ(total_hours(rows), 2);
    EXPECT_EQ(total_hours_text(total_hours(rows)), "Άθροισμα των συνολικών ωρών εκπαίδευσης: 2");
}

// The number comes from the second argument. When one of protocol and category is missing, its
// place stays blank but the dash remains; when both are missing the brackets go as well.
TEST(ProgramLabel, ShowsProtocolAndCategoryWhenEitherIsThere) {
    EXPECT_EQ(program_label(program({}, "111/2025", ""), 1), "Πρόγραμμα 1 (111/2025 - )");
    EXPECT_EQ(program_label(program({}, "", "A1"), 2), "Πρόγραμμα 2 ( - A1)");
    EXPECT_EQ(program_label(program({}, "", ""), 3), "Πρόγραμμα 3");
}

// Sits on the edge of several rules at once: four lessons on one day, exactly 15 minutes between
// 09:30 and 09:45 after two lessons back to back, a different kind only on a different day, and a
// second program that starts the day after the first ends.
TEST(ValidateProject, ACompleteProjectPasses) {
    const Project p = project({program({lesson("10/05/2025", "08:00", "08:45"), lesson("10/05/2025", "08:45", "09:30"),
                                        lesson("10/05/2025", "09:45", "10:30"), lesson("10/05/2025", "10:30", "11:15"),
                                        lesson("11/05/2025", "08:00", "08:45", "ΚΟΚ 2")}),
                               program({lesson("12/05/2025", "08:00", "08:45", "ΜΟΤΟ 1")}, "222/2025", "A1", "ΜΟΤΟ")});
    EXPECT_EQ(validate_project(p), std::vector<std::string>{});
}

// Each bad row gives one message, for the first check it fails, so seven rows yield six messages
// and the valid last row none. "8.61" has a usable separator but 61 minutes, and 09:00 to 09:00
// fails because the end must be later than the start.
TEST(ValidateProject, RowChecksStopAtTheFirstFailure) {
    TheoryLesson no_instructor = lesson("10/05/2025", "08:00", "08:45");
    no_instructor.instructor = "";
    const Project p = project({program({
        lesson("", "", "", "", ""),
        lesson("", "", ""), // only the instructor
        no_instructor,
        lesson("31/02/2025", "08:00", "08:45"),
        lesson("10/05/2025", "8.61", "09:00"),
        lesson("10/05/2025", "09:00", "09:00"),
        lesson("10/05/2025", "11:00", "11:45"),
    })});
    EXPECT_EQ(validate_project(p), (std::vector<std::string>{
                                       P1 + ", γραμμή 1: δεν έχουν συμπληρωθεί ημερομηνία/διδάσκων/ώρες.",
                                       P1 + ", γραμμή 2: απαιτούνται ημερομηνία, διδάσκων, ώρα έναρξης και ώρα λήξης.",
                                       P1 + ", γραμμή 3: απαιτούνται ημερομηνία, διδάσκων, ώρα έναρξης και ώρα λήξης.",
                                       P1 + ", γραμμή 4: μη έγκυρη ημερομηνία «31/02/2025».",
                                       P1 + ", γραμμή 5: οι ώρες πρέπει να είναι σε μορφή ΩΩ:ΛΛ.",
                                       P1 + ", γραμμή 6: η ώρα λήξης πρέπει να είναι μετά την ώρα έναρξης.",
                                   }));
}

TEST(ValidateProject, BreakIsJudgedInTimeOrderNotRowOrder) {
    // Rows 2, 5 and 3 share a day: by time they run 2, 5, 3, so the missing break is before row 3.
    std::vector<TheoryLesson> rows(5, lesson("12/05/2025", "12:00", "12:45"));
    // In time order 08:00-08:45 and 08:45-09:30 touch, and the third lesson starts at 09:30 where
    // 09:45 is the earliest allowed. Going by row order, 09:30 would follow 08:45 with a gap of 45
    // minutes and the missing break would not show.
    rows[1] = lesson("10/05/2025", "08:00", "08:45");
    rows[4] = lesson("10/05/2025", "08:45", "09:30");
    rows[2] = lesson("10/05/2025", "09:30", "10:15");
    rows[0] = lesson("11/05/2025", "08:00", "08:45", "ΚΟΚ 2");
    rows[3] = lesson("12/05/2025", "08:00", "08:45", "ΚΟΚ 3");
    EXPECT_EQ(validate_project(project({program(rows)})),
              std::vector<std::string>{P1 + ", 2025-05-10: μετά από δύο συνεχόμενα 45λεπτα απαιτείται διάλειμμα "
                                            "τουλάχιστον 15 λεπτών πριν από τη γραμμή 3."});
}

// The break is asked for after two 45-minute lessons back to back. Two 50-minute lessons do not
// count as such a pair, so the third may begin at 09:40, the minute the second ends.
TEST(ValidateProject, FiftyMinuteLessonsNeedNoBreak) {
    const Project p = project({program({lesson("10/05/2025", "08:00", "08:50"), lesson("10/05/2025", "08:50", "09:40"),
                                        lesson("10/05/2025", "09:40", "10:25")})});
    EXPECT_EQ(validate_project(p), std::vector<std::string>{});
}

// One lesson can cause both messages. Row 7 starts at 09:30 while row 4 runs until 09:45, which is
// an overlap, and it also follows two touching lessons without 15 free minutes, which is a missing
// break.
TEST(ValidateProject, OverlapsComeBeforeBreaksAndNameBothRows) {
    std::vector<TheoryLesson> rows(7, lesson("11/05/2025", "", ""));
    // Gives each row a day of its own, 11 to 17 May, so the rows not moved to 20 May below have
    // nothing to clash with.
    for (int i = 0; i < 7; ++i) {
        rows[i] = lesson("1" + std::to_string(i + 1) + "/05/2025", "08:00", "08:45");
    }
    rows[3] = lesson("20/05/2025", "09:00", "09:45");
    rows[6] = lesson("20/05/2025", "09:30", "10:15");
    rows[5] = lesson("20/05/2025", "08:15", "09:00"); // 08:15-09:00, 09:00-09:45 back to back, then 09:30
    EXPECT_EQ(validate_project(project({program(rows)})),
              (std::vector<std::string>{
                  P1 + ", 2025-05-20: επικάλυψη ωρών μεταξύ γραμμών 4 και 7.",
                  P1 + ", 2025-05-20: μετά από δύο συνεχόμενα 45λεπτα απαιτείται διάλειμμα τουλάχιστον 15 λεπτών "
                       "πριν από τη γραμμή 7.",
              }));
}

// Days are reported in the order the table first mentions them. 12 May stands in the first row, so
// its message comes before that of 10 May although the calendar says otherwise.
TEST(ValidateProject, DayChecksFollowTheOrderDatesFirstOccur) {
    std::vector<TheoryLesson> rows;
    rows.push_back(lesson("12/05/2025", "08:00", "08:45", "ΚΟΚ 2"));
    // The five lessons start at 8:00, 9:00 and so on up to 12:00, with 15 minutes between them, so
    // their number is the only rule this day breaks.
    for (int i = 0; i < 5; ++i) {
        rows.push_back(lesson("10/05/2025", std::to_string(8 + i) + ":00", std::to_string(8 + i) + ":45"));
    }
    rows.push_back(lesson("12/05/2025", "10:00", "10:45", "ΚΟΚ 3"));
    // The day now holds two different kinds and a blank one, yet it is reported once and not once
    // per row.
    rows.push_back(lesson("12/05/2025", "11:00", "11:45", ""));
    EXPECT_EQ(validate_project(project({program(rows)})),
              (std::vector<std::string>{
                  P1 + ", 2025-05-12: όλες οι ώρες της ίδιας ημέρας πρέπει να έχουν το ίδιο είδος εκπαίδευσης.",
                  P1 + ", 2025-05-10: υπάρχουν 5 μαθήματα. Επιτρέπονται έως 4 ανά ημέρα.",
              }));
}

// The first program's last lesson ends on 11 May at 09:30. A start at 09:30 is refused and 09:31
// passes, so the next program must begin strictly after that end.
TEST(ValidateProject, ProgramsMustFollowOneAnother) {
    auto with_second_starting = [](const char* start) {
        return project({program({lesson("10/05/2025", "08:00", "08:45"), lesson("11/05/2025", "08:00", "08:45"),
                                 lesson("11/05/2025", "08:45", "09:30")}),
                        program({lesson("11/05/2025", start, "11:00", "ΜΟΤΟ 1")}, "222/2025", "A1", "ΜΟΤΟ")});
    };
    EXPECT_EQ(validate_project(with_second_starting("09:30")),
              std::vector<std::string>{"Πρόγραμμα 2 (222/2025 - A1): πρέπει να ξεκινά μετά το τελευταίο μάθημα του " +
                                       P1 + "."});
    EXPECT_EQ(validate_project(with_second_starting("09:31")), std::vector<std::string>{});

    // A program without lessons is passed over: the third is compared with the first.
    Project p = with_second_starting("09:31");
    // The inserted program takes position 2 and moves the old second one to 3, which is the number
    // the message then shows. Clearing its lessons leaves it without rows whatever make() returned
    // for an empty list.
    p.theory_programs.insert(p.theory_programs.begin() + 1, program({}, "333/2025", "B"));
    p.theory_programs[1].lessons.clear();
    // 10 May 10:00 is before the first program's end on 11 May at 09:30, so the rule fires only if
    // the empty program in between is skipped.
    p.theory_programs[2].lessons[0] = lesson("10/05/2025", "10:00", "10:45", "ΜΟΤΟ 1");
    EXPECT_EQ(validate_project(p), std::vector<std::string>{"Πρόγραμμα 3 (222/2025 - A1): πρέπει να ξεκινά μετά το "
                                                            "τελευταίο μάθημα του " +
                                                            P1 + "."});
}

// The order rule for a program being dated before its instructors are typed: the same words as
// the export's check, about the program as the later or the earlier of a pair.
TEST(ProgramOrder, MessagesAboutOneProgramInTheWordsOfTheCheck) {
    // Kind and instructor are both blank, which shows that the order rule needs no more than dates
    // and times.
    const auto unassigned = [](std::string date, std::string start, std::string end) {
        return lesson(std::move(date), std::move(start), std::move(end), "", "");
    };
    // Program 1 ends on 11 May at 09:30 and program 2 starts that day at 09:00, too early. Program
    // 3 has no readable date, so program 4, starting on 12 May at 08:30, is measured against
    // program 2, which ends at 08:45, also too early.
    const std::vector<TheoryProgram> programs = {
        program({lesson("10/05/2025", "08:00", "08:45"), lesson("11/05/2025", "08:45", "09:30")}),
        program({unassigned("11/05/2025", "09:00", "09:45"), unassigned("12/05/2025", "08:00", "08:45")}, "222/2025",
                "A1", "ΜΟΤΟ"),
        program({unassigned("bad", "09:00", "09:45")}, "333/2025", "C", "ΕΠΑΓΓΕΛΜΑΤΙΚΗ C"),
        program({unassigned("12/05/2025", "08:30", "09:15")}, "444/2025", "D", "ΕΠΑΓΓΕΛΜΑΤΙΚΗ D"),
    };
    const std::string second = "Πρόγραμμα 2 (222/2025 - A1): πρέπει να ξεκινά μετά το τελευταίο μάθημα του " + P1 + ".";
    const std::string fourth = "Πρόγραμμα 4 (444/2025 - D): πρέπει να ξεκινά μετά το τελευταίο μάθημα του Πρόγραμμα 2 "
                               "(222/2025 - A1).";
    // The index picks one program, and only the pairs it belongs to are reported. Program 2 is the
    // later of one pair and the earlier of another, so it gets both messages, in program order.
    EXPECT_EQ(program_order_messages(programs, 0), std::vector<std::string>{second});
    EXPECT_EQ(program_order_messages(programs, 1), (std::vector<std::string>{second, fourth}));
    EXPECT_EQ(program_order_messages(programs, 2), std::vector<std::string>{}); // nothing dated to compare
    EXPECT_EQ(program_order_messages(programs, 3), std::vector<std::string>{fourth});

    // With the instructors typed, the export's check says the same.
    Project typed = project(programs);
    for (TheoryProgram& p : typed.theory_programs) {
        for (TheoryLesson& row : p.lessons) {
            row.instructor = "Παπαδόπουλος Γ.";
        }
    }
    // The kinds are still blank and one date is unreadable, so the full check has more to say than
    // the order rule. The two messages are therefore looked up and not compared as a complete
    // list.
    const std::vector<std::string> check = validate_project(typed);
    EXPECT_NE(std::find(check.begin(), check.end(), second), check.end());
    EXPECT_NE(std::find(check.begin(), check.end(), fourth), check.end());
}

// A lesson time has no seconds, so 14:30 means 14:30:00 and lies 12 seconds before the creation
// moment. The message shows both without seconds, which is why it prints 14:30 twice; 14:31 is the
// first minute that passes.
TEST(ValidateProject, FirstLessonMustBeginAfterTheCreationMomentSecondsIncluded) {
    auto first_at = [](const char* start, const char* end) {
        return project({program({lesson("10/05/2025", start, end)})}, "10/05/2025 14:30:12");
    };
    EXPECT_EQ(validate_project(first_at("14:30", "15:15")),
              std::vector<std::string>{P1 + ", γραμμή 1: το πρώτο θεωρητικό μάθημα (10/05/2025 14:30) πρέπει να "
                                            "αρχίζει μετά από την ημερομηνία και ώρα δημιουργίας του ΔΕΕ "
                                            "(10/05/2025 14:30)."});
    EXPECT_EQ(validate_project(first_at("14:31", "15:16")), std::vector<std::string>{});
}

// Three lessons start at 08:00: rows 2 and 3 of the first program and the only row of the second.
// Row 2 is named although row 3 ends earlier, so ends play no part in breaking the tie.
TEST(ValidateProject, EarliestLessonOnATieIsTheFirstProgramThenTheFirstRow) {
    // Both programs' earliest lessons start at the same minute (the order check also fires).
    const Project p = project({program({lesson("10/05/2025", "09:00", "09:45"), lesson("10/05/2025", "08:00", "09:00"),
                                        lesson("10/05/2025", "08:00", "08:45")}),
                               program({lesson("10/05/2025", "08:00", "08:45", "ΜΟΤΟ 1")}, "222/2025", "A1", "ΜΟΤΟ")},
                              "10/05/2025 09:00");
    const auto messages = validate_project(p);
    ASSERT_FALSE(messages.empty());
    // The overlap and order messages come earlier in the list; the creation check comes last, so
    // its text is taken from the end.
    EXPECT_EQ(messages.back(), P1 + ", γραμμή 2: το πρώτο θεωρητικό μάθημα (10/05/2025 08:00) πρέπει να αρχίζει "
                                    "μετά από την ημερομηνία και ώρα δημιουργίας του ΔΕΕ (10/05/2025 09:00).");
}

// The order is candidate, creation moment, then for each program its training type, rows and days,
// with the order message under the later program. A first name of one blank counts as missing.
// Program 2 has neither protocol nor category, so its label is the bare number.
TEST(ValidateProject, MessagesComeInTheirFixedOrder) {
    Project p = project({program({lesson("10/05/2025", "08:00", "08:45"), lesson("10/05/2025", "08:30", "09:15"),
                                  lesson("", "", "", "", "")},
                                 "111/2025", "B", ""),
                         program({lesson("09/05/2025", "08:00", "08:45", "ΜΟΤΟ 1")}, "", "", "ΜΟΤΟ")},
                        "");
    p.student.first_name = " ";
    EXPECT_EQ(validate_project(p), (std::vector<std::string>{
                                       "Λείπει το ονοματεπώνυμο του υποψηφίου.",
                                       "Λείπει η ημερομηνία και ώρα δημιουργίας του ΔΕΕ.",
                                       P1 + ": δεν έχει επιλεγεί είδος εκπαίδευσης.",
                                       P1 + ", γραμμή 3: δεν έχουν συμπληρωθεί ημερομηνία/διδάσκων/ώρες.",
                                       P1 + ", 2025-05-10: επικάλυψη ωρών μεταξύ γραμμών 1 και 2.",
                                       "Πρόγραμμα 2: πρέπει να ξεκινά μετά το τελευταίο μάθημα του " + P1 + ".",
                                   }));
    // An unreadable moment is reported in the same place as a missing one, second after the
    // candidate's name, but in other words.
    p.student.created_at = "10/05/2025 25:00";
    EXPECT_EQ(validate_project(p)[1], "Η ημερομηνία και ώρα δημιουργίας του ΔΕΕ δεν είναι έγκυρη.");
}

// Of 25 messages, 18 are listed and 25 - 18 = 7 are counted, giving 19 lines.
TEST(ExportGate, ListsEighteenMessagesAndCountsTheRest) {
    std::vector<std::string> messages;
    for (int i = 1; i <= 25; ++i) {
        messages.push_back("Μήνυμα " + std::to_string(i));
    }
    std::vector<std::string> lines;
    std::istringstream stream(export_gate_text(messages));
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), 19u);
    EXPECT_EQ(lines.front(), "• Μήνυμα 1");
    EXPECT_EQ(lines[17], "• Μήνυμα 18");
    EXPECT_EQ(lines.back(), "• ...και 7 ακόμη.");

    // With exactly 18 messages nothing is left over, so the last line is a message and not a count
    // of 0.
    messages.resize(18);
    const std::string eighteen = export_gate_text(messages);
    EXPECT_EQ(eighteen.substr(eighteen.rfind('\n') + 1), "• Μήνυμα 18");
    // Comparing the whole text shows that no line break follows the last message; getline above
    // would have hidden one.
    EXPECT_EQ(export_gate_text({"α", "β"}), "• α\n• β");
}
