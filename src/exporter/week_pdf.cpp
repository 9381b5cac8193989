/*
 * Draws a week timetable, with one column per day and one card per lesson block, for each lane of
 * an agenda. Blocks become measured cards, which are grouped by week and weekday and then consumed
 * from queues, page after page, until the week is empty. Measuring and drawing share the same
 * width and size constants, so a change to one side must be made on the other. An agenda that
 * produces no page gets a single page with a notice. Footers are added last, over all the pages.
 */
#include "exporter/week_pdf.h"

#include "core/date_time.h"
#include "core/text_join.h"
#include "exporter/declaration_page.h"
#include "exporter/document_project.h"
#include "exporter/output_path.h"
#include "exporter/pdf_export_error.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <map>

namespace korvel {

namespace {

using namespace declaration;

constexpr double RIGHT = PAGE_WIDTH - MARGIN;
constexpr double DAYS_TOP = 106;
constexpr double DAY_HEADER_HEIGHT = 24;
// 106 + 24 + 3 = 133: the cards start 3 below the day headers.
constexpr double BODY_TOP = DAYS_TOP + DAY_HEADER_HEIGHT + 3;
constexpr double BODY_BOTTOM = PAGE_HEIGHT - 24;
constexpr double COLUMN_WIDTH = (RIGHT - MARGIN) / 7;
constexpr double CARD_GAP = 3;
constexpr double CARD_PADDING = 2.5;
constexpr double TIME_SIZE = 7.6;
constexpr double TEXT_SIZE = 6.9;
// The width left for text in a card: the card is 4 narrower than its column, has 2.5 of padding on
// each side, and 1 is kept in reserve, so 10 less than the column in all. It must follow the card
// edges in draw_card, or the line counts no longer match what is drawn.
constexpr double TEXT_WIDTH = COLUMN_WIDTH - 4 - 2 * CARD_PADDING - 1;

constexpr Rgb CLASH_RED{0.75, 0.08, 0.08};
constexpr Rgb CLASH_FILL{1.0, 0.91, 0.91};
constexpr Rgb HOLIDAY{0.55, 0.18, 0.10};
constexpr Rgb THEORY_FILL{0.92, 0.95, 0.99};
constexpr Rgb OUTSIDE{0.93, 0.93, 0.93};

// One lesson as the page shows it: a bold time line over a few lines of text.
struct Card {
    std::string time;
    std::vector<std::string> lines;
    bool theory = false;
    bool clash = false;
    double height = 0;
};

std::string or_dash(const std::string& text) {
    return text.empty() ? "—" : text;
}

// How many lines a text takes in a card: its wrapped lines, and a word too wide for the card
// broken over as many lines as it needs (as the canvas breaks it).
std::size_t line_count(const PdfCanvas& canvas, const std::string& text) {
    std::size_t count = 0;
    for (const std::string& line : canvas.wrap_text(text, TEXT_WIDTH, TEXT_SIZE)) {
        const double width = canvas.text_width(line, TEXT_SIZE);
        count += std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(width / TEXT_WIDTH)));
    }
    return std::max<std::size_t>(count, 1);
}

