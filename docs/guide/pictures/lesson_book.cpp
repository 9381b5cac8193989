/*
 * Drives the main window through its own actions, fields and signals, so that the scenes work on
 * state the program itself produced. Paths are queued in `GuideDialogs` just before the action
 * that asks for them, and the result is then read back from the window. Several jobs act on the
 * shown program, so `choose_program` has to come before them. Failures go to the `PictureTaker`,
 * and the methods that return a bool let the scene stop early.
 */
#include "lesson_book.h"

#include "core/theory_rules.h"
#include "scene_tools.h"
#include "ui/lesson_table.h"
#include "ui/practice_lessons_window.h"
#include "ui/program_panel.h"
#include "ui/schedule_program_dialog.h"
#include "ui/smart_time_entry.h"

#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

namespace korvel::guide {
namespace {

// Serves both ways: dates are typed into the window with it and read back from the lessons with
// it.
const QString DATE_FORMAT = QStringLiteral("dd/MM/yyyy");

} // namespace

// The raw pointer is taken before ownership of the dialogs moves to the window. `before_start`
// runs before the window is constructed, because a question asked during construction must already
// find its answer queued.
LessonBook::LessonBook(const CategoryCatalogue& catalogue, PictureTaker& pictures,
                       const std::function<void(GuideDialogs&)>& before_start)
    : pictures_(pictures) {
    auto dialogs = std::make_unique<GuideDialogs>(pictures);
    dialogs_ = dialogs.get();
    if (before_start) {
        before_start(*dialogs_);
    }
    window_ = std::make_unique<ui::TavrinApp>(catalogue, std::move(dialogs));
    window_->resize(1400, 900); // the largest the window opens at
    window_->show();
    if (!QTest::qWaitForWindowExposed(window_.get())) {
        pictures_.fail(QStringLiteral("the lesson book's window did not show"));
    }
    QTest::qWait(200); // the pane divider is placed after the first paint
}

LessonBook::~LessonBook() {
    // Closed as the user closes it: unsaved work is kept for the next start.
    window_->close();
    // The dialogs go with the window, so `dialogs_` must not be used from here on.
    window_.reset();
    settle();
}

bool LessonBook::open_card(const QString& card, const QString& instructor) {
    dialogs_->answer_path(card);
    window_->open_pdf();
    if (window_->program_count() < 1) {
        pictures_.fail(QStringLiteral("the card %1 gave no program").arg(card));
        return false;
    }
    // Runs backwards so that the first program is the one left showing: with two programs, index 1
    // is handled first, then 0.
    for (int program = window_->program_count() - 1; program >= 0; --program) {
        choose_program(program);
        if (window_->lesson_table()->row_count() == 0) {
            pictures_.fail(QStringLiteral("program %1 of %2 has no lesson rows").arg(program + 1).arg(card));
            return false;
        }
        pick(window_->program_panel()->instructor_selector(), instructor, pictures_);
    }
    return true;
}

void LessonBook::choose_program(int index) {
    auto* programs = window_->program_panel()->findChild<QComboBox*>(QStringLiteral("program_selector"));
    programs->setCurrentIndex(index);
    // Qt emits `activated` for a user's choice only, not for `setCurrentIndex`, so it is sent by
    // hand.
    Q_EMIT programs->activated(index);
    QCoreApplication::processEvents();
}

// Works on the program now shown. A non-modal wait is possible because the click returns while the
// dialog is still open.
bool LessonBook::schedule_program(const QDate& first, const QString& start, const QString& photograph) {
    click(window_.get(), "schedule_all", pictures_);
    auto* dialog = wait_for<ui::ScheduleProgramDialog>(window_.get(), "schedule_program", pictures_);
    if (dialog == nullptr) {
        return false;
    }
    dialog->first_date_entry()->setText(first.toString(DATE_FORMAT));
    ui::SmartTimeEntry* start_entry = dialog->first_start_entry();
    start_entry->setFocus();
    // With the old text selected, the first key typed replaces it instead of adding to it.
    start_entry->selectAll();
    QTest::keyClicks(start_entry, start);
    QTest::keyClick(start_entry, Qt::Key_Tab); // the time is written out as it is left
    if (!photograph.isEmpty()) {
        pictures_.take(dialog, photograph);
    }
    QTest::mouseClick(dialog->apply_button(), Qt::LeftButton);
    settle();
    // Row 0 stands for the whole table: if its date is still empty, the dialog was not applied.
    if (window_->lesson_table()->date_entry(0)->text().isEmpty()) {
        pictures_.fail(
            QStringLiteral("the whole-program dialog dated nothing from %1").arg(first.toString(DATE_FORMAT)));
        return false;
    }
    return true;
}

// Takes the latest date, whatever the order of the rows, and skips rows without a valid one:
// 17/09, blank, 15/09 gives 17/09. An index out of range or a program without dates gives a null
// `QDate`, which callers must not count days from.
QDate LessonBook::last_theory_date(int program) {
    QDate last;
    const std::vector<TheoryProgram> programs = window_->all_theory_programs();
    if (program < 0 || program >= static_cast<int>(programs.size())) {
        return last;
    }
    for (const TheoryLesson& lesson : programs[static_cast<std::size_t>(program)].lessons) {
        const QDate date = QDate::fromString(QString::fromStdString(lesson.date), DATE_FORMAT);
        if (date.isValid() && (!last.isValid() || date > last)) {
            last = date;
        }
    }
    return last;
}

bool LessonBook::save_new_project(const QString& folder) {
    dialogs_->answer_path(folder);
    window_->save_project_action();
    // Success is read from the project's path, which is why the project must have no file yet when
    // this is called.
    if (window_->project_path().isEmpty()) {
        pictures_.fail(QStringLiteral("the project was not saved: ") + window_->status_text());
        return false;
    }
    return true;
}

bool LessonBook::add_practice(int program, const QString& category, const QString& vehicle, const QString& instructor,
                              const std::vector<PracticeEntry>& lessons) {
    window_->open_practice_lessons();
    ui::PracticeLessonsWindow* practice = window_->practice_window();
    if (practice == nullptr || !QTest::qWaitForWindowExposed(practice)) {
        pictures_.fail(QStringLiteral("the practice window did not show"));
        return false;
    }
    practice->program_selector()->setCurrentIndex(program);
    Q_EMIT practice->program_selector()->activated(program);
    bool ok = pick(practice->quick_category(), category, pictures_);
    // `pick` stands before `&& ok` so that the remaining choices are still made after one has
    // failed.
    ok = pick(practice->vehicle_combo(), vehicle, pictures_) && ok;
    ok = pick(practice->quick_instructor(), instructor, pictures_) && ok;
    for (const PracticeEntry& lesson : lessons) {
        // A program without lessons opens with one empty row, which takes the first lesson.
        const bool empty_row =
            practice->row_count() > 0 && practice->row(practice->row_count() - 1).date->text().trimmed().isEmpty();
        // Checked anew for each lesson: three lessons on a table with one empty row fill that row,
        // then call `add_row` twice.
        if (!empty_row) {
            practice->add_row();
        }
        const int row = practice->row_count() - 1;
        // As the row's date picker gives them.
        practice->apply_date(row, lesson.date.toString(DATE_FORMAT), lesson.hours);
        type_and_enter(practice->row(row).start, lesson.start);
    }
    QCoreApplication::processEvents();
    return ok;
}

void LessonBook::settle_view(bool candidate_in_view) {
    // Focus in a field of the top pane would scroll it back to that field.
    window_->setFocus();
    // The divider sets the height of the top pane and with it the scroll range, so it is placed
    // before the bar is moved.
    window_->place_divider();
    QTest::qWait(50);
    if (auto* top = window_->findChild<QScrollArea*>(QStringLiteral("top_pane"))) {
        QScrollBar* bar = top->verticalScrollBar();
        bar->setValue(candidate_in_view ? bar->minimum() : bar->maximum());
    }
    QTest::qWait(100);
}

void LessonBook::check_rules() {
    // Reads the project from the window, not from its file, so unsaved changes are checked too.
    // Messages are reported one by one and do not stop the scene.
    for (const std::string& message : validate_project(window_->collect_project())) {
        pictures_.fail(QStringLiteral("the theory rules refuse the sample: ") + QString::fromStdString(message));
    }
}

} // namespace korvel::guide
