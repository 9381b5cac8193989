/*
 * Builds a fixed-size dialog from a few texts: a heading, a wrapped summary and a column of four
 * buttons. Three of the buttons are only passed on as signals and leave the dialog open; the last
 * one closes it. Closing also deletes the dialog, so a pointer kept elsewhere must not be used
 * afterwards. place_over() is a separate step after construction, when the size is known.
 */
#include "ui/connected_handoff_dialog.h"

#include "ui/app_style.h"
#include "ui/generated_documents_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvel::ui {

namespace {

// Text made only of spaces becomes a dash too; anything else is returned untrimmed.
QString or_dash(const QString& text) {
    return text.trimmed().isEmpty() ? QStringLiteral("—") : text;
}

} // namespace

QString ConnectedHandoffDialog::heading_text(bool created_now) {
    return created_now ? QStringLiteral("Το PDF δημιουργήθηκε επιτυχώς")
                       : QStringLiteral("Η αποθηκευμένη δήλωση είναι έτοιμη");
}

// The four values go into one arg() call, which fills all places in a single pass. With chained
// calls, a "%1" inside a file name could be replaced by a later value.
QString ConnectedHandoffDialog::body_text(const HandoffDialogTexts& texts) {
    return QStringLiteral("Κατηγορία: %1\nΠρωτόκολλο: %2\nΑρχείο %3: %4\n\n")
               .arg(or_dash(texts.requested_category), or_dash(texts.protocol_number), texts.kind_word,
                    texts.file_name) +
           QStringLiteral("Επιλέξτε αν θα παραμείνει μόνο αποθηκευμένο, αν θα σταλεί στο Basic για ψηφιακή "
                          "βεβαίωση ή στο Pro για βεβαίωση και μεταφόρτωση στην καρτέλα του μαθητή.");
}

// Taking owner's window lets a caller pass any nested widget and still have the dialog belong to
// the top-level window.
ConnectedHandoffDialog::ConnectedHandoffDialog(QWidget* owner, const HandoffDialogTexts& texts)
    : QDialog(owner != nullptr ? owner->window() : nullptr) {
    setObjectName(QStringLiteral("handoff_dialog"));
    setWindowTitle(QStringLiteral("Επόμενη ενέργεια — Vozozaduv Idedizud"));
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_DeleteOnClose);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 22, 22, 22);
    layout->setSpacing(0);

    auto* heading = new QLabel(heading_text(texts.created_now), this);
    heading->setObjectName(QStringLiteral("handoff_heading"));
    heading->setStyleSheet(
        QStringLiteral("font-family: \"%1\"; font-size: 15pt; font-weight: bold;").arg(ui_font_family()));
    layout->addWidget(heading);
    layout->addSpacing(10);

    auto* body = new QLabel(body_text(texts), this);
    body->setObjectName(QStringLiteral("handoff_text"));
    body->setWordWrap(true);
    body->setFixedWidth(650);
    body->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(body);

    const auto add_button = [this, layout](const QString& text, const char* name, int space_before) {
        auto* button = new QPushButton(text, this);
        button->setObjectName(QString::fromLatin1(name));
        // Push buttons in a QDialog are auto-default, so Return could otherwise trigger one of
        // these by accident.
        button->setAutoDefault(false);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed); // as wide as the dialog
        layout->addSpacing(space_before);
        layout->addWidget(button);
        return button;
    };
    // The gaps add up the space each button keeps above and below it.
    preview_ = add_button(QStringLiteral("Προβολή PDF του ανοικτού έργου"), "handoff_preview", 18);
    // For example, 10 + 5 = 15 is the space below the preview button plus the space above this
    // one; the last gap is 5 + 14 = 19.
    basic_ = add_button(QStringLiteral("Μόνο ψηφιακή βεβαίωση (Basic)"), "handoff_basic", 10 + 5);
    pro_ = add_button(QStringLiteral("Ψηφιακή βεβαίωση και ανέβασμα στον μαθητή (Pro)"), "handoff_pro", 5 + 5);
    close_ = add_button(QStringLiteral("Μόνο αποθήκευση — Κλείσιμο"), "handoff_close", 5 + 14);

    connect(preview_, &QPushButton::clicked, this, &ConnectedHandoffDialog::preview_requested);
    connect(basic_, &QPushButton::clicked, this, &ConnectedHandoffDialog::basic_requested);
    connect(pro_, &QPushButton::clicked, this, &ConnectedHandoffDialog::pro_requested);
    // Leaving the PDF stored is all that closing does, from the button or from the frame.
    connect(close_, &QPushButton::clicked, this, &QDialog::close);

    layout->setSizeConstraint(QLayout::SetFixedSize); // not resizable
    // Settles the size before the dialog is first shown, so place_over() centres with the real
    // one.
    adjustSize();
}

void ConnectedHandoffDialog::place_over(const QWidget* main_window) {
    if (main_window != nullptr) {
        move(GeneratedDocumentsDialog::centred_position(main_window->frameGeometry(), size()));
    }
}

} // namespace korvel::ui
