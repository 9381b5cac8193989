// Dating the whole shown program at once: the dialog's defaults, the schedule itself (in the
// lesson table, over schedule_program) and remembering the choices for the next program.
#include "core/date_time.h"
#include "core/lesson_schedule.h"
#include "core/theory_rules.h"
#include "storage/settings_store.h"
#include "ui/clock.h"
#include "ui/lesson_table.h"
#include "ui/schedule_program_dialog.h"
#include "ui/tavrin_app.h"
#include "ui/user_dialogs.h"

namespace korvel::ui {
namespace {

const QString SCHEDULE_TITLE = QStringLiteral("Προγραμματισμός όλου του προγράμματος");

// The settings member that keeps the last weekdays and first start used, so the next
// candidate's program opens with the school's own hours.
const char* const SCHEDULE_KEY = "theory_schedule";

} // namespace

void TavrinApp::open_schedule_dialog() {
    if (auto* open = findChild<ScheduleProgramDialog*>()) {
        open->raise();
        return;
    }
    const std::vector<TheoryLesson> rows = lesson_table_->lessons();
    if (rows.empty()) {
        dialogs_->warning(this, SCHEDULE_TITLE,
                          QStringLiteral("Το πρόγραμμα δεν έχει γραμμές μαθημάτων. Επιλέξτε πρώτα είδος εκπαίδευσης."));
        return;
    }

    ScheduleProgramDialog::Defaults defaults;
    // Where the date picker of the first row would open, but after the last lesson of the
    // programs before this one, which must end before it begins.
    defaults.first_date = picker_start_date(rows.front(), today());
    for (int i = 0; i < current_index_ && i < program_count(); ++i) {
        for (const TheoryLesson& lesson : programs_[i].lessons) {
            if (const auto date = parse_date(lesson.date); date && *date >= defaults.first_date) {
                defaults.first_date = date->addDays(1);
            }
        }
    }
    const Json remembered = settings_.extra.value(SCHEDULE_KEY, Json::object());
    if (remembered.is_object()) {
        if (const auto start = parse_time(json_text(remembered, "first_start"))) {
            defaults.first_start = QString::fromStdString(format_time(*start));
        }
        if (const auto days = remembered.find("weekdays"); days != remembered.end() && days->is_array()) {
            WeekdaySet set = 0;
            for (const Json& day : *days) {
                if (day.is_number_integer() && day.get<int>() >= 1 && day.get<int>() <= 7) {
                    set |= weekday_bit(day.get<int>());
                }
            }
            if (set != 0) {
                defaults.weekdays = set;
            }
        }
    }
    // The date the first lesson will really take: a weekend or a holiday moves it on.
    defaults.first_date = next_lesson_date(defaults.first_date, defaults.weekdays).value_or(defaults.first_date);
    if (defaults.first_start.isEmpty()) {
        if (const auto start = parse_time(rows.front().start)) {
            defaults.first_start = QString::fromStdString(format_time(*start));
        }
    }

    // The dates must leave the programs in the order the export demands; it says the same reason.
    const auto out_of_order = [this](const std::vector<TheoryLesson>& rows) {
        std::vector<TheoryProgram> programs = all_theory_programs();
        const auto index = static_cast<std::size_t>(current_index_);
        if (index >= programs.size()) {
            return std::string();
        }
        programs[index].lessons = rows;
        std::string reason;
        for (const std::string& message : program_order_messages(programs, index)) {
            reason += (reason.empty() ? "" : "\n") + message;
        }
        return reason;
    };
    auto* dialog = new ScheduleProgramDialog(this, defaults, [this, out_of_order](const ScheduleRequest& request) {
        const ScheduleResult result = lesson_table_->apply_schedule(request, SCHEDULE_TITLE, out_of_order);
        if (!result.error.empty()) {
            return false;
        }
        remember_schedule(request);
        return true;
    });
    dialog->show();
}

void TavrinApp::remember_schedule(const ScheduleRequest& request) {
    Json days = Json::array();
    for (int day = 1; day <= 7; ++day) {
        if ((request.weekdays & weekday_bit(day)) != 0) {
            days.push_back(day);
        }
    }
    Json entry = Json::object();
    entry["first_start"] = format_time(request.first_start);
    entry["weekdays"] = days;
    if (settings_.extra.value(SCHEDULE_KEY, Json()) == entry) {
        return;
    }
    settings_.extra[SCHEDULE_KEY] = entry;
    try {
        save_settings(settings_);
    } catch (const std::exception&) {
        // Only a default for the next time is lost; the window keeps it for this session and
        // the next save of the settings writes it.
    }
}

} // namespace korvel::ui
