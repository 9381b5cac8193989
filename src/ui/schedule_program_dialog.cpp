/*
 * Builds the form that dates a whole program, fills it from the given defaults and turns what its
 * fields hold into a ScheduleRequest. The widgets are the only state: request() parses them afresh
 * on each call, so typed text, a date from the calendar and the checkboxes all take the same path.
 * apply() tidies the fields first, then passes that request to the callback, whose answer decides
 * whether the dialog closes. Neither request() nor apply() reports unreadable input itself; it
 * reaches the callback as marked values.
 */
#include "ui/schedule_program_dialog.h"

#include "core/date_time.h"
#include "ui/app_style.h"
#include "ui/date_picker_dialog.h"
#include "ui/smart_time_entry.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvel::ui {
namespace {

// Index 0 is Monday, while days are numbered 1 to 7 elsewhere here, so each lookup subtracts one:
// day 3 is "Τε" at index 2.
const char* const WEEKDAY_NAMES[] = {"Δε", "Τρ", "Τε", "Πε", "Πα", "Σα", "Κυ"};

} // namespace

ScheduleProgramDialog::ScheduleProgramDialog(QWidget* parent, const Defaults& defaults, ApplyAction on_apply)
    : QDialog(parent), on_apply_(std::move(on_apply)) {
    setObjectName(QStringLiteral("schedule_program"));
    setWindowTitle(QStringLiteral("Προγραμματισμός όλου του προγράμματος"));
    setWindowModality(Qt::ApplicationModal);
    // Closing deletes the dialog, also through accept() or reject(), so it must be created with
    // new, and a pointer kept by the caller dangles afterwards.
    setAttribute(Qt::WA_DeleteOnClose);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);
    auto* intro = new QLabel(QStringLiteral("Κάθε ημέρα του προγράμματος παίρνει ημερομηνία και ώρες, η μία μετά την "
                                            "άλλη, στις ημέρες της εβδομάδας που επιλέγετε. Οι αργίες παραλείπονται."),
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    grid->addWidget(new QLabel(QStringLiteral("Ημερομηνία πρώτου μαθήματος:"), this), 0, 0);
    auto* date_line = new QHBoxLayout;
    date_line->setSpacing(2);
    first_date_ = new QLineEdit(this);
    first_date_->setObjectName(QStringLiteral("first_date"));
    first_date_->setMinimumWidth(char_width(first_date_, 12));
    // Without a valid default the field stays empty, to be typed or picked.
    if (defaults.first_date.isValid()) {
        first_date_->setText(QString::fromStdString(format_date(defaults.first_date)));
    }
    auto* pick = new QPushButton(QStringLiteral("📅"), this);
    pick->setObjectName(QStringLiteral("pick_first_date"));
    // Push buttons in a QDialog are auto-default, so with the focus here Return would open the
    // calendar instead of applying. Cancel is switched off for the same reason.
    pick->setAutoDefault(false);
    pick->setFixedWidth(char_width(pick, 3) + 8);
    date_line->addWidget(first_date_);
    date_line->addWidget(pick);
    date_line->addStretch(1);
    grid->addLayout(date_line, 0, 1);

    grid->addWidget(new QLabel(QStringLiteral("Ημέρες μαθημάτων:"), this), 1, 0);
    auto* days_line = new QHBoxLayout;
    days_line->setSpacing(8);
    for (int day = 1; day <= 7; ++day) {
        auto* box = new QCheckBox(QString::fromUtf8(WEEKDAY_NAMES[day - 1]), this);
        box->setObjectName(QStringLiteral("weekday_%1").arg(day));
        // Each box tests its own bit of the mask, the reverse of the loop in request(), so
        // defaults left untouched come back as the same set.
        box->setChecked((defaults.weekdays & weekday_bit(day)) != 0);
        weekdays_[day - 1] = box;
        days_line->addWidget(box);
    }
    days_line->addStretch(1);
    grid->addLayout(days_line, 1, 1);

    grid->addWidget(new QLabel(QStringLiteral("Πρώτη ώρα κάθε ημέρας:"), this), 2, 0);
    first_start_ = new SmartTimeEntry(this);
    first_start_->setObjectName(QStringLiteral("first_start"));
    first_start_->setAlignment(Qt::AlignCenter);
    first_start_->setFixedWidth(char_width(first_start_, 10));
    first_start_->setText(defaults.first_start);
    // Return applies once the field has made a time of what was typed.
    first_start_->set_return_passes_on(true);
    auto* start_line = new QHBoxLayout;
    start_line->addWidget(first_start_);
    auto* start_note = new QLabel(QStringLiteral("π.χ. 0800· οι επόμενες ώρες και το διάλειμμα συμπληρώνονται "
                                                 "αυτόματα."),
                                  this);
    set_style_name(start_note, "Grey");
    start_line->addWidget(start_note, 1);
    grid->addLayout(start_line, 2, 1);
    layout->addLayout(grid);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    apply_ = new QPushButton(QStringLiteral("Εφαρμογή"), this);
    apply_->setObjectName(QStringLiteral("apply"));
    apply_->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Ακύρωση"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setAutoDefault(false);
    buttons->addWidget(apply_);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // The layout holds the window at its size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(pick, &QPushButton::clicked, this, &ScheduleProgramDialog::pick_first_date);
    connect(apply_, &QPushButton::clicked, this, &ScheduleProgramDialog::apply);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void ScheduleProgramDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The one field that most often needs typing takes the keys at once; once it holds a time,
    // Return applies.
    if (first_start_->text().trimmed().isEmpty()) {
        // Text of spaces alone counts as empty. Other text, readable or not, sends the focus to
        // the apply button.
        first_start_->setFocus(Qt::OtherFocusReason);
    } else {
        apply_->setFocus(Qt::OtherFocusReason);
    }
}

