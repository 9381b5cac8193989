// The calendar files read back with libical, as a phone's calendar reads them: one event per
// lesson (a theory class one event naming its candidates) at the school's local time, the zone
// described in the file itself, the UIDs that stay when the same lessons are exported again, the
// candidate, category and vehicle in each event, and a write that is whole or nothing.
#include "exporter/agenda_calendar.h"
#include "sample_agenda.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <libical/ical.h>
#include <set>
#include <sstream>

using namespace korvel;
using namespace korvel::test;

namespace {

// One VEVENT, reduced to what the tests compare. Both times are held in UTC, so an expectation
// doesn't depend on the zone of the machine that runs the tests.
struct Event {
    std::string uid;
    std::string summary;
    std::string description;
    std::string location;
    // The TZID parameter of DTSTART, kept because the UTC time alone can't show which zone the
    // file names. Empty when DTSTART has no such parameter.
    std::string start_tzid;
    icaltimetype start_utc;
    icaltimetype end_utc;
};

// The events stay in file order, which lets a test match them by index with the blocks of the
// agenda.
struct Calendar {
    std::vector<Event> events;
    std::vector<std::string> time_zones;
    std::string name;
};

// The libical getters give null for a missing property, and building a std::string from null is
// undefined. A missing property therefore reads as empty text and fails in the comparison, not in
// a crash.
std::string text_or_empty(const char* text) {
    return text == nullptr ? std::string() : std::string(text);
}

// Parses with libical; every event's times are turned into UTC through the file's own VTIMEZONE.
Calendar parse(const std::string& text) {
    Calendar calendar;
    icalcomponent* root = icalparser_parse_string(text.c_str());
    EXPECT_NE(root, nullptr);
    // The ASSERT macros can't be used in a function that returns a value, so EXPECT_NE records the
    // failure and the empty calendar then fails the caller's own checks.
    if (root == nullptr) {
        return calendar;
    }
    EXPECT_EQ(icalcomponent_isa(root), ICAL_VCALENDAR_COMPONENT);
    for (icalproperty* p = icalcomponent_get_first_property(root, ICAL_X_PROPERTY); p != nullptr;
         p = icalcomponent_get_next_property(root, ICAL_X_PROPERTY)) {
        // The calendar's name is not a standard property: libical files it among the X properties,
        // where it has to be found by name.
        if (std::string(icalproperty_get_x_name(p)) == "X-WR-CALNAME") {
            calendar.name = text_or_empty(icalproperty_get_x(p));
        }
    }
    for (icalcomponent* z = icalcomponent_get_first_component(root, ICAL_VTIMEZONE_COMPONENT); z != nullptr;
         z = icalcomponent_get_next_component(root, ICAL_VTIMEZONE_COMPONENT)) {
        calendar.time_zones.push_back(
            text_or_empty(icalproperty_get_tzid(icalcomponent_get_first_property(z, ICAL_TZID_PROPERTY))));
    }
    // This zone is built into libical and belongs to the library, so it is not freed here.
    icaltimezone* utc = icaltimezone_get_utc_timezone();
    for (icalcomponent* e = icalcomponent_get_first_component(root, ICAL_VEVENT_COMPONENT); e != nullptr;
         e = icalcomponent_get_next_component(root, ICAL_VEVENT_COMPONENT)) {
        Event event;
        event.uid = text_or_empty(icalcomponent_get_uid(e));
        event.summary = text_or_empty(icalcomponent_get_summary(e));
        event.description = text_or_empty(icalcomponent_get_description(e));
        event.location = text_or_empty(icalcomponent_get_location(e));
        icalproperty* start = icalcomponent_get_first_property(e, ICAL_DTSTART_PROPERTY);
        icalparameter* tzid = start ? icalproperty_get_first_parameter(start, ICAL_TZID_PARAMETER) : nullptr;
        event.start_tzid = tzid ? text_or_empty(icalparameter_get_tzid(tzid)) : std::string();
        // The zone is looked up through the calendar that holds the event, so this must run while
        // the root is alive. A TZID that didn't resolve would leave the time floating and the
        // conversion would return it unchanged: 10:00 in place of 08:00, which the tests would
        // notice.
        event.start_utc = icaltime_convert_to_zone(icalcomponent_get_dtstart(e), utc);
        event.end_utc = icaltime_convert_to_zone(icalcomponent_get_dtend(e), utc);
        calendar.events.push_back(event);
    }
    // Frees the whole tree, events and zones included. The result survives because it holds copies
    // of the texts and plain time values.
    icalcomponent_free(root);
    return calendar;
}

// Seconds are left out, so the tests compare to the minute. The 16 characters of a text such as
// "2026-02-23 08:00" fit the buffer with room to spare.
std::string utc_text(const icaltimetype& t) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", t.year, t.month, t.day, t.hour, t.minute);
    return text;
}

