/*
 * Lays out the selectors, buttons and check box that pick a theory program, and turns what happens
 * in them into signals without acting on a choice itself. Some signals fire only when the user
 * picks or clicks; edited also follows a change made from code. The setters that refill a list
 * therefore block its selector's signals, while the setters of single values let edited through.
 * Refilling categories or instructors drops the selected index, so fill the list before setting a
 * value from it.
 */
#include "ui/program_panel.h"

#include "ui/app_style.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

namespace korvel::ui {

ProgramPanel::ProgramPanel(QWidget* parent) : QGroupBox(QStringLiteral("Δημιουργία προγράμματος"), parent) {
    setObjectName(QStringLiteral("program_panel"));
    set_style_name(this, "Card");
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(10, 10, 10, 10);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);

    auto* program_caption = new QLabel(QStringLiteral("Πρόγραμμα ΔΕΕ / Πρωτόκολλο:"), this);
    programs_ = new QComboBox(this);
    programs_->setObjectName(QStringLiteral("program_selector"));
    programs_->setMinimumWidth(char_width(programs_, 48));
    grid->addWidget(program_caption, 0, 0);
    grid->addWidget(programs_, 0, 1, 1, 3);

    auto* category_caption = new QLabel(QStringLiteral("Επιλέξτε είδος εκπαίδευσης:"), this);
    categories_ = new QComboBox(this);
    categories_->setObjectName(QStringLiteral("category_selector"));
    categories_->setMinimumWidth(char_width(categories_, 34));
    auto* instructor_caption = new QLabel(QStringLiteral("Διδάσκων:"), this);
    instructor_ = new QComboBox(this);
    instructor_->setObjectName(QStringLiteral("instructor_selector"));
    instructor_->setEditable(true);
    // A typed name stays as text; pressing Enter does not add it to the list.
    instructor_->setInsertPolicy(QComboBox::NoInsert);
    instructor_->setMinimumWidth(char_width(instructor_, 42));
    rebuild_ = new QPushButton(QStringLiteral("Δημιουργία / ανανέωση γραμμών"), this);
    rebuild_->setObjectName(QStringLiteral("rebuild_lessons"));
    grid->addWidget(category_caption, 1, 0);
    grid->addWidget(categories_, 1, 1);
    grid->addWidget(instructor_caption, 1, 2);
    grid->addWidget(instructor_, 1, 3);
    grid->addWidget(rebuild_, 1, 4);
    schedule_ = new QPushButton(QStringLiteral("📅 Όλο το πρόγραμμα…"), this);
    schedule_->setObjectName(QStringLiteral("schedule_all"));
    schedule_->setToolTip(QStringLiteral("Ημερομηνίες και ώρες σε όλες τις ημέρες του προγράμματος με μία κίνηση."));
    grid->addWidget(schedule_, 2, 4); // under the rebuild button: the panel keeps its width

    same_instructor_ = new QCheckBox(QStringLiteral("Ίδιος εκπαιδευτής σε όλες τις ώρες του προγράμματος"), this);
    same_instructor_->setObjectName(QStringLiteral("same_instructor"));
    // Set before the connections below, so the initial tick does not go out as an edit.
    same_instructor_->setChecked(true);
    grid->addWidget(same_instructor_, 2, 1, 1, 3);
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(3, 2);

    // QComboBox emits activated only for a choice by the user, even of the entry already shown,
    // and not for setCurrentIndex; filling the panel from code thus never looks like a choice.
    connect(programs_, qOverload<int>(&QComboBox::activated), this, &ProgramPanel::program_chosen);
    connect(categories_, qOverload<int>(&QComboBox::activated), this, &ProgramPanel::category_chosen);
    connect(categories_, &QComboBox::currentTextChanged, this, &ProgramPanel::edited);
    connect(rebuild_, &QPushButton::clicked, this, &ProgramPanel::rebuild_requested);
    connect(schedule_, &QPushButton::clicked, this, &ProgramPanel::schedule_requested);
    connect(instructor_, qOverload<int>(&QComboBox::activated), this, &ProgramPanel::instructor_chosen);
    connect(instructor_, &QComboBox::currentTextChanged, this, &ProgramPanel::edited);
    // A click by the user sends both same_instructor_toggled and edited; set_same_instructor sends
    // only edited, and only when the state really changes.
    connect(same_instructor_, &QCheckBox::clicked, this, &ProgramPanel::same_instructor_toggled);
    connect(same_instructor_, &QCheckBox::toggled, this, &ProgramPanel::edited);
    // The line edit exists only because setEditable(true) ran above. Focus can leave through it or
    // through the combo box, so both are watched.
    instructor_->lineEdit()->installEventFilter(this);
    instructor_->installEventFilter(this);
}

bool ProgramPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut && (watched == instructor_ || watched == instructor_->lineEdit())) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Opening the drop-down list also takes the focus away, but the user is still choosing
        // then, so nothing is reported.
        if (reason != Qt::PopupFocusReason && !instructor_->view()->isVisible()) {
            Q_EMIT instructor_left();
        }
    }
    return QGroupBox::eventFilter(watched, event);
}

void ProgramPanel::set_categories(const QStringList& names) {
    const QSignalBlocker block(categories_);
    categories_->clear();
    categories_->addItems(names);
    // Adding to an empty combo box selects its first entry; the -1 undoes that, and category() is
    // empty until a category is set or picked.
    categories_->setCurrentIndex(-1);
}

void ProgramPanel::set_instructor_list(const QStringList& names) {
    // Read before clear() empties it. It goes back as free text with index -1, even when the new
    // list contains that name.
    const QString shown = instructor_->currentText();
    const QSignalBlocker block(instructor_);
    instructor_->clear();
    instructor_->addItems(names);
    instructor_->setCurrentIndex(-1);
    instructor_->setEditText(shown);
}

void ProgramPanel::set_program_labels(const QStringList& labels, int current) {
    const QSignalBlocker block(programs_);
    programs_->clear();
    programs_->addItems(labels);
    programs_->setCurrentIndex(current);
}

QString ProgramPanel::category() const {
    return categories_->currentText().trimmed();
}

void ProgramPanel::set_category(const QString& name) {
    categories_->setCurrentIndex(name.isEmpty() ? -1 : categories_->findText(name, Qt::MatchExactly));
}

QString ProgramPanel::default_instructor() const {
    return instructor_->currentText();
}

void ProgramPanel::set_default_instructor(const QString& name) {
    const int index = instructor_->findText(name, Qt::MatchExactly);
    if (index >= 0 && !name.isEmpty()) {
        instructor_->setCurrentIndex(index);
    } else {
        // Clearing the index also clears the text, so the name is set after it; edited can go out
        // for each of the two steps.
        instructor_->setCurrentIndex(-1);
        instructor_->setEditText(name);
    }
}

bool ProgramPanel::same_instructor() const {
    return same_instructor_->isChecked();
}

void ProgramPanel::set_same_instructor(bool on) {
    same_instructor_->setChecked(on);
}

} // namespace korvel::ui
