// A project's theory lessons as the register keeps them for the school's week: the rows that can
// be placed in time, numbered as the lesson table shows them, with their program's protocol and
// the comparison key of their instructor; an older file's flat lessons under the student's protocol.
#include "core/theory_bookings.h"

#include <QDate>

#include <gtest/gtest.h>

using namespace korvel;

namespace {

TheoryLesson row(std::string date, std::string start, std::string end, std::string instructor) {
    TheoryLesson lesson;
    lesson.date = std::move(date);
    lesson.start = std::move(start);
    lesson.end = std::move(end);
    lesson.instructor = std::move(instructor);
    return lesson;
}

std::string text(const Booking& b) {
    return b.source + " " + b.candidate + " " + b.protocol_number + " " + b.category + " #" + std::to_string(b.row) +
           " " + std::to_string(b.day) + " " + std::to_string(b.start) + "-" + std::to_string(b.end) + " [" +
           b.instructor + "|" + b.instructor_key + "|" + b.vehicle + "]";
}

} // namespace

TEST(TheoryBookings, RowsThatReadInTimeWithTheirProgramAndRowNumber) {
    Project project;
    project.student.last_name = "Παπαδοπούλου";
    project.student.first_name = "Ελένη";
    project.theory_programs.push_back(TheoryProgram::make(
        " 111/2026 ", "Β", "", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β", "", true,
        {row("03/02/2026", "08:00", "08:45", " ΕΚ-5 / Μαρία Νικολάου "), row("", "", "", ""),
         row("03/02/2026", "0845", "9.30", "ΕΚ-5 / Μαρία Νικολάου"),
         // Times that do not read, an end not after the start, no times at all: nothing to place.
         row("03/02/2026", "25:00", "09:30", "x"), row("03/02/2026", "09:30", "09:30", "x"),
         row("04/02/2026", "", "", "x")}));
    project.theory_programs.push_back(TheoryProgram::make("222/2026", "Α1", "", "ΜΟΤΟ Α1", "", true,
                                                          {row("2026-02-05", "10:00", "10:45", "Νίκου")}));
    const qint64 feb3 = QDate(2026, 2, 3).toJulianDay();
    const qint64 feb5 = QDate(2026, 2, 5).toJulianDay();
    std::vector<std::string> found;
    for (const Booking& b : theory_bookings(project, "/s/a.dee.json")) {
        found.push_back(text(b));
    }
    EXPECT_EQ(found, (std::vector<std::string>{
                         "/s/a.dee.json Παπαδοπούλου Ελένη 111/2026 Β #1 " + std::to_string(feb3) +
                             " 480-525 [ΕΚ-5 / Μαρία Νικολάου|" + instructor_key("ΕΚ-5 / Μαρία Νικολάου") + "|]",
                         "/s/a.dee.json Παπαδοπούλου Ελένη 111/2026 Β #3 " + std::to_string(feb3) +
                             " 525-570 [ΕΚ-5 / Μαρία Νικολάου|" + instructor_key("ΕΚ-5 / Μαρία Νικολάου") + "|]",
                         "/s/a.dee.json Παπαδοπούλου Ελένη 222/2026 Α1 #7 " + std::to_string(feb5) +
                             " 600-645 [Νίκου|" + instructor_key("Νίκου") + "|]",
                     }));
}

TEST(TheoryBookings, AnOlderFileWithoutProgramsGivesItsFlatLessonsUnderTheStudentsProtocol) {
    Project project;
    project.student.protocol_number = "999/2019";
    project.student.requested_category = "Β";
    project.lessons = {row("03/02/2020", "08:00", "08:45", "Νίκου")};
    const std::vector<Booking> found = theory_bookings(project, "/s/old.dee.json", "old.dee.json");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].candidate, "old.dee.json");
    EXPECT_EQ(found[0].protocol_number, "999/2019");
    EXPECT_EQ(found[0].category, "Β");
    EXPECT_EQ(found[0].label, "999/2019 - Β");
}