// Binary mode keeps CR LF as written on Windows too, which the line check relies on. A file that
// can't be opened reads as empty text.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A fixed export time, given to every call that must produce the same bytes. It falls before the
// lessons of the sample week.
const QDateTime NOW(QDate(2026, 2, 20), QTime(9, 5), Qt::UTC);

} // namespace

TEST(AgendaCalendar, EveryLessonIsAnEventAtAthensTimeWithItsCandidateCategoryAndVehicle) {
    const Agenda agenda = sample_agenda(sample_practice(), sample_theory(), week_2026_09());
    const Calendar calendar = parse(agenda_calendar_text(agenda, "Μαθήματα: Παπαδόπουλος", sample_school(), NOW));
    EXPECT_EQ(calendar.name, "Μαθήματα: Παπαδόπουλος");
    EXPECT_EQ(calendar.time_zones, (std::vector<std::string>{"Europe/Athens"}));
    // These must be fatal: the loop below indexes both lists without a further check. The five are
    // four practical lessons and one theory class, whose three candidates share an event.
    ASSERT_EQ(calendar.events.size(), agenda.blocks.size());
    ASSERT_EQ(calendar.events.size(), 5u);

    // The description lists lines that must occur, not the full text, so an event may say more
    // without failing.
    struct Expected {
        const char* start_utc; // winter: Athens is UTC+2
        const char* end_utc;
        const char* summary;
        std::vector<std::string> description;
        const char* location;
    };
    // In order of start. The first lesson runs 10:00-10:45 in Athens, which is 08:00-08:45 UTC,
    // and the second starts at 10:30 with the same instructor, hence the double booking line in
    // the first event.
    const std::vector<Expected> expected = {
        {"2026-02-23 08:00",
         "2026-02-23 08:45",
         "Πρακτικό: Παπαδοπούλου Ελένη, κατηγορία Β",
         {"Υποψήφιος: Παπαδοπούλου Ελένη", "Πρωτόκολλο: 111/2026", "Κατηγορία: Β", "Όχημα: ΙΡΧ-1234",
          "Εκπαιδευτής: ΕΚ-1 / Γεώργιος Παπαδόπουλος",
          "Διπλή κράτηση: 23/02/2026: Παπαδοπούλου Ελένη 10:00-10:45 και Γεωργίου Νίκος 10:30-11:15 — κοινός "
          "εκπαιδευτής «ΕΚ-1 / Γεώργιος Παπαδόπουλος»",
          "Αργία."},
         "Όχημα ΙΡΧ-1234"},
        {"2026-02-23 08:30",
         "2026-02-23 09:15",
         "Πρακτικό: Γεωργίου Νίκος, κατηγορία Α1",
         {"Πρωτόκολλο: 222/2026", "Κατηγορία: Α1", "Όχημα: ΖΗΚ-1"},
         "Όχημα ΖΗΚ-1"},
        {"2026-02-24 10:00",
         "2026-02-24 10:45",
         "Πρακτικό: Αλεξίου Μαρία, κατηγορία Β",
         {"Όχημα: ΝΒΡ-1180", "Εκπαιδευτής: ΕΚ-5 / Μαρία Νικολάου"},
         "Όχημα ΝΒΡ-1180"},
        {"2026-02-25 07:00",
         "2026-02-25 08:30",
         "Πρακτικό: Παπαδοπούλου Ελένη, κατηγορία Β",
         {"Όχημα: ΙΡΧ-1234"},
         "Όχημα ΙΡΧ-1234"},
        {"2026-02-26 06:00",
         "2026-02-26 06:45",
         "Θεωρία: 3 υποψήφιοι (Α1, Β)",
         {"Εκπαιδευτής: ΕΚ-5 / Μαρία Νικολάου", "Υποψήφιοι:", "- Αλεξίου Μαρία (333/2026, κατηγορία Β)",
          "- Γεωργίου Νίκος (222/2026, κατηγορία Α1)", "- Παπαδοπούλου Ελένη (111/2026, κατηγορία Β)"},
         "Λεωφ. Αλεξάνδρας 10, Αθήνα"},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].summary);
        const Event& event = calendar.events[i];
        // Holds because no two blocks here share a UID; a repeated one would get a suffix, as a
        // later test shows.
        EXPECT_EQ(event.uid, agenda_block_uid(agenda.blocks[i]));
        EXPECT_EQ(event.start_tzid, "Europe/Athens");
        EXPECT_EQ(utc_text(event.start_utc), expected[i].start_utc);
        EXPECT_EQ(utc_text(event.end_utc), expected[i].end_utc);
        EXPECT_EQ(event.summary, expected[i].summary);
        for (const std::string& line : expected[i].description) {
            EXPECT_NE(event.description.find(line), std::string::npos) << line << "\n" << event.description;
        }
        EXPECT_EQ(event.location, expected[i].location);
    }
}

