// korvel-cli agenda FOLDER [--week YYYY-Www | --from DD/MM/YYYY --to DD/MM/YYYY]
//                          [--instructor NAME | --vehicle PLATE] [--json | --ics OUT.ics | --pdf OUT.pdf]
// The school's lessons in a range of dates (the current ISO week by default) from the register's
// index of the folder, brought up to date first: one line per candidate's lesson, tab separated
// (date, start, end, kind, instructor, vehicle, candidate, protocol, file), by date and time;
// --json one JSON object per line with the same fields; --ics the lessons as a calendar file;
// --pdf the week's PDF, a page per instructor (per vehicle with --vehicle) and week. Files that
// cannot be read are named on stderr. Exit status: 0 when listed or written, 1 when the calendar
// or PDF could not be written, 2 when the command line is wrong or the folder cannot be listed.

#include "app/cli_register_scan.h"
#include "app/cli_registry.h"
#include "core/agenda.h"
#include "core/date_time.h"
#include "core/utf8_path.h"
#include "exporter/agenda_calendar.h"
#include "exporter/output_path.h"
#include "exporter/pdf_export_error.h"
#include "exporter/week_pdf.h"
#include "storage/settings_store.h"

#include <QDateTime>
#include <QDir>

#include <map>
#include <optional>

namespace {

using namespace korvel;
using cli::print_error;
using cli::print_line;

constexpr const char* USAGE =
    "Χρήση: korvel-cli agenda ΦΑΚΕΛΟΣ [--week ΕΕΕΕ-Wεε | --from ΗΗ/ΜΜ/ΕΕΕΕ --to ΗΗ/ΜΜ/ΕΕΕΕ] "
    "[--instructor ΟΝΟΜΑ | --vehicle ΠΙΝΑΚΙΔΑ] [--json | --ics ΕΞΟΔΟΣ.ics | --pdf ΕΞΟΔΟΣ.pdf]";

// A wrong command line: the reason, then the usage.
struct Misuse {
    std::string reason;
};

// The command line as typed. read_arguments() checks which options may stand together;
// range_argument() and filter_argument() check the values of the dates and names.
struct Arguments {
    std::string folder;
    std::map<std::string, std::string> options; // "--week" -> value; "--json" -> ""
};

// Reads folder and options in whatever order they come, then checks the combinations once
// everything is known. The flag in KNOWN says whether an option takes a value. Throws Misuse at
// the first problem, so later code can rely on the combinations checked here.
Arguments read_arguments(const std::vector<std::string>& args) {
    static const std::map<std::string, bool> KNOWN = {{"--week", true},       {"--from", true},    {"--to", true},
                                                      {"--instructor", true}, {"--vehicle", true}, {"--json", false},
                                                      {"--ics", true},        {"--pdf", true}};
    Arguments read;
    bool have_folder = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Only a leading double dash marks an option; a word with a single dash counts as the
        // folder.
        if (arg.rfind("--", 0) != 0) {
            if (have_folder) {
                throw Misuse{"Περισσότεροι από ένας φάκελοι: «" + read.folder + "» και «" + arg + "»."};
            }
            read.folder = arg;
            have_folder = true;
            continue;
        }
        const auto known = KNOWN.find(arg);
        if (known == KNOWN.end()) {
            throw Misuse{"Άγνωστη επιλογή: " + arg};
        }
        // Without this check emplace would silently keep the first value and drop the second.
        if (read.options.contains(arg)) {
            throw Misuse{"Η επιλογή " + arg + " δόθηκε δύο φορές."};
        }
        std::string value;
        if (known->second) {
            if (i + 1 >= args.size()) {
                throw Misuse{"Η επιλογή " + arg + " θέλει τιμή."};
            }
            // Steps past the value, so that the next turn does not take it for the folder. The
            // value is accepted as it stands, even when it begins with dashes.
            value = args[++i];
        }
        read.options.emplace(arg, std::move(value));
    }
    if (!have_folder) {
        throw Misuse{"Δεν δόθηκε φάκελος έργων."};
    }
    // Refuses more than one option of a group. The message names the whole group, not just those
    // given: --json with --pdf is answered with "--json, --ics, --pdf".
    const auto together = [&](std::initializer_list<const char*> names) {
        int given = 0;
        std::string text;
        for (const char* name : names) {
            given += read.options.contains(name) ? 1 : 0;
            text += (text.empty() ? "" : ", ") + std::string(name);
        }
        if (given > 1) {
            throw Misuse{"Δίνεται μόνο ένα από τα " + text + "."};
        }
    };
    together({"--instructor", "--vehicle"});
    together({"--json", "--ics", "--pdf"});
    if (read.options.contains("--week") && (read.options.contains("--from") || read.options.contains("--to"))) {
        throw Misuse{"Δίνεται είτε --week είτε --from και --to."};
    }
    // The two answers differ exactly when one of the pair is given without the other.
    if (read.options.contains("--from") != read.options.contains("--to")) {
        throw Misuse{"Τα --from και --to δίνονται μαζί."};
    }
    return read;
}

