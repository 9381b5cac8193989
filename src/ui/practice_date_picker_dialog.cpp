#include "ui/practice_date_picker_dialog.h"

#include "core/date_time.h"
#include "ui/app_style.h"
#include "ui/clock.h"
#include "ui/date_picker_dialog.h"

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
    setAttribute(Qt::WA_DeleteOnClose);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(0);

    auto* top = new QHBoxLayout;
    auto* previous = new QPushButton(QStringLiteral("◀"), this);
    previous->setObjectName(QStringLiteral("previous_month"));
    auto* next = new QPushButton(QStringLiteral("▶"), this);
    next->setObjectName(QStringLiteral("next_month"));
    for (QPushButton* arrow : {previous, next}) {
        arrow->setFixedWidth(char_width(arrow, 4) + 16);
        arrow->setAutoDefault(false);
    }
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("month_title"));
    set_style_name(title_, "MonthTitle");
    title_->setAlignment(Qt::AlignCenter);
    top->addWidget(previous);
    top->addWidget(title_, 1);
    top->addWidget(next);
    layout->addLayout(top);
    connect(previous, &QPushButton::clicked, this,
            [this] { show_month(shown_.addMonths(-1).year(), shown_.addMonths(-1).month()); });
    connect(next, &QPushButton::clicked, this,
            [this] { show_month(shown_.addMonths(1).year(), shown_.addMonths(1).month()); });

    layout->addSpacing(8);
    days_ = new QGridLayout;
    days_->setSpacing(1);
    layout->addLayout(days_);

    layout->addSpacing(10);
    auto* frame = new QGroupBox(QStringLiteral("Διάρκεια πρακτικού"), this);
    set_style_name(frame, "Plain");
    auto* frame_layout = new QVBoxLayout(frame);
    frame_layout->setContentsMargins(10, 7, 10, 7);
    auto* choices = new QHBoxLayout;
    choices->setSpacing(5);
    hours_ = new QButtonGroup(this);
    const int preset = std::clamp(hours, 1, 3);
    const char* const labels[] = {"1 ώρα", "2 ώρες", "3 ώρες"};
    for (int value = 1; value <= 3; ++value) {
        auto* choice = new QRadioButton(QString::fromUtf8(labels[value - 1]), frame);
        choice->setObjectName(QStringLiteral("hours_%1").arg(value));
        choice->setChecked(value == preset);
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
    connect(today_button, &QPushButton::clicked, this, [this] {
        const QDate current = today();
        show_month(current.year(), current.month());
        choose(current);
    });

    const QDate first = start.isValid() ? start : today();
    show_month(first.year(), first.month());
    layout->setSizeConstraint(QLayout::SetFixedSize); // not resizable
}

int PracticeDatePickerDialog::chosen_hours() const {
    const int id = hours_->checkedId();
    return id < 1 ? 1 : std::clamp(id, 1, 3);
}

void PracticeDatePickerDialog::show_month(int year, int month) {
    shown_ = QDate(year, month, 1);
    title_->setText(DatePickerDialog::month_name(month) + QLatin1Char(' ') + QString::number(year));
    rebuild_days();
}

void PracticeDatePickerDialog::rebuild_days() {
    while (QLayoutItem* item = days_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    static const char* const day_names[] = {"Δε", "Τρ", "Τε", "Πε", "Πα", "Σα", "Κυ"};
    for (int column = 0; column < 7; ++column) {
        auto* name = new QLabel(QString::fromUtf8(day_names[column]), this);
        set_style_name(name, "DayName");
        name->setAlignment(Qt::AlignCenter);
        name->setMinimumWidth(char_width(name, 5));
        days_->addWidget(name, 0, column);
    }
    const int offset = shown_.dayOfWeek() - 1; // weeks begin on Monday
    for (int day = 1; day <= shown_.daysInMonth(); ++day) {
        const int cell = offset + day - 1;
        auto* button = new QPushButton(QString::number(day), this);
        button->setObjectName(QStringLiteral("day_%1").arg(day));
        set_style_name(button, "Day");
        button->setAutoDefault(false);
        button->setMinimumWidth(char_width(button, 5) + 8);
        connect(button, &QPushButton::clicked, this, [this, day] { choose_day(day); });
        days_->addWidget(button, 1 + cell / 7, cell % 7);
    }
}

void PracticeDatePickerDialog::choose_day(int day) {
    choose(QDate(shown_.year(), shown_.month(), day));
}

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