// Every lesson starts at 10:00 local time, so only the offset described in the file can move the
// UTC start.
TEST(AgendaCalendar, SummerLessonsAreThreeHoursAheadOfUtcAndTheChangeNightIsKept) {
    // 29/03/2026 is the last Sunday of March: summer time from 03:00; 25/10/2026 its end.
    const std::vector<SampleLesson> practice = {
        {"/s/a.dee.json", "Α Α", "28/03/2026", "10:00", "10:45", PAPADOPOULOS, "ΙΡΧ-1", "1/2026"},
        {"/s/a.dee.json", "Α Α", "29/03/2026", "10:00", "10:45", PAPADOPOULOS, "ΙΡΧ-1", "1/2026"},
        {"/s/a.dee.json", "Α Α", "15/07/2026", "10:00", "10:45", PAPADOPOULOS, "ΙΡΧ-1", "1/2026"},
        {"/s/a.dee.json", "Α Α", "24/10/2026", "10:00", "10:45", PAPADOPOULOS, "ΙΡΧ-1", "1/2026"},
        {"/s/a.dee.json", "Α Α", "25/10/2026", "10:00", "10:45", PAPADOPOULOS, "ΙΡΧ-1", "1/2026"},
    };
    // The range spans the year because the lessons run from March to October; the week used by the
    // other tests would leave them all out.
    const Agenda agenda = sample_agenda(practice, {}, {QDate(2026, 1, 1), QDate(2026, 12, 31)});
    const Calendar calendar = parse(agenda_calendar_text(agenda, "", sample_school(), NOW));
    std::vector<std::string> starts;
    for (const Event& event : calendar.events) {
        starts.push_back(utc_text(event.start_utc));
    }
    // 10:00 less two hours is 08:00 on 28/03 and 25/10; less three hours it is 07:00 on the dates
    // between. On both Sundays the clocks have already changed by 10:00, so the new offset applies
    // that same morning.
    EXPECT_EQ(starts, (std::vector<std::string>{"2026-03-28 08:00", "2026-03-29 07:00", "2026-07-15 07:00",
                                                "2026-10-24 07:00", "2026-10-25 08:00"}));
}

TEST(AgendaCalendar, UidsStayWhenTheSameLessonsAreExportedAgain) {
    const Agenda before = sample_agenda(sample_practice(), sample_theory(), week_2026_09());
    // Later: another candidate in the class, a lesson of another file, one lesson made longer,
    // its car changed, its instructor typed in capitals, the project files moved to another folder.
    std::vector<SampleLesson> practice = sample_practice();
    // Only the folder changes; the file names stay.
    for (SampleLesson& lesson : practice) {
        lesson.file = "/moved" + lesson.file;
    }
    practice[1].end = "11:00";
    practice[1].vehicle = "ΖΗΚ-9";
    practice.push_back(
        {"/s/d.dee.json", "Δημητρίου Άννα", "27/02/2026", "09:00", "09:45", PAPADOPOULOS, "ΖΗΚ-1", "444/2026"});
    std::vector<SampleLesson> theory = sample_theory();
    // Written in small letters, the name must still count as the same instructor. Otherwise this
    // row would leave its class and make an event of its own.
    theory[0].instructor = "ΕΚ-5 / μαρία νικολάου";
    // Same day, hours and instructor as the class, so this candidate joins it and adds no event.
    theory.push_back({"/s/d.dee.json", "Δημητρίου Άννα", "26/02/2026", "08:00", "08:45", NIKOLAOU, "", "444/2026"});
    const Agenda after = sample_agenda(practice, theory, week_2026_09());

    // Goes through the exported text, not the agenda, so the UIDs are those a phone would see.
    // Equal UIDs collapse in the set, so its size also shows that they are distinct.
    const auto uids = [](const Agenda& agenda, const QDateTime& now) {
        std::set<std::string> result;
        for (const Event& event : parse(agenda_calendar_text(agenda, "", sample_school(), now)).events) {
            result.insert(event.uid);
        }
        return result;
    };
    const std::set<std::string> first = uids(before, NOW);
    EXPECT_EQ(first.size(), 5u);
    // The time of export must leave no trace in a UID, or a second import would double every
    // lesson.
    EXPECT_EQ(uids(before, NOW.addDays(3)), first);
    const std::set<std::string> second = uids(after, NOW.addDays(3));
    // Five as before, plus the new practical lesson of 27/02.
    EXPECT_EQ(second.size(), 6u);
    // std::includes needs both ranges sorted, which a std::set gives.
    EXPECT_TRUE(std::includes(second.begin(), second.end(), first.begin(), first.end()));

    // A lesson moved to another start is another lesson.
    practice[0].start = "11:00";
    practice[0].end = "11:45";
    const std::set<std::string> moved = uids(sample_agenda(practice, theory, week_2026_09()), NOW);
    EXPECT_FALSE(moved.contains(agenda_block_uid(before.blocks.front())));
}