// Builds the texts first and then the height from them, so a line added after the count would not
// have room. A block that isn't theory must hold at least one lesson, because its first lesson is
// read without a check.
Card card_of(const PdfCanvas& canvas, const AgendaBlock& block, AgendaLayout layout) {
    Card card;
    card.time = format_time(block.start) + " – " + format_time(block.end);
    card.theory = block.kind == LessonKind::THEORY;
    card.clash = block.clash();
    if (card.theory) {
        // A theory block is one card however many candidates attend; only their number and
        // categories are shown.
        const std::size_t count = block.lessons.size();
        card.lines.push_back("Θεωρία · " + std::to_string(count) + (count == 1 ? " υποψήφιος" : " υποψήφιοι"));
        const std::string categories = agenda_block_categories(block);
        if (!categories.empty()) {
            card.lines.push_back("Κατηγορία " + categories);
        }
    } else {
        const AgendaLesson& lesson = block.lessons.front();
        card.lines.push_back(or_dash(lesson.candidate));
        card.lines.push_back("Κατηγορία " + or_dash(lesson.category));
        // The card names the resource that the lane doesn't: the vehicle on an instructor's page,
        // the instructor on a vehicle's page.
        card.lines.push_back(layout == AgendaLayout::INSTRUCTOR ? "Όχημα " + or_dash(block.vehicle)
                                                                : "Εκπαιδευτής: " + or_dash(block.instructor));
        if (card.clash) {
            // Both flags are tested first, then the instructor's; what remains is taken as a clash
            // of the vehicle. Theory cards get no such line and show a clash by colour alone.
            card.lines.push_back(block.instructor_clash && block.vehicle_clash ? "ΔΙΠΛΗ ΚΡΑΤΗΣΗ (εκπαιδευτής, όχημα)"
                                 : block.instructor_clash ? "ΔΙΠΛΗ ΚΡΑΤΗΣΗ (εκπαιδευτής)"
                                                          : "ΔΙΠΛΗ ΚΡΑΤΗΣΗ (όχημα)");
        }
    }
    std::size_t lines = 0;
    for (const std::string& line : card.lines) {
        lines += line_count(canvas, line);
    }
    // Padding above and below, one time line, the counted text lines and 1 spare. With three text
    // lines that is 5 + (7.6 + 3 × 6.9) × LINE_HEIGHT_FACTOR + 1, or 6 + 28.3 ×
    // LINE_HEIGHT_FACTOR.
    card.height = 2 * CARD_PADDING + TIME_SIZE * LINE_HEIGHT_FACTOR + lines * TEXT_SIZE * LINE_HEIGHT_FACTOR + 1;
    return card;
}

void draw_card(PdfCanvas& canvas, double x0, double y, const Card& card) {
    const double x1 = x0 + COLUMN_WIDTH - 4;
    const Rgb border = card.clash ? CLASH_RED : ROW_BORDER;
    // A clash takes precedence over the theory colour, so a theory class in a double booking is
    // red too.
    const Rgb fill = card.clash ? CLASH_FILL : card.theory ? THEORY_FILL : WHITE;
    canvas.rect({x0, y, x1, y + card.height}, border, fill, card.clash ? 1.1 : 0.55);
    const double time_bottom = y + CARD_PADDING + TIME_SIZE * LINE_HEIGHT_FACTOR;
    canvas.draw_textbox({x0 + CARD_PADDING, y + CARD_PADDING, x1 - CARD_PADDING, time_bottom + 1}, card.time,
                        REGULAR_FONT, TIME_SIZE, card.clash ? CLASH_RED : DARK, TextAlign::Left, true);
    std::string body;
    for (const std::string& line : card.lines) {
        body += (body.empty() ? "" : "\n") + line;
    }
    // All the lines go into one box that ends at the card's edge, which is why the height from
    // card_of has to cover their wrapped total.
    canvas.draw_textbox({x0 + CARD_PADDING, time_bottom, x1 - CARD_PADDING, y + card.height}, body, REGULAR_FONT,
                        TEXT_SIZE, card.clash ? CLASH_RED : ROW_TEXT);
}

std::string range_text(const QDate& first, const QDate& last) {
    return format_date(first) + " – " + format_date(last);
}

// The header of a lane's page: the school, the week, the instructor or vehicle.
void draw_page_header(PdfCanvas& canvas, const SchoolFields& school, const QDate& monday, const std::string& lane,
                      bool continued, std::size_t lessons) {
    draw_school_header(canvas, school);
    canvas.draw_textbox({MARGIN, 69, RIGHT, 86},
                        "ΠΡΟΓΡΑΜΜΑ ΕΒΔΟΜΑΔΑΣ " + iso_week_text(monday) + " (" + range_text(monday, monday.addDays(6)) +
                            ")",
                        REGULAR_FONT, 11.5, DARK, TextAlign::Centre, true);
    std::string caption = lane + (continued ? " (συνέχεια)" : "");
    // An empty lane marks the page of an agenda without lessons, where a count would be pointless.
    // For other pages the count is that of the whole week's cards, so a theory class counts as one
    // lesson.
    if (!lane.empty()) {
        caption +=
            "   |   " + std::to_string(lessons) + (lessons == 1 ? " μάθημα την εβδομάδα" : " μαθήματα την εβδομάδα");
    }
    canvas.draw_textbox({MARGIN, 88, RIGHT, 102}, caption, REGULAR_FONT, 9.5, BLACK, TextAlign::Left, true);
}

