/*
 * Shows one month as a grid of day buttons and hands the day clicked to a callback as a full date.
 * The arrows, the constructor and outside callers go through show_month, which sets the shown
 * month and then rebuilds title and grid from it. A button knows just its day number; choose_day
 * adds the year and month of shown_, so the grid and shown_ have to describe the same month.
 */
#include "ui/month_calendar.h"

#include "ui/app_style.h"
#include "ui/clock.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvel::ui {

// Months count from 1 as in QDate, so March (3) reads index 2. A number outside 1-12 gives an
// empty string instead of a read past the array.
QString MonthCalendar::month_name(int month) {
    static const char* const names[] = {"Ιανουάριος",  "Φεβρουάριος", "Μάρτιος",   "Απρίλιος",
                                        "Μάιος",       "Ιούνιος",     "Ιούλιος",   "Αύγουστος",
                                        "Σεπτέμβριος", "Οκτώβριος",   "Νοέμβριος", "Δεκέμβριος"};
    return month >= 1 && month <= 12 ? QString::fromUtf8(names[month - 1]) : QString();
}

MonthCalendar::MonthCalendar(QWidget* parent, bool mark_today, DayAction on_day)
    : QWidget(parent), mark_today_(mark_today), on_day_(std::move(on_day)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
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
    // shown_ is the first of its month, so adding months never has to shorten the day, and QDate
    // carries the year: January 2025 minus one month gives December 2024.
    connect(previous, &QPushButton::clicked, this,
            [this] { show_month(shown_.addMonths(-1).year(), shown_.addMonths(-1).month()); });
    connect(next, &QPushButton::clicked, this,
            [this] { show_month(shown_.addMonths(1).year(), shown_.addMonths(1).month()); });

    layout->addSpacing(8);
    days_ = new QGridLayout;
    days_->setSpacing(1);
    layout->addLayout(days_);

    // Comes last because show_month writes to title_ and fills days_, which must exist by then.
    const QDate current = today();
    show_month(current.year(), current.month());
}

void MonthCalendar::show_month(int year, int month) {
    shown_ = QDate(year, month, 1);
    title_->setText(month_name(month) + QLatin1Char(' ') + QString::number(year));
    rebuild_days();
}

// Expects a day that exists in the shown month, as the grid's own buttons give. An empty callback
// makes the click do nothing.
void MonthCalendar::choose_day(int day) {
    if (on_day_) {
        on_day_(QDate(shown_.year(), shown_.month(), day));
    }
}

void MonthCalendar::rebuild_days() {
    // takeAt gives back the layout item but leaves its widget alive under this parent, so both are
    // deleted. Deletion is immediate: a day callback must not call show_month directly, as that
    // would destroy the button still handling its click. The arrows lie outside this grid and may.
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
    const QDate current = today();
    const int offset = shown_.dayOfWeek() - 1; // weeks begin on Monday
    for (int day = 1; day <= shown_.daysInMonth(); ++day) {
        // Cells count from 0 at the first Monday column, and grid row 0 holds the day names.
        // August 2025 begins on a Friday, so offset is 4: day 1 lands in row 1, column 4, and day
        // 4 is cell 7, which is row 2, column 0.
        const int cell = offset + day - 1;
        QString text = QString::number(day);
        if (mark_today_ && QDate(shown_.year(), shown_.month(), day) == current) {
            text.prepend(QStringLiteral("•"));
        }
        auto* button = new QPushButton(text, this);
        button->setObjectName(QStringLiteral("day_%1").arg(day));
        set_style_name(button, "Day");
        button->setAutoDefault(false);
        button->setMinimumWidth(char_width(button, 5) + 8);
        connect(button, &QPushButton::clicked, this, [this, day] { choose_day(day); });
        days_->addWidget(button, 1 + cell / 7, cell % 7);
    }
}

} // namespace korvel::ui
