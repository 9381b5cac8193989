// The school's pictures, the next time the lesson book starts: three more candidates in the
// school's folder (one of them booked on the first candidate's instructor and car), the register
// with its conflicts, a project open on another computer, a project changed by another computer,
// and the work offered back after the window was closed without saving.

#include "core/project_file.h"
#include "lesson_book.h"
#include "pictures.h"
#include "sample_office.h"
#include "scene_tools.h"
#include "storage/project_lock.h"
#include "ui/candidate_panel.h"
#include "ui/clock.h"
#include "ui/lesson_table.h"
#include "ui/practice_lessons_window.h"
#include "ui/register_window.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>

#include <chrono>
#include <fstream>

namespace korvel::guide {
namespace {

// The first dated practice lesson of a project.
std::optional<PracticeLesson> first_practice_lesson(const QString& project) {
    const Project saved = load_project(project);
    for (const PracticeProgram& program : saved.practice_programs) {
        for (const PracticeLesson& lesson : program.lessons) {
            if (!lesson.date.empty() && !lesson.start.empty()) {
                return lesson;
            }
        }
    }
    return std::nullopt;
}

// Candidates two to four, each saved into the school's folder; answers their project files.
QStringList more_candidates(const SampleOffice& office, LessonBook& book, PictureTaker& pictures) {
    const std::vector<SampleCandidate>& candidates = sample_candidates();
    const QStringList& instructors = sample_instructors();
    QStringList projects;
    // The first candidate's project, the only one in the school's folder so far.
    const QStringList saved =
        QDir(office.projects_folder()).entryList({QStringLiteral("*.dee.json")}, QDir::Files, QDir::Name);
    if (saved.size() != 1) {
        pictures.fail(
            QStringLiteral("the school's folder holds %1 projects, not the first candidate's alone").arg(saved.size()));
        return projects;
    }
    const QString first_project = QDir(office.projects_folder()).filePath(saved.front());

    // Booked on the first candidate's first driving lesson, with the same instructor and car.
    const std::optional<PracticeLesson> booked = first_practice_lesson(first_project);
    if (!booked) {
        pictures.fail(QStringLiteral("the first candidate has no practice lesson"));
        return projects;
    }
    book.open_card(office.write_card(candidates[1]), instructors[0]);
    book.schedule_program(QDate(2025, 9, 15), QStringLiteral("1600"));
    book.save_new_project(office.projects_folder());
    book.add_practice(0, QStringLiteral("ΕΡΑΣΙΤΕΧΝΙΚΗ Β"), QString::fromStdString(booked->vehicle),
                      QString::fromStdString(booked->instructor),
                      {{QDate::fromString(QString::fromStdString(booked->date), QStringLiteral("dd/MM/yyyy")), 1,
                        QString::fromStdString(booked->start).remove(QLatin1Char(':'))}});
    if (auto* practice = book.window().practice_window()) {
        click(practice, "save_project", pictures);
        click(practice, "close", pictures);
    }
    projects << book.window().project_path();

    // Dated, declared, then changed: the declaration needs making again.
    book.open_card(office.write_card(candidates[2]), instructors[1]);
    book.schedule_program(QDate(2025, 9, 22), QStringLiteral("0900"));
    book.save_new_project(office.projects_folder());
    book.dialogs().answer_path(office.declarations_folder());
    click(&book.window(), "theory_declarations", pictures);
    if (auto* next_step = wait_for<QDialog>(&book.window(), "handoff_dialog", pictures)) {
        click(next_step, "handoff_close", pictures);
    }
    pick(book.window().lesson_table()->instructor_selector(0), instructors[0], pictures);
    book.window().save_project_action();
    projects << book.window().project_path();

    // Just opened and saved.
    book.open_card(office.write_card(candidates[3]), instructors[1]);
    book.save_new_project(office.projects_folder());
    projects << book.window().project_path();
    settle();
    return projects;
}

void register_window(LessonBook& book, PictureTaker& pictures) {
    book.window().open_register_window();
    ui::RegisterWindow* window = book.window().register_window();
    if (window == nullptr || !QTest::qWaitForWindowExposed(window)) {
        pictures.fail(QStringLiteral("the register did not show"));
        return;
    }
    const int expected = static_cast<int>(sample_candidates().size());
    if (!QTest::qWaitFor(
            [&] {
                return window->visible_rows() == expected &&
                       window->progress_text().startsWith(QStringLiteral("Έργα:"));
            },
            10000)) {
        pictures.fail(QStringLiteral("the register listed %1 projects: %2")
                          .arg(window->visible_rows())
                          .arg(window->progress_text()));
    }
    // Shorter than it opens, for four rows, with the columns widened to their text as the office
    // drags them (the folder column stays as it is).
    window->resize(1500, 420);
    if (auto* table = window->findChild<QTableView*>(QStringLiteral("register_table"))) {
        for (int column = 0; column < 7; ++column) {
            table->resizeColumnToContents(column);
        }
    }
    pictures.take(window, QStringLiteral("register.png"));
    window->tabs()->setCurrentIndex(1);
    auto* conflicts = window->findChild<QTableWidget*>(QStringLiteral("register_conflicts"));
    if (conflicts == nullptr || conflicts->rowCount() == 0) {
        pictures.fail(QStringLiteral("the register found no conflict"));
    } else {
        conflicts->resizeColumnsToContents();
    }
    pictures.take(window, QStringLiteral("conflicts.png"));
    window->close();
    settle();
}

// A lock as the lesson book of another office computer leaves it, forty minutes old.
void held_by_another_computer(const QString& project) {
    LockHolder holder;
    holder.user = "maria";
    holder.host = "ΓΡΑΦΕΙΟ-2";
    holder.pid = 4242;
    holder.since =
        LockClock::from_time_t(static_cast<std::time_t>(ui::now().toSecsSinceEpoch())) - std::chrono::minutes(40);
    std::ofstream(project_lock_path(project.toStdString()), std::ios::binary) << lock_file_text(holder);
}

} // namespace

void take_school_pictures(const SampleOffice& office, const CategoryCatalogue& catalogue, PictureTaker& pictures) {
    {
        LessonBook book(catalogue, pictures);
        const QStringList projects = more_candidates(office, book, pictures);
        if (projects.size() != 3) {
            return;
        }
        register_window(book, pictures);

        // Open on the second office computer: opened read-only.
        held_by_another_computer(projects[1]);
        book.dialogs().photograph_next(QStringLiteral("lock-question.png"),
                                       QStringLiteral("Άνοιγμα μόνο για ανάγνωση"));
        book.window().open_project_at(projects[1]);
        if (!book.window().project_read_only()) {
            pictures.fail(QStringLiteral("the locked project did not open read-only"));
        }

        // Opened here, then saved by the other computer meanwhile.
        book.window().open_project_at(projects[0]);
        Project changed = load_project(projects[0]);
        changed.student.father_name = "ΙΩΑΝΝΗΣ-ΠΕΤΡΟΣ";
        save_project(projects[0], changed);
        book.dialogs().photograph_next(QStringLiteral("file-changed.png"), QStringLiteral("Άκυρο"));
        book.window().save_project_action();

        // An edit, kept a moment later, and the window closed without saving.
        book.window().set_autosave_delay(0);
        book.window().candidate_panel()->field("first_name")->setText(QStringLiteral("ΜΑΡΙΑ-ΕΛΕΝΗ"));
        const QString autosave = book.window().autosave_path();
        if (!QTest::qWaitFor([&autosave] { return QFileInfo::exists(autosave); }, 5000)) {
            pictures.fail(QStringLiteral("the unsaved work was not kept"));
        }
    }
    LessonBook next_start(catalogue, pictures, [](GuideDialogs& dialogs) {
        dialogs.photograph_next(QStringLiteral("recovery.png"), QStringLiteral("Ναι"));
    });
    if (!QTest::qWaitFor([&pictures] { return pictures.written().contains(QStringLiteral("recovery.png")); }, 5000)) {
        pictures.fail(QStringLiteral("the unsaved work was not offered back at the next start"));
    }
    settle();
    if (!next_start.window().status_text().startsWith(QStringLiteral("Επαναφέρθηκε"))) {
        pictures.fail(QStringLiteral("the unsaved work was not offered back: ") + next_start.window().status_text());
    }
}

} // namespace korvel::guide