// Draws the whole grid behind the cards, so it has to run before any card of the page. Days of the
// week that fall outside the agenda's range stay visible but grey: with a range from Wednesday to
// Friday, Monday, Tuesday, Saturday and Sunday are shaded.
void draw_day_headers(PdfCanvas& canvas, const Agenda& agenda, const QDate& monday) {
    for (int i = 0; i < 7; ++i) {
        const QDate date = monday.addDays(i);
        const double x0 = MARGIN + i * COLUMN_WIDTH;
        const PdfRect cell{x0, DAYS_TOP, x0 + COLUMN_WIDTH, DAYS_TOP + DAY_HEADER_HEIGHT};
        const bool inside = date >= agenda.range.first && date <= agenda.range.last;
        const auto day =
            std::find_if(agenda.days.begin(), agenda.days.end(), [&](const AgendaDay& d) { return d.date == date; });
        // A day absent from the agenda's list is treated as no holiday.
        const bool holiday = day != agenda.days.end() && day->holiday;
        canvas.rect(cell, DARK, inside ? (holiday ? HOLIDAY : DARK) : OUTSIDE, 0.7);
        const std::string text = std::string(greek_day_name(date.dayOfWeek())) + " " + format_date(date) +
                                 (holiday  ? "\nΑργία"
                                  : inside ? ""
                                           : "\nεκτός περιόδου");
        canvas.draw_textbox({cell.x0 + 2, cell.y0 + 3, cell.x1 - 2, cell.y1 - 1}, text, REGULAR_FONT, 7.4,
                            inside ? WHITE : GRAY, TextAlign::Centre, true);
        if (!inside) {
            // The shading starts right at the bottom of the header cell, 3 above BODY_TOP, and
            // leaves no white strip between them.
            canvas.rect({x0, BODY_TOP - 3, x0 + COLUMN_WIDTH, BODY_BOTTOM}, std::nullopt, OUTSIDE, 0);
        }
    }
    // Seven columns need eight vertical lines. They are drawn after the shading, which would
    // otherwise cover them.
    for (int i = 0; i <= 7; ++i) {
        const double x = MARGIN + i * COLUMN_WIDTH;
        canvas.line(x, DAYS_TOP + DAY_HEADER_HEIGHT, x, BODY_BOTTOM, ROW_BORDER, 0.4);
    }
    canvas.line(MARGIN, BODY_BOTTOM, RIGHT, BODY_BOTTOM, ROW_BORDER, 0.4);
}

// A lane's week: its cards day by day, on as many pages as the fullest day needs.
void draw_lane_week(PdfCanvas& canvas, const Agenda& agenda, const SchoolFields& school, const std::string& lane,
                    const QDate& monday, std::array<std::deque<Card>, 7> days) {
    // Counted before the queues are emptied, so that continuation pages repeat the week's full
    // total instead of what is left.
    std::size_t lessons = 0;
    for (const std::deque<Card>& day : days) {
        lessons += day.size();
    }
    bool continued = false;
    // Every page takes at least one card from each day that still has some, so the loop ends. The
    // second condition gives a week without cards one page as well.
    while (std::any_of(days.begin(), days.end(), [](const std::deque<Card>& d) { return !d.empty(); }) || !continued) {
        canvas.add_page();
        draw_page_header(canvas, school, monday, lane, continued, lessons);
        draw_day_headers(canvas, agenda, monday);
        for (std::size_t i = 0; i < days.size(); ++i) {
            // The offset of 2 centres the card, which is 4 narrower than the column.
            const double x0 = MARGIN + static_cast<double>(i) * COLUMN_WIDTH + 2;
            double y = BODY_TOP;
            bool first = true;
            while (!days[i].empty()) {
                Card& card = days[i].front();
                // A card that doesn't fit waits for the next page, and the later cards of that day
                // wait behind it, which keeps their order. Other days go on filling their own
                // columns.
                if (y + card.height > BODY_BOTTOM - 2) {
                    if (!first) {
                        break;
                    }
                    // Taller than a whole day: drawn as far as the page goes (its text shrinks).
                    card.height = BODY_BOTTOM - 2 - y;
                }
                draw_card(canvas, x0, y, card);
                // The card is a reference into the queue, so its height must be read before
                // pop_front removes it.
                y += card.height + CARD_GAP;
                days[i].pop_front();
                first = false;
            }
        }
        continued = true;
    }
}

