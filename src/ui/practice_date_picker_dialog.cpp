/*
 * Asks for a practice date and a length in one step: clicking a day takes the date together with
 * the length selected at that moment and closes the dialog. Day clicks, the today button and
 * choose_day() all end in choose(), which reports through the callback. Dismissing the dialog
 * reaches no such call, so the caller hears nothing.
 */
#include "ui/practice_date_picker_dialog.h"

#include "core/date_time.h"
#include "ui/app_style.h"
#include "ui/clock.h"
#include "ui/date_picker_dialog.h"
#include "ui/month_calendar.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace korvel::ui {

PracticeDatePickerDialog::PracticeDatePickerDialog(QWidget* parent, const QDate& start, int hours,
                                                   ChoiceAction on_choice)
    : QDialog(parent), on_choice_(std::move(on_choice)) {
    setObjectName(QStringLiteral("practice_date_picker"));
    setWindowTitle(QStringLiteral("Ημερομηνία και διάρκεια πρακτικού"));
    setWindowModality(Qt::ApplicationModal);
    // The dialog deletes itself once closed, so it has to be created with new, and a pointer kept
    // by the caller is dead afterwards.
    setAttribute(Qt::WA_DeleteOnClose);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(0);

    calendar_ = new MonthCalendar(this, false, [this](const QDate& date) { choose(date); });
    layout->addWidget(calendar_);

    layout->addSpacing(10);
    auto* frame = new QGroupBox(QStringLiteral("Διάρκεια πρακτικού"), this);
    set_style_name(frame, "Plain");
    auto* frame_layout = new QVBoxLayout(frame);
    frame_layout->setContentsMargins(10, 7, 10, 7);
    auto* choices = new QHBoxLayout;
    choices->setSpacing(5);
    hours_ = new QButtonGroup(this);
    // A length outside the choices moves to the nearest one: 0 preselects 1 hour and 5 preselects
    // 3, so one button starts checked.
    const int preset = std::clamp(hours, 1, 3);
    const char* const labels[] = {"1 ώρα", "2 ώρες", "3 ώρες"};
    for (int value = 1; value <= 3; ++value) {
        auto* choice = new QRadioButton(QString::fromUtf8(labels[value - 1]), frame);
        choice->setObjectName(QStringLiteral("hours_%1").arg(value));
        choice->setChecked(value == preset);
        // The button's id is its number of hours, which lets chosen_hours() use checkedId()
        // without a lookup.
        hours_->addButton(choice, value);
        choices->addWidget(choice);
    }
    choices->addStretch(1);
    frame_layout->addLayout(choices);
    auto* note = new QLabel(QStringLiteral("Κάθε ώρα αντιστοιχεί σε 45 λεπτά."), frame);
    set_style_name(note, "Grey");
    frame_layout->addWidget(note);
    layout->addWidget(frame);

    layout->addSpacing(10);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    auto* today_button = new QPushButton(QStringLiteral("Σήμερα"), this);
    today_button->setObjectName(QStringLiteral("today"));
    today_button->setAutoDefault(false);
    bottom->addWidget(today_button);
    layout->addLayout(bottom);
    // Picks today whatever month is on display, and closes the dialog as a day click does.
    connect(today_button, &QPushButton::clicked, this, [this] {
        const QDate current = today();
        show_month(current.year(), current.month());
        choose(current);
    });

    // A row without a valid date opens on the current month.
    const QDate first = start.isValid() ? start : today();
    show_month(first.year(), first.month());
    // The window takes its size from its contents, so it refits when a month needs more week rows.
    layout->setSizeConstraint(QLayout::SetFixedSize); // not resizable
}

int PracticeDatePickerDialog::year() const {
    return calendar_->year();
}

int PracticeDatePickerDialog::month() const {
    return calendar_->month();
}

void PracticeDatePickerDialog::show_month(int year, int month) {
    calendar_->show_month(year, month);
}

void PracticeDatePickerDialog::choose_day(int day) {
    calendar_->choose_day(day);
}

int PracticeDatePickerDialog::chosen_hours() const {
    const int id = hours_->checkedId();
    // checkedId() is -1 when no button is checked; that counts as one hour.
    return id < 1 ? 1 : std::clamp(id, 1, 3);
}

// Text, hours and action are copied to locals first, because accept() closes the dialog and so
// schedules its deletion. The action then runs with the dialog already hidden and needs nothing
// from it.
void PracticeDatePickerDialog::choose(const QDate& date) {
    const QString text = QString::fromStdString(format_date(date));
    const int hours = chosen_hours();
    ChoiceAction action = on_choice_;
    accept();
    if (action) {
        action(text, hours);
    }
}

} // namespace korvel::ui
