#pragma once

// "Ημερολόγιο (.ics)": an instructor's or a vehicle's lessons for the phones' calendars, as an
// iCalendar file (RFC 5545) written with libical. Times are local to Europe/Athens, which the file
// describes itself in a VTIMEZONE (the European summer-time rule), so a calendar needs no zone
// database of its own and shows the lesson at the hour the school typed.
//
// Each lesson's UID stays the same when the same lesson is exported again, so an imported or
// subscribed calendar updates its event instead of adding a second one. What identifies a lesson
// is what an edit leaves alone:
//   practice  the candidate's protocol number (the candidate's name where the program has none),
//             the date and the start: a new end time, car or instructor updates the event; a
//             lesson moved to another date or start is another lesson.
//   theory    a class: its instructor (the comparison key, so a name typed in other capitals is
//             the same), the date and the start; candidates joining or leaving update it.
// Not the project file's path (a folder renamed or a file moved changes nothing) and not the
// row's number (inserting a row would renumber every lesson after it).

#include "core/agenda.h"
#include "core/records.h"

#include <QDateTime>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace korvel {

// A calendar that could not be made or written; the message is Greek and shown unchanged.
class CalendarExportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr const char* CALENDAR_TIME_ZONE = "Europe/Athens";

// The UID of a block (see above): 32 hexadecimal digits of a SHA-256 and "@korvel".
std::string agenda_block_uid(const AgendaBlock& block);

// The calendar of every block of the agenda: one event each (a theory class is one event that
// names its candidates), named `calendar_name`; theory classes are placed at the school's address.
// `now` is the moment of the export (DTSTAMP). Throws CalendarExportError.
std::string agenda_calendar_text(const Agenda& agenda, const std::string& calendar_name, const SchoolFields& school,
                                 const QDateTime& now);

// The same, written to `path` (".ics" added to a name without an extension) in one step: the file
// is the whole calendar or, on failure, what it was before. Throws CalendarExportError with the
// system's reason in Greek.
void export_agenda_calendar(const std::filesystem::path& path, const Agenda& agenda, const std::string& calendar_name,
                            const SchoolFields& school, const QDateTime& now);

} // namespace korvel