std::string lane_title(const AgendaLane& lane, AgendaLayout layout) {
    if (layout == AgendaLayout::INSTRUCTOR) {
        return "ΕΚΠΑΙΔΕΥΤΗΣ: " + (lane.name.empty() ? std::string("χωρίς εκπαιδευτή") : lane.name);
    }
    return "ΟΧΗΜΑ: " + (lane.name.empty() ? std::string("χωρίς όχημα") : lane.name);
}

} // namespace

void export_week_pdf(const std::filesystem::path& path, const Agenda& agenda, AgendaLayout layout,
                     const SchoolFields& school, const QDateTime& now) {
    // A folder is refused as named: "Έγγραφα" with a folder of that name must not become "Έγγραφα.pdf".
    if (const auto problem = output_path_problem(path)) {
        throw PdfExportError(*problem);
    }
    const std::filesystem::path out = pdf_output_path(path);
    // The canvas is needed before any card is built, because cards are measured with its fonts.
    PdfCanvas canvas(find_system_fonts());
    const std::vector<AgendaLane> lanes = agenda_lanes(agenda, layout);
    for (const AgendaLane& lane : lanes) {
        // The lane's cards by the Monday of their week, then by day.
        std::map<qint64, std::array<std::deque<Card>, 7>> weeks;
        for (const std::size_t index : lane.blocks) {
            const AgendaBlock& block = agenda.blocks[index];
            const QDate monday = iso_week_of(block.date).first;
            // Qt numbers the days from Monday as 1 to Sunday as 7, so the index runs from 0 to 6;
            // an invalid date gives 0 and must not get here. The Julian day as key puts the weeks
            // in date order, and each day keeps the order of lane.blocks.
            weeks[monday.toJulianDay()][static_cast<std::size_t>(block.date.dayOfWeek() - 1)].push_back(
                card_of(canvas, block, layout));
        }
        for (auto& [monday, days] : weeks) {
            // The queues are moved because the callee empties its copy and the map doesn't need
            // them again.
            draw_lane_week(canvas, agenda, school, lane_title(lane, layout), QDate::fromJulianDay(monday),
                           std::move(days));
        }
    }
    // Reached when no lane had a block. The grid shows the week in which the range starts, or the
    // week of `now` when the range has no valid start.
    if (canvas.page_count() == 0) {
        const QDate monday = iso_week_of(agenda.range.first.isValid() ? agenda.range.first : now.date()).first;
        canvas.add_page();
        draw_page_header(canvas, school, monday, "", false, 0);
        draw_day_headers(canvas, agenda, monday);
        canvas.draw_textbox({MARGIN, BODY_TOP + 20, RIGHT, BODY_TOP + 40},
                            "Δεν υπάρχουν μαθήματα " +
                                (agenda.range.first.isValid() ? "από " + format_date(agenda.range.first) + " έως " +
                                                                    format_date(agenda.range.last)
                                                              : std::string("στην περίοδο")) +
                                ".",
                            REGULAR_FONT, 11, GRAY, TextAlign::Centre, true);
    }
    draw_footers(canvas, now);
    canvas.set_information({"Πρόγραμμα εβδομάδας " + range_text(agenda.range.first, agenda.range.last),
                            safe_text(school.school_name),
                            layout == AgendaLayout::INSTRUCTOR ? "Εκπαιδευτές" : "Οχήματα", "Tavrin Offline"});
    save_declaration(canvas, out);
}

} // namespace korvel
