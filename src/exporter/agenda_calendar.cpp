/*
 * Turns an agenda into iCalendar text through libical and writes that text to disk. The text is
 * built as one component tree: a calendar root holds the Athens time zone and one event for each
 * block that has lessons, and freeing the root frees what was attached to it. Calls to libical go
 * through a table of function pointers that is bound on first use, so a library that fails to load
 * surfaces as a CalendarExportError on the first export. Event wording and event identity are
 * worked out separately, so a changed description does not change the UID. The export function
 * checks the path, composes the whole text and only then touches the disk.
 */
#include "exporter/agenda_calendar.h"

#include "core/date_time.h"
#include "core/native_module.h"
#include "core/system_error_text.h"
#include "core/temporary_file.h"
#include "core/utf8_path.h"
#include "exporter/document_project.h"
#include "exporter/output_path.h"

#include <QCryptographicHash>
#include <QTimeZone>

#include <libical/ical.h>
#include <memory>
#include <unordered_map>

namespace korvel {

namespace {

// libical brings ICU with it; only a calendar needs them, so they are loaded with the first
// calendar (through a module that links them) instead of with every program. Windows links the
// library itself.
#define KORVEL_ICAL_FUNCTIONS(X)                                                                                       \
    X(icalcomponent_new_vcalendar)                                                                                     \
    X(icalcomponent_new_vtimezone)                                                                                     \
    X(icalcomponent_new_xstandard)                                                                                     \
    X(icalcomponent_new_xdaylight)                                                                                     \
    X(icalcomponent_new_vevent)                                                                                        \
    X(icalcomponent_add_component)                                                                                     \
    X(icalcomponent_add_property)                                                                                      \
    X(icalcomponent_as_ical_string_r)                                                                                  \
    X(icalcomponent_free)                                                                                              \
    X(icalproperty_new_version)                                                                                        \
    X(icalproperty_new_prodid)                                                                                         \
    X(icalproperty_new_calscale)                                                                                       \
    X(icalproperty_new_method)                                                                                         \
    X(icalproperty_new_tzid)                                                                                           \
    X(icalproperty_new_tzname)                                                                                         \
    X(icalproperty_new_tzoffsetfrom)                                                                                   \
    X(icalproperty_new_tzoffsetto)                                                                                     \
    X(icalproperty_new_rrule)                                                                                          \
    X(icalproperty_new_dtstart)                                                                                        \
    X(icalproperty_new_dtend)                                                                                          \
    X(icalproperty_new_dtstamp)                                                                                        \
    X(icalproperty_new_uid)                                                                                            \
    X(icalproperty_new_summary)                                                                                        \
    X(icalproperty_new_description)                                                                                    \
    X(icalproperty_new_location)                                                                                       \
    X(icalproperty_new_transp)                                                                                         \
    X(icalproperty_new_x)                                                                                              \
    X(icalproperty_set_x_name)                                                                                         \
    X(icalproperty_add_parameter)                                                                                      \
    X(icalparameter_new_tzid)                                                                                          \
    X(icalrecurrencetype_from_string)                                                                                  \
    X(icaltime_null_time)                                                                                              \
    X(icaltimezone_get_utc_timezone)                                                                                   \
    X(icalmemory_free_buffer)

// One pointer for each name in the list above, typed from libical's own header, so a call through
// the table is checked like a direct one. decltype does not evaluate its operand, so this struct
// alone does not make the program need the library at link time. A newly used libical function has
// to be added to the list first.
struct IcalLibrary {
#define KORVEL_ICAL_POINTER(name) decltype(&::name) name = nullptr;
    KORVEL_ICAL_FUNCTIONS(KORVEL_ICAL_POINTER)
#undef KORVEL_ICAL_POINTER
};

// The table is bound once, on the first call, and shared afterwards; C++ makes other threads wait
// while a function's static is being initialised. If binding throws, the static stays
// uninitialised, so the next call tries again rather than handing out a half-filled table.
const IcalLibrary& ical() {
    try {
        static const IcalLibrary library = [] {
            IcalLibrary bound;
#ifdef _WIN32
#define KORVEL_ICAL_BIND(name) bound.name = &::name;
#else
// #name turns the list entry into the symbol's text, so the pointer and the symbol looked up for
// it cannot differ in name.
#define KORVEL_ICAL_BIND(name) native_module_bind(bound.name, "libkorvel_ical.so", #name);
#endif
            KORVEL_ICAL_FUNCTIONS(KORVEL_ICAL_BIND)
#undef KORVEL_ICAL_BIND
            return bound;
        }();
        return library;
    } catch (const NativeModuleError& error) {
        // Callers of the exporter handle one error type, so a loading failure is rethrown as
        // theirs with its message kept.
        throw CalendarExportError(error.what());
    }
}

// Only the root calendar is held this way. icalcomponent_free also frees the attached properties
// and subcomponents, so giving an attached child its own Component would free it twice.
struct ComponentFree {
    void operator()(icalcomponent* component) const { ical().icalcomponent_free(component); }
};
using Component = std::unique_ptr<icalcomponent, ComponentFree>;

// Passes a new component through unchanged, so that a creation call can be wrapped where it is
// used and a null never reaches the calls that follow.
icalcomponent* made(icalcomponent* component) {
    if (component == nullptr) {
        throw CalendarExportError("Δεν ήταν δυνατή η σύνθεση του ημερολογίου (δεν υπάρχει αρκετή μνήμη).");
    }
    return component;
}

// A property into a component; libical gives none only when it has no memory left.
void add(icalcomponent* component, icalproperty* property) {
    if (property == nullptr) {
        throw CalendarExportError("Δεν ήταν δυνατή η σύνθεση του ημερολογίου (δεν υπάρχει αρκετή μνήμη).");
    }
    // From here the component owns the property and frees it with itself; the caller must not free
    // it.
    ical().icalcomponent_add_property(component, property);
}

// Minutes count from midnight: 1050 gives 17:30. The null time supplies zero seconds and no zone,
// so the value is a bare wall-clock time until a caller adds a zone or a TZID. Clearing is_date
// keeps it a date-time instead of a whole day.
icaltimetype local_time(const QDate& date, int minutes) {
    icaltimetype time = ical().icaltime_null_time();
    time.year = date.year();
    time.month = date.month();
    time.day = date.day();
    time.hour = minutes / 60;
    time.minute = minutes % 60;
    time.is_date = 0;
    return time;
}

// A date-time of the school's own zone: local time with TZID, which names the VTIMEZONE below.
icalproperty* zoned(icalproperty* property) {
    // A null goes through untouched, so that add() around this call reports the lack of memory in
    // one place.
    if (property != nullptr) {
        ical().icalproperty_add_parameter(property, ical().icalparameter_new_tzid(CALENDAR_TIME_ZONE));
    }
    return property;
}

// Europe/Athens as the European Union's summer-time rule has it since 1996: EET (+02:00), and
// EEST (+03:00) from 03:00 on the last Sunday of March to 04:00 on the last Sunday of October.
icalcomponent* athens_time_zone() {
    // The result is a plain pointer that the caller has to attach to the calendar, which then owns
    // it.
    const IcalLibrary& l = ical();
    icalcomponent* zone = made(l.icalcomponent_new_vtimezone());
    add(zone, l.icalproperty_new_tzid(CALENDAR_TIME_ZONE));
    // Offsets are in seconds east of UTC, before and after the change. Month, day and hour give
    // the first onset in 1970, with the hour read on the clock as it stood before the change.
    struct Observance {
        icalcomponent* (*make)();
        const char* name;
        int from;
        int to;
        int month;
        int day;
        int hour;
    };
    // Both changes fall at the same instant: 03:00 at +02:00 and 04:00 at +03:00 are each 01:00
    // UTC. That is why the hours differ, and why each must be read with its own "from" offset. The
    // dates 29 March and 25 October 1970 are both Sundays.
    const Observance observances[] = {
        {l.icalcomponent_new_xdaylight, "EEST", 2 * 3600, 3 * 3600, 3, 29, 3},
        {l.icalcomponent_new_xstandard, "EET", 3 * 3600, 2 * 3600, 10, 25, 4},
    };
    for (const Observance& o : observances) {
        icalcomponent* part = made(o.make());
        add(part, l.icalproperty_new_tzname(o.name));
        add(part, l.icalproperty_new_tzoffsetfrom(o.from));
        add(part, l.icalproperty_new_tzoffsetto(o.to));
        // A first onset on the rule (the last Sundays of March and October 1970), as calendar
        // programs write theirs; the rule then gives every year's.
        add(part, l.icalproperty_new_dtstart(local_time(QDate(1970, o.month, o.day), o.hour * 60)));
        // BYDAY=-1SU means the last Sunday of the month. The month in the rule must agree with the
        // onset's month in the table, or the first onset would not be an occurrence of its own
        // rule.
        add(part, l.icalproperty_new_rrule(l.icalrecurrencetype_from_string(
                      o.month == 3 ? "FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU" : "FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU")));
        l.icalcomponent_add_component(zone, part);
    }
    return zone;
}

// An empty value gives no line at all, so a description never shows a caption with nothing after
// it. Each line carries its own line break, which lets the results simply be added together.
std::string line_if(const char* caption, const std::string& value) {
    return value.empty() ? std::string() : std::string(caption) + value + "\n";
}

// Plain text with ordinary line breaks; libical does the escaping that iCalendar asks for when it
// writes the properties.
struct EventText {
    std::string summary;
    std::string description;
    std::string location;
};

// The block must have at least one lesson, because the practice branch reads the first one;
// agenda_calendar_text skips empty blocks before calling this.
EventText event_text(const AgendaBlock& block, const SchoolFields& school) {
    EventText text;
    if (block.kind == LessonKind::THEORY) {
        const std::size_t count = block.lessons.size();
        const std::string categories = agenda_block_categories(block);
        // One lesson takes the singular, as in "Θεωρία: 1 υποψήφιος (B)"; other counts take the
        // plural. Without categories the brackets go too.
        text.summary = "Θεωρία: " + std::to_string(count) + (count == 1 ? " υποψήφιος" : " υποψήφιοι") +
                       (categories.empty() ? "" : " (" + categories + ")");
        text.description = line_if("Εκπαιδευτής: ", block.instructor) + "Υποψήφιοι:\n";
        for (const AgendaLesson& lesson : block.lessons) {
            // The protocol number and the category share one pair of brackets, and the comma
            // appears only when both exist: "12" and "B" give "(12, κατηγορία B)", while neither
            // gives no brackets.
            std::string details = lesson.protocol_number;
            if (!lesson.category.empty()) {
                details += (details.empty() ? "" : ", ") + std::string("κατηγορία ") + lesson.category;
            }
            text.description += "- " + lesson.candidate + (details.empty() ? "" : " (" + details + ")") + "\n";
        }
        text.location = safe_text(school.school_address);
    } else {
        // A practice event is described by its first lesson alone.
        const AgendaLesson& lesson = block.lessons.front();
        text.summary =
            "Πρακτικό: " + lesson.candidate + (lesson.category.empty() ? "" : ", κατηγορία " + lesson.category);
        text.description = line_if("Υποψήφιος: ", lesson.candidate) + line_if("Πρωτόκολλο: ", lesson.protocol_number) +
                           line_if("Κατηγορία: ", lesson.category) + line_if("Όχημα: ", block.vehicle) +
                           line_if("Εκπαιδευτής: ", block.instructor);
        for (const std::string& clash : block.clashes) {
            text.description += "Διπλή κράτηση: " + clash + "\n";
        }
        text.location = block.vehicle.empty() ? std::string() : "Όχημα " + block.vehicle;
    }
    // Applies to both kinds, so it stands after the branches and becomes the last line.
    if (block.holiday) {
        text.description += "Αργία.\n";
    }
    // The lines above end in a line break, and the last one would show as a blank line. The test
    // for empty comes first because back() needs a character; a practice block with none of its
    // fields filled in reaches this point with no text.
    if (!text.description.empty() && text.description.back() == '\n') {
        text.description.pop_back();
    }
    return text;
}

} // namespace

std::string agenda_block_uid(const AgendaBlock& block) {
    std::string identity;
    if (block.kind == LessonKind::THEORY) {
        // The leading word keeps a class and a practical lesson apart even when the rest matches.
        // The \x1f between the parts marks where each ends, so "ab" with "c" differs from "a" with
        // "bc". Each literal stops right after it, since a hex escape would swallow a following
        // hex digit.
        identity = "theory\x1f" + block.instructor_key;
    } else {
        const AgendaLesson& lesson = block.lessons.front();
        identity = "practice\x1f" + (lesson.protocol_number.empty() ? lesson.candidate : lesson.protocol_number);
    }
    // These formats are part of the identity: changing either, or the order of the parts, gives
    // existing lessons new UIDs, and calendars would then add second events.
    identity += "\x1f" + format_iso_date(block.date) + "\x1f" + format_time(block.start);
    // SHA-256 gives 64 hexadecimal digits, of which the first 32 (128 bits) are kept. Hashing also
    // keeps the candidate's name and protocol number from standing readable in the UID.
    const QByteArray digest =
        QCryptographicHash::hash(QByteArrayView(identity.data(), identity.size()), QCryptographicHash::Sha256)
            .toHex()
            .left(32);
    return digest.toStdString() + "@korvel";
}

std::string agenda_calendar_text(const Agenda& agenda, const std::string& calendar_name, const SchoolFields& school,
                                 const QDateTime& now) {
    const IcalLibrary& l = ical();
    const Component calendar(made(l.icalcomponent_new_vcalendar()));
    add(calendar.get(), l.icalproperty_new_prodid("-//Korvel Vazaro Dazav//Πρόγραμμα μαθημάτων//EL"));
    add(calendar.get(), l.icalproperty_new_version("2.0"));
    add(calendar.get(), l.icalproperty_new_calscale("GREGORIAN"));
    add(calendar.get(), l.icalproperty_new_method(ICAL_METHOD_PUBLISH));
    // The name and zone that the common calendar programs show for a subscribed file.
    for (const auto& [name, value] : {std::pair<const char*, std::string>{"X-WR-CALNAME", calendar_name},
                                      std::pair<const char*, std::string>{"X-WR-TIMEZONE", CALENDAR_TIME_ZONE}}) {
        if (!value.empty()) {
            // The property is added before it is named because add() checks for null;
            // icalproperty_set_x_name therefore gets a real property.
            icalproperty* property = l.icalproperty_new_x(value.c_str());
            add(calendar.get(), property);
            l.icalproperty_set_x_name(property, name);
        }
    }
    l.icalcomponent_add_component(calendar.get(), athens_time_zone());

    // DTSTAMP has to be in UTC, and the zone set below makes libical write the closing Z. An
    // export at 09:05:30 in Athens in summer is stamped 06:05:30Z. local_time takes whole minutes,
    // so the seconds are filled in afterwards.
    const QDateTime utc = now.toUTC();
    icaltimetype stamp = local_time(utc.date(), utc.time().hour() * 60 + utc.time().minute());
    stamp.second = utc.time().second();
    stamp.zone = l.icaltimezone_get_utc_timezone();
    std::unordered_map<std::string, int> uses;
    for (const AgendaBlock& block : agenda.blocks) {
        // A block without lessons has nothing to name or identify, and both helpers below may read
        // its first lesson.
        if (block.lessons.empty()) {
            continue;
        }
        // Attached at once, while still empty, so that the calendar frees it if a later step
        // throws.
        icalcomponent* event = made(l.icalcomponent_new_vevent());
        l.icalcomponent_add_component(calendar.get(), event);
        // Two blocks of one identity (the same candidate in two files, say) stay two events.
        std::string uid = agenda_block_uid(block);
        // The count is kept under the plain UID, before a suffix is added: the first use stays as
        // it is, the second ends in "-2", the third in "-3". The suffix depends on the order of
        // the blocks, so a reordering can swap the UIDs of such twins.
        if (const int use = ++uses[uid]; use > 1) {
            uid += "-" + std::to_string(use);
        }
        add(event, l.icalproperty_new_uid(uid.c_str()));
        add(event, l.icalproperty_new_dtstamp(stamp));
        add(event, zoned(l.icalproperty_new_dtstart(local_time(block.date, block.start))));
        add(event, zoned(l.icalproperty_new_dtend(local_time(block.date, block.end))));
        const EventText text = event_text(block, school);
        add(event, l.icalproperty_new_summary(text.summary.c_str()));
        if (!text.description.empty()) {
            add(event, l.icalproperty_new_description(text.description.c_str()));
        }
        if (!text.location.empty()) {
            add(event, l.icalproperty_new_location(text.location.c_str()));
        }
        // Opaque marks the time as busy in the calendar that imports it.
        add(event, l.icalproperty_new_transp(ICAL_TRANSP_OPAQUE));
    }
    char* written = l.icalcomponent_as_ical_string_r(calendar.get());
    if (written == nullptr) {
        throw CalendarExportError("Δεν ήταν δυνατή η σύνθεση του ημερολογίου (δεν υπάρχει αρκετή μνήμη).");
    }
    // The _r call hands its buffer to the caller, so the text is copied out before the buffer is
    // released.
    std::string text(written);
    l.icalmemory_free_buffer(written);
    return text;
}

void export_agenda_calendar(const std::filesystem::path& path, const Agenda& agenda, const std::string& calendar_name,
                            const SchoolFields& school, const QDateTime& now) {
    // A folder is refused as named: "Έγγραφα" with a folder of that name must not become "Έγγραφα.ics".
    const std::filesystem::path out = with_default_extension(path, ".ics");
    // Given "lessons", both "lessons" and "lessons.ics" are checked; with an extension already
    // there the two are the same. The message quotes the path as the user gave it.
    for (const std::filesystem::path& named : {path, out}) {
        if (const auto problem = output_path_problem(named)) {
            throw CalendarExportError("Μη έγκυρη έξοδος «" + utf8_of(path) + "»: " + *problem);
        }
    }
    // Composed in full before a temporary file exists, so a failure here leaves the disk
    // untouched.
    const std::string text = agenda_calendar_text(agenda, calendar_name, school, now);
    try {
        // The text goes to the temporary file first, and publish() then puts it in place at the
        // output path. If write() throws, publish() is not reached and an existing calendar stays
        // as it was.
        TemporaryFile temporary(out);
        temporary.write(text);
        temporary.publish();
    } catch (const std::system_error& error) {
        throw CalendarExportError("Δεν ήταν δυνατή η εγγραφή του αρχείου «" + utf8_of(out) +
                                  "»: " + system_error_text(error.code()) + ".");
    }
}

} // namespace korvel
