#pragma once

// "PDF εβδομάδας": the school's week on paper for the instructors and the office wall. A4
// landscape, one page per instructor (or per vehicle) and week, under the school's header as the
// declarations print it: the seven days side by side, each with its lessons in time order (times,
// candidate, category, and the vehicle or the instructor), theory classes with their number of
// candidates, double bookings in red, public holidays marked. A day too full for one page goes
// on to a page of its own for the same instructor and week.

#include "core/agenda.h"
#include "core/records.h"

#include <QDateTime>

#include <filesystem>

namespace korvel {

// Writes the agenda's lanes (agenda_lanes by `layout`), each week of its range in which the lane
// has lessons a page; an agenda with no lesson gives one page that says so. `now` is printed in
// the footers. Throws PdfExportError (the system's text, or our own Greek refusal of a path that
// names no file); nothing is left half-written.
void export_week_pdf(const std::filesystem::path& path, const Agenda& agenda, AgendaLayout layout,
                     const SchoolFields& school, const QDateTime& now);

} // namespace korvel
