/*
 * Shows a prompt's options as a list and returns the value behind the chosen row. ask() is the way
 * in: it builds the dialog on the stack, places it, and blocks in exec(). The select button, a
 * double click and Enter all lead to choose(), which stores the value in answer_ and accepts;
 * ask() then reads it.
 */
#include "ui/kyvra_choice_dialog.h"

#include "ui/app_style.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace korvel::ui {

namespace {

QString text_of(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

// prompt_ is a reference to the caller's object, so the prompt must outlive the dialog and its
// options must not change while it is open.
KyvraChoiceDialog::KyvraChoiceDialog(QWidget* owner, const helper::UiPrompt& prompt) : QDialog(owner), prompt_(prompt) {
    setObjectName(QStringLiteral("kyvra_choice_dialog"));
    setWindowTitle(text_of(prompt.title));
    setSizeGripEnabled(true);
    setMinimumSize(640, 320);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 18, 18, 18);
    layout->setSpacing(0);

    auto* message = new QLabel(text_of(prompt.message), this);
    message->setObjectName(QStringLiteral("choice_message"));
    message->setWordWrap(true);
    message->setMaximumWidth(700);
    message->setFont(QFont(ui_font_family(), 10, QFont::Bold));
    layout->addWidget(message);
    layout->addSpacing(12);

    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("choice_list"));
    list_->setFont(QFont(ui_font_family(), 10));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Rows are added in the order of prompt.options and never sorted, which lets choose() use the
    // row number as the option's index.
    for (const helper::PromptOption& option : prompt.options) {
        list_->addItem(text_of(option.label));
    }
    // Selecting the first row at the start lets Enter work at once.
    if (list_->count() > 0) {
        list_->setCurrentRow(0);
    }
    // The list has the focus and sees key presses before the dialog does, so Enter has to be
    // caught on the list itself.
    list_->installEventFilter(this);
    connect(list_, &QListWidget::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid()) {
            choose();
        }
    });
    layout->addWidget(list_, 1);
    layout->addSpacing(14);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    auto* select = new QPushButton(QStringLiteral("Επιλογή"), this);
    select->setObjectName(QStringLiteral("choice_select"));
    auto* cancel = new QPushButton(QStringLiteral("Ακύρωση"), this);
    cancel->setObjectName(QStringLiteral("choice_cancel"));
    // Enter belongs to the list; the dialog must not also press a default button with it.
    for (QPushButton* button : {select, cancel}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    connect(select, &QPushButton::clicked, this, &KyvraChoiceDialog::choose);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(select);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    layout->addLayout(buttons);
}

void KyvraChoiceDialog::choose() {
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    // With nothing selected the dialog stays open and no answer is set.
    if (selected.isEmpty()) {
        return;
    }
    const int row = list_->row(selected.first());
    if (row < 0 || static_cast<std::size_t>(row) >= prompt_.options.size()) {
        return;
    }
    // The answer is stored before accept(), because accepting ends the exec() in ask(), which then
    // reads it.
    answer_ = prompt_.options[static_cast<std::size_t>(row)].value;
    accept();
}

bool KyvraChoiceDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            choose();
            // Returning true consumes the key, so neither the list nor the dialog handles it
            // again. Other keys, Escape among them, take their normal path.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Size comes first because the centring uses it. With an owner frame at left 200 and 1000 wide, a
// 640 wide dialog goes to 200 + 180 = 380; one larger than the owner starts at its left or top
// edge. Without an owner the position is left alone.
void KyvraChoiceDialog::place_over_owner() {
    adjustSize();
    resize(std::max(width(), 640), std::max(height(), 320));
    const QWidget* owner = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
    if (owner == nullptr) {
        return;
    }
    const QRect frame = owner->frameGeometry();
    move(frame.left() + std::max(0, (frame.width() - width()) / 2),
         frame.top() + std::max(0, (frame.height() - height()) / 2));
}

std::optional<std::string> KyvraChoiceDialog::ask(QWidget* owner, const helper::UiPrompt& prompt) {
    KyvraChoiceDialog dialog(owner, prompt);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.place_over_owner();
    // The dialog is shown before exec() so that raising, activating and focusing act on a visible
    // window.
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
    dialog.list_->setFocus(Qt::OtherFocusReason);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.answer();
}

} // namespace korvel::ui