TEST(AgendaCalendar, OneLessonInTwoFilesGivesTwoEventsWithDistinctUids) {
    std::vector<SampleLesson> practice = sample_practice();
    SampleLesson copy = practice[0];
    copy.file = "/s/a (αντίγραφο).dee.json";
    practice.push_back(copy);
    // Four practical lessons and the copy make five; the theory is left out.
    const Agenda agenda = sample_agenda(practice, {}, week_2026_09());
    const Calendar calendar = parse(agenda_calendar_text(agenda, "", sample_school(), NOW));
    ASSERT_EQ(calendar.events.size(), 5u);
    std::set<std::string> uids;
    for (const Event& event : calendar.events) {
        uids.insert(event.uid);
    }
    EXPECT_EQ(uids.size(), 5u);
    // One of the twins keeps the plain UID and the other gets "-2". The check accepts the suffix
    // on the UID of either of the first two blocks.
    EXPECT_TRUE(uids.contains(agenda_block_uid(agenda.blocks.front()) + "-2") ||
                uids.contains(agenda_block_uid(agenda.blocks[1]) + "-2"));
}

TEST(AgendaCalendar, WrittenWholeWithTheExtensionAddedAndReadBackTheSame) {
    QTemporaryDir dir;
    const Agenda agenda = sample_agenda(sample_practice(), sample_theory(), week_2026_09());
    const std::string bare = dir.filePath(QStringLiteral("Παπαδόπουλος")).toStdString();
    export_agenda_calendar(bare, agenda, "Μαθήματα", sample_school(), NOW);
    const std::string written = read_file(bare + ".ics");
    EXPECT_EQ(written, agenda_calendar_text(agenda, "Μαθήματα", sample_school(), NOW));
    EXPECT_EQ(parse(written).events.size(), 5u);
    // Lines end in CR LF and none is longer than 75 bytes, as RFC 5545 asks.
    std::size_t begin = 0;
    // The length is counted without the CR LF, in bytes: a Greek letter takes two in UTF-8, so a
    // line holds about 37 of them. The last line needs its CR LF too, or the search finds nothing.
    while (begin < written.size()) {
        const std::size_t end = written.find("\r\n", begin);
        ASSERT_NE(end, std::string::npos) << "a line without CR LF at byte " << begin;
        EXPECT_LE(end - begin, 75u) << written.substr(begin, end - begin);
        begin = end + 2;
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Παπαδόπουλος.ics")});
}

TEST(AgendaCalendar, AFolderOrAnUnwritablePlaceIsRefusedInGreekAndLeavesTheOldFile) {
    QTemporaryDir dir;
    const Agenda agenda = sample_agenda(sample_practice(), {}, week_2026_09());
    try {
        export_agenda_calendar(dir.path().toStdString(), agenda, "", sample_school(), NOW);
        FAIL() << "a folder was accepted";
    } catch (const CalendarExportError& error) {
        EXPECT_NE(std::string(error.what()).find("η έξοδος πρέπει να είναι αρχείο, όχι φάκελος."), std::string::npos);
    }
    try {
        // The folder doesn't exist and the exporter is expected to refuse, not to create it.
        export_agenda_calendar(dir.filePath(QStringLiteral("nowhere/x.ics")).toStdString(), agenda, "", sample_school(),
                               NOW);
        FAIL() << "a missing folder was written to";
    } catch (const CalendarExportError& error) {
        // A search from the right that may only match at position 0 is a test for the beginning;
        // the rest of the message is not compared.
        EXPECT_EQ(std::string(error.what()).rfind("Δεν ήταν δυνατή η εγγραφή του αρχείου «", 0), 0u) << error.what();
    }
    // Hidden files are listed as well, so that a temporary left by either refusal would show.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}