QCheckBox* ScheduleProgramDialog::weekday_box(int day_of_week) const {
    // A day outside 1 to 7, such as 0 or 8, gives null, so callers check before use.
    return day_of_week >= 1 && day_of_week <= 7 ? weekdays_[day_of_week - 1] : nullptr;
}

ScheduleRequest ScheduleProgramDialog::request() const {
    ScheduleRequest request;
    request.first_date = parse_date(first_date_->text().toStdString()).value_or(QDate());
    // Cleared before the loop so that only checked boxes count. Monday and Wednesday give
    // weekday_bit(1) | weekday_bit(3); no box checked leaves 0, which is passed on as it is.
    request.weekdays = 0;
    for (int day = 1; day <= 7; ++day) {
        if (weekdays_[day - 1]->isChecked()) {
            request.weekdays |= weekday_bit(day);
        }
    }
    request.first_start = parse_time(first_start_->text().toStdString()).value_or(-1);
    return request;
}

void ScheduleProgramDialog::apply() {
    // Must run before request() below, which parses the field's text.
    first_start_->normalize_final();
    // A readable date is rewritten in the standard form; an unreadable one stays as typed, for the
    // user to correct.
    if (const auto date = parse_date(first_date_->text().toStdString())) {
        first_date_->setText(QString::fromStdString(format_date(*date)));
    }
    // The callback is tested first because calling an empty std::function throws; without one the
    // dialog stays open.
    if (on_apply_ && on_apply_(request())) {
        accept();
    }
}

void ScheduleProgramDialog::pick_first_date() {
    const std::optional<QDate> shown = parse_date(first_date_->text().toStdString());
    // The lambda runs later, when a date is chosen. The QPointer turns null if the field is
    // destroyed before that, and the choice is then dropped.
    QPointer<QLineEdit> field(first_date_);
    auto* picker =
        new DatePickerDialog(this, DatePickerForm::date_only(), shown, std::nullopt, [field](const QString& date, int) {
            if (field) {
                field->setText(date);
            }
        });
    // Returns at once; the field changes only when the picker calls the lambda.
    picker->show();
}

} // namespace korvel::ui