// Takes the option's name only to say in the message which of the two dates is wrong.
QDate date_argument(const std::string& option, const std::string& text) {
    const std::optional<QDate> date = parse_date(text);
    if (!date) {
        throw Misuse{"Μη έγκυρη ημερομηνία στο " + option + ": «" + text + "» (γράψτε τη ως ΗΗ/ΜΜ/ΕΕΕΕ)."};
    }
    return *date;
}

// Chooses the dates: --week, else --from and --to, else the current week. read_arguments() has
// already refused a mixture, so the order of the tests hides no option.
DateRange range_argument(const Arguments& read) {
    if (const auto week = read.options.find("--week"); week != read.options.end()) {
        const std::optional<DateRange> range = parse_iso_week(week->second);
        if (!range) {
            throw Misuse{"Μη έγκυρη εβδομάδα: «" + week->second +
                         "» (γράψτε τη ως ΕΕΕΕ-Wεε, π.χ. 2026-W05, με εβδομάδα που έχει το έτος)."};
        }
        return *range;
    }
    if (read.options.contains("--from")) {
        const QDate first = date_argument("--from", read.options.at("--from"));
        // Looking up --to cannot fail here, as read_arguments() lets --from through only together
        // with it.
        const QDate last = date_argument("--to", read.options.at("--to"));
        // Equal dates pass, so a range may begin and end on the same day.
        if (last < first) {
            throw Misuse{"Η ημερομηνία του --to (" + format_date(last) +
                         ") είναι πριν από την ημερομηνία του --from (" + format_date(first) + ")."};
        }
        return {first, last};
    }
    return iso_week_of(QDate::currentDate());
}

AgendaFilter filter_argument(const Arguments& read) {
    // At most one of the two is present after read_arguments(), so the order of the pair does not
    // matter.
    for (const auto& [option, field, what] : {std::tuple{"--instructor", AgendaLayout::INSTRUCTOR, "όνομα εκπαιδευτή"},
                                              std::tuple{"--vehicle", AgendaLayout::VEHICLE, "πινακίδα οχήματος"}}) {
        if (const auto given = read.options.find(option); given != read.options.end()) {
            // A blank name is refused because lane_names() reads a blank filter as the whole
            // school.
            if (trimmed(given->second).empty()) {
                throw Misuse{std::string("Το ") + option + " θέλει " + what + "."};
            }
            return {field, given->second};
        }
    }
    return {};
}

