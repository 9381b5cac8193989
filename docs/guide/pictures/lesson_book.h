#pragma once

// The lesson book as the office drives it for the guide's pictures: the real main window on the
// real catalogue, with its boxes and file dialogs in GuideDialogs, and the few jobs the scenes
// repeat for every candidate (open the card, date a whole program, save, add practice lessons).

#include "core/catalogue.h"
#include "guide_dialogs.h"
#include "ui/tavrin_app.h"

#include <QDate>
#include <QString>

#include <functional>
#include <memory>

namespace korvel::guide {

// One practice lesson as the practice window's row takes it.
struct PracticeEntry {
    QDate date;
    int hours = 1;
    QString start; // as typed: "0830"
};

class LessonBook {
public:
    // Starts the window; `before_start` scripts what it asks while it starts (an offer of work).
    LessonBook(const CategoryCatalogue& catalogue, PictureTaker& pictures,
               const std::function<void(GuideDialogs&)>& before_start = {});
    ~LessonBook();

    ui::TavrinApp& window() { return *window_; }
    GuideDialogs& dialogs() { return *dialogs_; }

    // "Άνοιγμα PDF ΔΕΕ" on `card`, the first instructor for every program; false (counted) when
    // the card gives no lesson rows.
    bool open_card(const QString& card, const QString& instructor);
    void choose_program(int index);
    // "📅 Όλο το πρόγραμμα…" for the shown program from `first` on, each day at `start`; the
    // dialog is photographed into `photograph` when one is named.
    bool schedule_program(const QDate& first, const QString& start, const QString& photograph = {});
    // The last lesson date of theory program `program`.
    QDate last_theory_date(int program);
    // "Αποθήκευση έργου" of a project without a file: into `folder`, under the name it proposes.
    bool save_new_project(const QString& folder);
    // Opens the practice window on program `program` and adds `lessons` with the quick-fill
    // `category`, `vehicle` and `instructor`.
    bool add_practice(int program, const QString& category, const QString& vehicle, const QString& instructor,
                      const std::vector<PracticeEntry>& lessons);
    // The window as it settles: the pane divider placed, and the top pane showing the candidate's
    // fields or, scrolled to its end, the program's.
    void settle_view(bool candidate_in_view);
    // The rules' messages on the whole project; each is a counted failure.
    void check_rules();

private:
    PictureTaker& pictures_;
    GuideDialogs* dialogs_ = nullptr; // owned by the window
    std::unique_ptr<ui::TavrinApp> window_;
};

} // namespace korvel::guide
