#include "ui/date_picker_dialog.h"

#include "core/date_time.h"
#include "ui/app_style.h"
#include "ui/clock.h"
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
DatePickerDialog::DatePickerDialog(QWidget* parent, std::optional<QDate> start, std::optional<int> default_hours,
                                   ChoiceAction on_choice)
    : QDialog(parent), on_choice_(std::move(on_choice)) {
    setObjectName(QStringLiteral("date_picker"));
    setWindowTitle(QStringLiteral("Επιλογή ημερομηνίας"));
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_DeleteOnClose);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(0);

    calendar_ = new MonthCalendar(this, true, [this](const QDate& date) { choose(date); });
    layout->addWidget(calendar_);

    layout->addSpacing(10);
    auto* hours_frame = new QGroupBox(QStringLiteral("Πλήθος ωρών για την ημέρα"), this);
    set_style_name(hours_frame, "Plain");
    auto* hours_layout = new QVBoxLayout(hours_frame);
    hours_layout->setContentsMargins(10, 7, 10, 7);
    auto* choices = new QHBoxLayout;
    choices->setSpacing(5);
    choices->addWidget(new QLabel(QStringLiteral("Επιλέξτε:"), hours_frame));
    hours_ = new QButtonGroup(this);
    const int preset = std::clamp(default_hours.value_or(1), 1, 4);
    const char* const labels[] = {"1 ώρα", "2 ώρες", "3 ώρες", "4 ώρες"};
    for (int hours = 1; hours <= 4; ++hours) {
        auto* choice = new QRadioButton(QString::fromUtf8(labels[hours - 1]), hours_frame);
        choice->setObjectName(QStringLiteral("hours_%1").arg(hours));
        choice->setChecked(hours == preset);
        hours_->addButton(choice, hours);
        choices->addWidget(choice);
    }
    choices->addStretch(1);
    hours_layout->addLayout(choices);
    auto* note =
        new QLabel(QStringLiteral("Η ημερομηνία θα περαστεί στις αντίστοιχες συνεχόμενες γραμμές."), hours_frame);
    set_style_name(note, "Grey");
    hours_layout->addWidget(note);
    layout->addWidget(hours_frame);

    layout->addSpacing(12);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    auto* today_button = new QPushButton(QStringLiteral("Σήμερα"), this);
    today_button->setObjectName(QStringLiteral("today"));
    auto* cancel = new QPushButton(QStringLiteral("Ακύρωση"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    today_button->setAutoDefault(false);
    cancel->setAutoDefault(false);
    bottom->addWidget(today_button);
    bottom->addWidget(cancel);
    layout->addLayout(bottom);
    connect(today_button, &QPushButton::clicked, this, [this] { choose(today()); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    const QDate first = start.value_or(today());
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
    const int id = hours_->checkedId();
    return id < 1 ? 1 : std::clamp(id, 1, 4);
}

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