// One line per lesson: a field never breaks the line or the columns.
std::string field(std::string text) {
    // Swaps one byte for another, so the length stays the same. Greek text is unharmed, since in
    // UTF-8 the bytes of a multi-byte letter are never equal to a tab or a line break.
    for (char& c : text) {
        if (c == '\t' || c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    return text;
}

std::string native_path(const std::string& path) {
    return QDir::toNativeSeparators(QString::fromStdString(path)).toStdString();
}

// Writes a line per candidate, repeating the date, times, instructor and vehicle of the block they
// share: a theory block with three candidates gives three lines.
void print_lessons(const Agenda& agenda, bool json) {
    for (const AgendaBlock& block : agenda.blocks) {
        const bool theory = block.kind == LessonKind::THEORY;
        for (const AgendaLesson& lesson : block.lessons) {
            const std::string date = format_date(block.date);
            const std::string start = format_time(block.start);
            const std::string end = format_time(block.end);
            if (json) {
                Json line = Json::object();
                line["date"] = date;
                line["start"] = start;
                line["end"] = end;
                line["kind"] = theory ? "theory" : "practice";
                line["instructor"] = block.instructor;
                line["vehicle"] = block.vehicle;
                line["candidate"] = lesson.candidate;
                line["protocol"] = lesson.protocol_number;
                line["file"] = native_path(lesson.source);
                // An indent of -1 keeps the object on one line, and line breaks inside a value are
                // escaped, so field() is not needed. The replace handler substitutes invalid
                // UTF-8, where the default one would throw and end the listing.
                print_line(line.dump(-1, ' ', false, Json::error_handler_t::replace));
            } else {
                print_line(date + "\t" + start + "\t" + end + "\t" + (theory ? "θεωρητικό" : "πρακτικό") + "\t" +
                           field(block.instructor) + "\t" + field(block.vehicle) + "\t" + field(lesson.candidate) +
                           "\t" + field(lesson.protocol_number) + "\t" + field(native_path(lesson.source)));
            }
        }
    }
}

// Who the calendar or the pages are of; a filter that found several names says so.
std::string lane_names(const Agenda& agenda, const AgendaFilter& filter, const SchoolFields& school) {
    // No filter means the whole school, under its name from the settings or a general word when
    // that is empty.
    if (trimmed(filter.text).empty()) {
        return school.school_name.empty() ? std::string("Σχολή") : school.school_name;
    }
    const std::vector<AgendaLane> lanes = agenda_lanes(agenda, filter.field);
    // A single match gives the name as the agenda holds it, which may be fuller than the text
    // typed.
    if (lanes.size() == 1) {
        return lanes.front().name;
    }
    // Several matches are all kept in the agenda. The notice lists them, while the title falls
    // back to the text typed.
    if (lanes.size() > 1) {
        std::string names;
        for (const AgendaLane& lane : lanes) {
            names += (names.empty() ? "" : "; ") + lane.name;
        }
        print_error("Το «" + trimmed(filter.text) + "» ταιριάζει σε " + std::to_string(lanes.size()) +
                    (filter.field == AgendaLayout::INSTRUCTOR ? " εκπαιδευτές" : " οχήματα") +
                    ", που περιλαμβάνονται όλα: " + names + ".");
    }
    return trimmed(filter.text);
}

// Checks the command line and the output path, refreshes the register, builds the agenda, then
// prints or exports it. Bad input is thus refused before any folder is scanned.
int agenda_command(const std::vector<std::string>& args) {
    Arguments read;
    DateRange range;
    AgendaFilter filter;
    std::optional<std::filesystem::path> ics;
    std::optional<std::filesystem::path> pdf;
    try {
        read = read_arguments(args);
        range = range_argument(read);
        filter = filter_argument(read);
    } catch (const Misuse& misuse) {
        print_error(misuse.reason);
        print_error(USAGE);
        return cli::EXIT_BAD_INPUT;
    }
    // An output that names no file is refused before the folder is read, a folder as named (a folder
    // "Έγγραφα" must not become "Έγγραφα.ics").
    for (const auto& [option, extension, target] :
         {std::tuple{"--ics", ".ics", &ics}, std::tuple{"--pdf", ".pdf", &pdf}}) {
        if (const auto given = read.options.find(option); given != read.options.end()) {
            // InputError is thrown outside the try above, so it leaves this function without the
            // usage text: the options were right, only the path was not.
            if (const auto problem = output_path_problem(path_of_utf8(given->second))) {
                throw cli::InputError("Μη έγκυρη έξοδος «" + given->second + "»: " + *problem);
            }
            *target = cli::output_path_argument(given->second, extension);
        }
    }

    // Files that could not be read are reported, but do not stop the command or change its exit
    // status; the lessons of the others are still listed.
    const RegisterRefresh refresh = cli::refresh_register_folder(read.folder);
    for (const RegisterFile& file : refresh.files) {
        if (!file.error.empty()) {
            print_error("Δεν διαβάστηκε και δεν περιλήφθηκε: " + native_path(file.path) + ": " + file.error);
        }
    }
    // Julian days are consecutive whole numbers, so a Monday to Sunday week has a last day of
    // first + 6, across the end of a month or year too.
    const qint64 first = range.first.toJulianDay();
    const qint64 last = range.last.toJulianDay();
    const std::vector<BookingBlock> practice =
        register_bookings_between(refresh.files, RegisterLessons::PRACTICE, first, last);
    const std::vector<BookingBlock> theory =
        register_bookings_between(refresh.files, RegisterLessons::THEORY, first, last);
    const Agenda agenda = build_agenda(practice, theory, {range, filter});

    // The listing ends here, before the settings are loaded, as only the exports use the school's
    // details.
    if (!ics && !pdf) {
        print_lessons(agenda, read.options.contains("--json"));
        return cli::EXIT_DONE;
    }
    const Settings settings = load_settings();
    // The name goes only into the calendar's title, but the call matters for the PDF as well: it
    // prints the notice when the filter matches several names.
    const std::string name = lane_names(agenda, filter, settings.school);
    try {
        // read_arguments() refuses --ics together with --pdf, so in the else branch pdf is set.
        if (ics) {
            export_agenda_calendar(*ics, agenda, "Μαθήματα: " + name, settings.school, QDateTime::currentDateTime());
        } else {
            // The filter's field decides whether pages go by instructor or by vehicle; without a
            // filter it is the default of AgendaFilter.
            export_week_pdf(*pdf, agenda, filter.field, settings.school, QDateTime::currentDateTime());
        }
    } catch (const CalendarExportError& error) {
        print_error(std::string("Αποτυχία εξαγωγής: ") + error.what());
        return cli::EXIT_FAILED;
    } catch (const PdfExportError& error) {
        print_error(std::string("Αποτυχία εξαγωγής: ") + error.what());
        return cli::EXIT_FAILED;
    }
    return cli::EXIT_DONE;
}

// Built during static initialisation, which ties the word "agenda" to the function without a call
// from elsewhere in this file.
const cli::Registration registration("agenda", agenda_command);

} // namespace
