/*
 * Edits a list of names as plain text, one per line, and passes the cleaned result to a callback
 * that may refuse it. The constructor joins the names into the text box; on save, values() reads
 * the box back through clean_lines() and save() decides whether the dialog closes. Cancelling
 * skips the callback, so the edits are dropped.
 */
#include "ui/instructor_dialog.h"

#include "ui/app_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

namespace korvel::ui {

InstructorDialog::InstructorDialog(QWidget* parent, const std::vector<std::string>& instructors, SaveAction on_save)
    : QDialog(parent), on_save_(std::move(on_save)) {
    setObjectName(QStringLiteral("instructor_dialog"));
    setWindowTitle(QStringLiteral("Διδάσκοντες"));
    setWindowModality(Qt::ApplicationModal);
    // Both accept() and reject() lead to deletion, so the dialog must be created on the heap and
    // not used after it closes.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(620, 430);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 14);
    layout->setSpacing(8);
    auto* hint = new QLabel(
        QStringLiteral("Ένας διδάσκων ανά γραμμή. Προτεινόμενη μορφή: ΚΩΔΙΚΟΣ / Ονοματεπώνυμο / Ασφάλιση"), this);
    hint->setWordWrap(true);
    hint->setMaximumWidth(570);
    layout->addWidget(hint);

    text_ = new QPlainTextEdit(this);
    text_->setObjectName(QStringLiteral("instructors"));
    QFont font(ui_font_family());
    font.setPointSize(10);
    text_->setFont(font);
    text_->setMinimumHeight(text_->fontMetrics().lineSpacing() * 8);
    QStringList lines;
    for (const std::string& name : instructors) {
        lines << QString::fromStdString(name);
    }
    text_->setPlainText(lines.join(QLatin1Char('\n')));
    layout->addWidget(text_, 1);
    layout->addSpacing(6);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    buttons->addStretch(1);
    auto* save_button = new QPushButton(QStringLiteral("Αποθήκευση"), this);
    save_button->setObjectName(QStringLiteral("save"));
    auto* cancel_button = new QPushButton(QStringLiteral("Ακύρωση"), this);
    cancel_button->setObjectName(QStringLiteral("cancel"));
    save_button->setAutoDefault(false);
    cancel_button->setAutoDefault(false);
    buttons->addWidget(save_button);
    buttons->addWidget(cancel_button);
    layout->addLayout(buttons);
    connect(save_button, &QPushButton::clicked, this, &InstructorDialog::save);
    connect(cancel_button, &QPushButton::clicked, this, &QDialog::reject);
}

// Order is kept and the first of equal lines wins. Lines are compared after trimming and with
// case, so " A ", "B", "", "A", "a" gives "A", "B", "a". Empty text gives an empty list.
std::vector<std::string> InstructorDialog::clean_lines(const QString& text) {
    std::vector<std::string> result;
    QSet<QString> seen;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QString name = line.trimmed();
        if (name.isEmpty() || seen.contains(name)) {
            continue;
        }
        seen.insert(name);
        result.push_back(name.toStdString());
    }
    return result;
}

std::vector<std::string> InstructorDialog::values() const {
    return clean_lines(text_->toPlainText());
}

// A false from the action leaves the dialog open with the text as typed, so the user can correct
// it or try again. With no action set, saving just accepts.
void InstructorDialog::save() {
    if (on_save_ && !on_save_(values())) {
        return;
    }
    accept();
}

} // namespace korvel::ui
