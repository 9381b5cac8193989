// The lesson book's pictures along the road of the first candidate: the first start with the
// school's settings, the card opened, the theory lessons dated, the declarations with the next
// step and the Pro helper they are handed to, and the practice lessons.

#include "helper/kyvra_automation.h"
#include "lesson_book.h"
#include "pictures.h"
#include "sample_office.h"
#include "scene_tools.h"
#include "ui/kyvra_helper_app.h"
#include "ui/lesson_table.h"
#include "ui/practice_lessons_window.h"

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

namespace korvel::guide {
namespace {

// A certification and upload that succeeds, as the Pro helper's run ends when all went well.
class UploadedRun : public helper::AutomationRun {
public:
    // Stands in for the real run without a browser: it reports two status lines and returns at
    // once.
    explicit UploadedRun(helper::AutomationInputs inputs) : inputs_(std::move(inputs)) {}
    helper::AutomationResult run() override {
        inputs_.status("Αποθηκεύτηκε το ψηφιακά βεβαιωμένο PDF: " + inputs_.pdf_path.filename().string());
        inputs_.status("Η μεταφόρτωση στον μαθητή ολοκληρώθηκε.");
        // The input PDF itself is named as the certified file, since no new one is written; the
        // null first member matches `driver`, which has no session to give.
        return {nullptr, inputs_.pdf_path, true,
                "Το ψηφιακά βεβαιωμένο PDF αποθηκεύτηκε και μεταφορτώθηκε επιτυχώς στον μαθητή."};
    }
    std::shared_ptr<webdriver::Session> driver() const override { return nullptr; }

private:
    helper::AutomationInputs inputs_;
};

// Relies on a start without a school name; otherwise the first dialog does not open and the wait
// for it finds nothing. The school's settings are saved and closed before the instructors are
// opened.
void first_start(const SampleOffice& office, ui::TavrinApp& window, PictureTaker& pictures) {
    // No school name yet: "Αρχική ρύθμιση", then the school's settings, open by themselves.
    if (auto* school = wait_for<QDialog>(&window, "school_settings_dialog", pictures)) {
        for (const SchoolField& field : sample_school()) {
            // The `field` of each sample entry must be the object name of a line edit in this
            // dialog.
            school->findChild<QLineEdit*>(QString::fromLatin1(field.field))->setText(QString::fromUtf8(field.value));
        }
        school->findChild<QLineEdit*>(QStringLiteral("school_projects_folder"))
            ->setText(QDir::toNativeSeparators(office.projects_folder()));
        school->findChild<QPlainTextEdit*>(QStringLiteral("school_stamp_extra"))
            ->setPlainText(QStringLiteral("Ωράριο γραφείου: Δευτέρα έως Παρασκευή, 09:00–21:00"));
        pictures.take(school, QStringLiteral("school-settings.png"));
        click(school, "save", pictures);
        settle();
    }
    click(&window, "edit_instructors", pictures);
    if (auto* instructors = wait_for<QDialog>(&window, "instructor_dialog", pictures)) {
        // The list is entered as plain text, one instructor per line. `open_card` later picks from
        // these names, so they have to be saved before a card is opened.
        instructors->findChild<QPlainTextEdit*>(QStringLiteral("instructors"))
            ->setPlainText(sample_instructors().join(QLatin1Char('\n')));
        pictures.take(instructors, QStringLiteral("instructors.png"));
        click(instructors, "save", pictures);
        settle();
    }
}

// Expects a card with at least two programs, already saved once. It leaves program 0 showing, with
// both programs dated.
void theory_lessons(LessonBook& book, PictureTaker& pictures) {
    ui::TavrinApp& window = book.window();
    QTest::mouseClick(window.lesson_table()->picker_button(0), Qt::LeftButton);
    if (auto* picker = wait_for<QDialog>(&window, "date_picker", pictures)) {
        pictures.take(picker, QStringLiteral("date-picker.png"));
        // The picker is opened for its picture only; rejecting it leaves the row undated for the
        // whole-program dialog below.
        picker->reject();
        settle();
    }
    // Evening classes from Monday the 15th; the motorcycle program after the car's.
    book.schedule_program(QDate(2025, 9, 15), QStringLiteral("1600"), QStringLiteral("schedule-program.png"));
    // `schedule_program` dates the shown program, so the second one is chosen first.
    book.choose_program(1);
    // The second program starts the day after the first one's latest lesson: if that is 30/09, it
    // starts from 01/10, so the two never share a day.
    book.schedule_program(book.last_theory_date(0).addDays(1), QStringLiteral("1600"));
    book.choose_program(0);
    // The rules are checked once both programs are dated and before the picture, so dates that
    // break them are reported along with it.
    book.check_rules();
    book.settle_view(false);
    pictures.take(&window, QStringLiteral("theory-filled.png"));
    // No path is scripted, because the project already has its file from `save_new_project`; a
    // file dialog here would be reported as a failure.
    window.save_project_action();
}

// Follows one declaration from the list to its upload, each step opening the window that the next
// one needs. A step that does not appear ends the scene, as the later ones have nothing to act on.
void declarations_and_certification(const SampleOffice& office, LessonBook& book, PictureTaker& pictures) {
    ui::TavrinApp& window = book.window();
    // Two protocols: one folder for both declarations, then their list.
    book.dialogs().answer_path(office.declarations_folder());
    click(&window, "theory_declarations", pictures);
    // Held in a `QPointer`, as are the windows below, because events run between the steps and a
    // window may be deleted meanwhile; the pointer then turns null.
    QPointer<QDialog> list = wait_for<QDialog>(&window, "generated_documents_dialog", pictures);
    if (list == nullptr) {
        return;
    }
    pictures.take(list, QStringLiteral("documents-dialog.png"));
    const QList<QPushButton*> rows = list->findChildren<QPushButton*>(QStringLiteral("document_continue"));
    if (rows.isEmpty()) {
        pictures.fail(QStringLiteral("the declarations' list has no rows"));
        return;
    }
    // Only the first declaration is carried on; the others stay in the list.
    rows.first()->click();
    QPointer<QDialog> next_step = wait_for<QDialog>(&window, "handoff_dialog", pictures);
    if (next_step == nullptr) {
        return;
    }
    pictures.take(next_step, QStringLiteral("handoff-dialog.png"));

    // Handed to the Pro helper, which certifies and uploads it.
    window.set_helper_window_seams(
        [](helper::AutomationInputs inputs) { return std::make_unique<UploadedRun>(std::move(inputs)); },
        std::make_shared<GuideDialogs>(pictures));
    // The run and the dialogs set just above have to be in place before this click opens the
    // helper. Those dialogs have an empty script, so any question or warning from the helper
    // counts as a failure.
    click(next_step, "handoff_pro", pictures);
    // The newest helper window is the last in the list.
    if (window.helper_windows().empty() || window.helper_windows().back().helper == nullptr) {
        pictures.fail(QStringLiteral("no helper window was opened"));
        return;
    }
    const QPointer<QWidget> root = window.helper_windows().back().root;
    const QPointer<ui::KyvraHelperApp> helper = window.helper_windows().back().helper;
    if (!QTest::qWaitForWindowExposed(root)) {
        pictures.fail(QStringLiteral("the Pro helper's window did not show"));
        return;
    }
    helper->findChild<QLineEdit*>(QStringLiteral("username"))->setText(QStringLiteral("sxoli.dokimi"));
    helper->findChild<QLineEdit*>(QStringLiteral("password"))->setText(QStringLiteral("paradeigma"));
    QTest::qWait(50);
    pictures.take(root, QStringLiteral("helper-pro-job.png"));
    // Unticked after the picture, which therefore shows the box as the window opened it, and
    // before the start, so that the run begins without it.
    helper->findChild<QCheckBox*>(QStringLiteral("remember_credentials"))->setChecked(false);
    click(helper, "start", pictures);
    // A helper that has gone counts as finished, so the wait of up to 5000 ms does not touch a
    // deleted object.
    if (!QTest::qWaitFor([helper] { return helper == nullptr || !helper->running(); }, 5000)) {
        pictures.fail(QStringLiteral("the Pro helper's run did not end"));
    }
    settle();
    // This is the lesson book's own status line, not the helper's: it shows that the outcome of
    // the run came back to the window that handed the job over.
    if (!window.status_text().contains(QStringLiteral("ανέβηκε στον μαθητή"))) {
        pictures.fail(QStringLiteral("the upload was not recorded: ") + window.status_text());
    }
    // Closed in the reverse order of opening: helper, next step, then list. Each is checked first,
    // since it may already have gone by itself.
    if (root != nullptr) {
        root->close();
    }
    if (next_step != nullptr) {
        next_step->close();
    }
    if (list != nullptr) {
        list->close();
    }
    settle();
}

// Needs the theory dates of program 0, from which the driving lessons are counted.
void practice_lessons(const SampleOffice&, LessonBook& book, PictureTaker& pictures) {
    ui::TavrinApp& window = book.window();
    window.open_practice_lessons();
    ui::PracticeLessonsWindow* practice = window.practice_window();
    if (practice == nullptr || !QTest::qWaitForWindowExposed(practice)) {
        pictures.fail(QStringLiteral("the practice window did not show"));
        return;
    }
    // The vehicles are saved first because `add_practice` picks one of them by name.
    click(practice, "vehicles", pictures);
    if (auto* vehicles = wait_for<QDialog>(practice, "vehicle_dialog", pictures)) {
        vehicles->findChild<QPlainTextEdit*>(QStringLiteral("vehicles_text"))
            ->setPlainText(sample_vehicles().join(QLatin1Char('\n')));
        pictures.take(vehicles, QStringLiteral("vehicles.png"));
        click(vehicles, "save", pictures);
        settle();
    }
    // Driving lessons in the mornings after the car's theory.
    const QDate after = book.last_theory_date(0);
    // With the last theory lesson on 30/09, these fall on 01/10 and 02/10 with two hours each and
    // on 03/10 with one, five hours in three rows. `add_practice` opens the practice window by
    // itself, so the call above does not replace that step.
    book.add_practice(0, QStringLiteral("ΕΡΑΣΙΤΕΧΝΙΚΗ Β"), QStringLiteral("ΔΟΚ-1001"), sample_instructors().front(),
                      {{after.addDays(1), 2, QStringLiteral("0800")},
                       {after.addDays(2), 2, QStringLiteral("0800")},
                       {after.addDays(3), 1, QStringLiteral("0900")}});
    QTest::qWait(100);
    pictures.take(practice, QStringLiteral("practice-window.png"));
    // Saved from the practice window before it is closed, so the new lessons are in the project's
    // file.
    click(practice, "save_project", pictures);
    click(practice, "close", pictures);
    settle();
}

} // namespace

// The scenes share one window and build on each other: settings, card, first save, theory,
// declarations, practice. Changing their order takes away the state that a later one starts from.
void take_lesson_book_pictures(const SampleOffice& office, const CategoryCatalogue& catalogue, PictureTaker& pictures) {
    LessonBook book(catalogue, pictures);
    ui::TavrinApp& window = book.window();
    first_start(office, window, pictures);

    // Without lesson rows no later picture can be taken; returning destroys `book`, which closes
    // the window.
    if (!book.open_card(office.write_card(sample_candidates().front()), sample_instructors().front())) {
        return;
    }
    book.choose_program(0);
    book.settle_view(true);
    pictures.take(&window, QStringLiteral("dee-opened.png"));
    // Saved before any date is given, so that the later saves have a file to write to.
    if (!book.save_new_project(office.projects_folder())) {
        return;
    }
    theory_lessons(book, pictures);
    declarations_and_certification(office, book, pictures);
    practice_lessons(office, book, pictures);
}

} // namespace korvel::guide
