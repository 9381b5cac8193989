/*
 * Lets the user pick a day, with a number of hours where the form asks for one, and hands both to
 * a callback. A DatePickerForm decides what is built: the texts, the hour buttons, the today
 * marking and the cancel button. A date reported by the calendar and the today button both end in
 * choose(), which closes the dialog and then runs the callback. Cancelling runs no callback. The
 * dialog deletes itself once closed.
 */
#include "ui/date_picker_dialog.h"

#include "core/date_time.h"
#include "ui/app_style.h"
#include "ui/clock.h"
#include "ui/month_calendar.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace korvel::ui {
namespace {

// Indexed by hours - 1, so a form's max_hours may be at most 4; a higher limit needs more labels
// here first.
const char* const HOURS_LABELS[] = {"1 ώρα", "2 ώρες", "3 ώρες", "4 ώρες"};

} // namespace

// The values are matched to the struct's members by position, so a change in their order must be
// followed in all three forms. The static object keeps the returned reference valid for as long as
// the program runs.
const DatePickerForm& DatePickerForm::theory() {
    static const DatePickerForm form{"date_picker",
                                     "Επιλογή ημερομηνίας",
                                     4,
                                     "Πλήθος ωρών για την ημέρα",
                                     "Επιλέξτε:",
                                     "Η ημερομηνία θα περαστεί στις αντίστοιχες συνεχόμενες γραμμές.",
                                     true,
                                     true};
    return form;
}

// The null caption leaves out the label before the hour buttons, and the two false flags drop the
// today marking and the cancel button.
const DatePickerForm& DatePickerForm::practice() {
    static const DatePickerForm form{"practice_date_picker",
                                     "Ημερομηνία και διάρκεια πρακτικού",
                                     3,
                                     "Διάρκεια πρακτικού",
                                     nullptr,
                                     "Κάθε ώρα αντιστοιχεί σε 45 λεπτά.",
                                     false,
                                     false};
    return form;
}

// With zero hours the whole hours frame is left out, so the null texts are not read and
// chosen_hours() gives 0.
const DatePickerForm& DatePickerForm::date_only() {
    static const DatePickerForm form{
        "date_only_picker", "Επιλογή ημερομηνίας", 0, nullptr, nullptr, nullptr, true, true};
    return form;
}

DatePickerDialog::DatePickerDialog(QWidget* parent, std::optional<QDate> start, std::optional<int> default_hours,
                                   ChoiceAction on_choice)
    : DatePickerDialog(parent, DatePickerForm::theory(), start, default_hours, std::move(on_choice)) {}

DatePickerDialog::DatePickerDialog(QWidget* parent, const DatePickerForm& form, std::optional<QDate> start,
                                   std::optional<int> default_hours, ChoiceAction on_choice)
    : QDialog(parent), form_(form), on_choice_(std::move(on_choice)) {
    setObjectName(QString::fromUtf8(form.object_name));
    setWindowTitle(QString::fromUtf8(form.title));
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_DeleteOnClose);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(0);

    calendar_ = new MonthCalendar(this, form.mark_today, [this](const QDate& date) { choose(date); });
    layout->addWidget(calendar_);

    hours_ = new QButtonGroup(this);
    if (form.max_hours > 0) {
        layout->addSpacing(10);
        auto* frame = new QGroupBox(QString::fromUtf8(form.hours_title), this);
        set_style_name(frame, "Plain");
        auto* frame_layout = new QVBoxLayout(frame);
        frame_layout->setContentsMargins(10, 7, 10, 7);
        auto* choices = new QHBoxLayout;
        choices->setSpacing(5);
        if (form.hours_caption != nullptr) {
            choices->addWidget(new QLabel(QString::fromUtf8(form.hours_caption), frame));
        }
        // No default means 1, and a value out of range is pulled in: with max_hours 3, a default
        // of 4 presets 3 and a default of 0 presets 1.
        const int preset = std::clamp(default_hours.value_or(1), 1, form.max_hours);
        for (int hours = 1; hours <= form.max_hours; ++hours) {
            auto* choice = new QRadioButton(QString::fromUtf8(HOURS_LABELS[hours - 1]), frame);
            choice->setObjectName(QStringLiteral("hours_%1").arg(hours));
            choice->setChecked(hours == preset);
            // The button's id is its number of hours, which chosen_hours() reads back through
            // checkedId().
            hours_->addButton(choice, hours);
            choices->addWidget(choice);
        }
        choices->addStretch(1);
        frame_layout->addLayout(choices);
        auto* note = new QLabel(QString::fromUtf8(form.note), frame);
        set_style_name(note, "Grey");
        frame_layout->addWidget(note);
        layout->addWidget(frame);
    }

    layout->addSpacing(form.cancel_button ? 12 : 10);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    auto* today_button = new QPushButton(QStringLiteral("Σήμερα"), this);
    today_button->setObjectName(QStringLiteral("today"));
    today_button->setAutoDefault(false);
    bottom->addWidget(today_button);
    // The date is asked for at the click, so a dialog left open past midnight gives the new day.
    connect(today_button, &QPushButton::clicked, this, [this] { choose(today()); });
    if (form.cancel_button) {
        auto* cancel = new QPushButton(QStringLiteral("Ακύρωση"), this);
        cancel->setObjectName(QStringLiteral("cancel"));
        cancel->setAutoDefault(false);
        bottom->addWidget(cancel);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    }
    layout->addLayout(bottom);

    // A missing or invalid start opens the current month. Only year and month are used; the start
    // day is not passed on to the calendar.
    const QDate first = start && start->isValid() ? *start : today();
    show_month(first.year(), first.month());
    layout->setSizeConstraint(QLayout::SetFixedSize); // not resizable
}

int DatePickerDialog::year() const {
    return calendar_->year();
}

int DatePickerDialog::month() const {
    return calendar_->month();
}

void DatePickerDialog::show_month(int year, int month) {
    calendar_->show_month(year, month);
}

void DatePickerDialog::choose_day(int day) {
    calendar_->choose_day(day);
}

int DatePickerDialog::chosen_hours() const {
    if (form_.max_hours == 0) {
        return 0;
    }
    const int id = hours_->checkedId();
    // checkedId() is -1 when no button is checked, and that counts as one hour.
    return id < 1 ? 1 : std::clamp(id, 1, form_.max_hours);
}

// The text, the hours and the callback are copied into locals before accept(), because closing
// marks the dialog for deletion and the callback should not depend on its members. Running the
// callback last also means that a window it opens does not come up under this modal one. An empty
// callback is allowed.
void DatePickerDialog::choose(const QDate& date) {
    const QString text = QString::fromStdString(format_date(date));
    const int hours = chosen_hours();
    ChoiceAction action = on_choice_;
    accept();
    if (action) {
        action(text, hours);
    }
}

} // namespace korvel::ui
