/*
 * Builds a modal list of documents and reports the user's pick through two callbacks. The
 * constructor does nearly all the work: it turns the entries into rows, wires their buttons to
 * on_continue and the bottom button to on_bottom_action, then fixes the size and centres the
 * dialog. Status text, colour and enabled state are worked out once here, so a later change in a
 * document needs a new dialog.
 */
#include "ui/generated_documents_dialog.h"

#include "ui/app_style.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace korvel::ui {

namespace {

QString qt(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The result ends in a semicolon, so a caller can append more declarations, as the status label
// does with its colours.
QString font_css(int points, bool bold) {
    return QStringLiteral("font-family: \"%1\"; font-size: %2pt;%3")
        .arg(ui_font_family())
        .arg(points)
        .arg(bold ? QStringLiteral(" font-weight: bold;") : QString());
}

} // namespace

GeneratedDocumentsDialog::GeneratedDocumentsDialog(QWidget* main_window, std::string_view document_type,
                                                   const std::vector<ListedDocument>& documents,
                                                   std::function<void(int)> on_continue,
                                                   std::function<void()> on_bottom_action)
    : QDialog(main_window) {
    const QString kind = qt(document_kind_word(document_type));
    setObjectName(QStringLiteral("generated_documents_dialog"));
    setWindowTitle(QStringLiteral("Δηλώσεις %1 ανά κατηγορία").arg(kind));
    setWindowModality(Qt::ApplicationModal);
    // Closing also schedules deletion, so the dialog must live on the heap and a caller that keeps
    // a pointer must expect it to go.
    setAttribute(Qt::WA_DeleteOnClose);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 22, 22, 22);
    auto* heading = new QLabel(QStringLiteral("Δηλώσεις ") + kind, this);
    heading->setStyleSheet(font_css(16, true));
    layout->addWidget(heading);
    auto* intro = new QLabel(QStringLiteral("Κάθε κατηγορία έχει το δικό της ξεχωριστό αρχείο. Πατήστε «Συνέχεια» στη "
                                            "δήλωση που θέλετε να χρησιμοποιήσετε."),
                             this);
    intro->setWordWrap(true);
    intro->setMaximumWidth(760);
    layout->addWidget(intro);

    for (std::size_t i = 0; i < documents.size(); ++i) {
        const ListedDocument& document = documents[i];
        auto* frame = new QFrame(this);
        frame->setObjectName(QStringLiteral("document_row"));
        // The id selector keeps the border on the frame; a bare border rule would also reach the
        // labels inside it.
        frame->setStyleSheet(QStringLiteral("#document_row { border: 1px solid #b8c4d0; }"));
        auto* grid = new QGridLayout(frame);
        grid->setContentsMargins(10, 10, 10, 10);
        auto* label = new QLabel(qt(document.label), frame);
        label->setObjectName(QStringLiteral("document_label"));
        label->setStyleSheet(font_css(11, true));
        const DocumentStatusView status = document_status_view(document.state, document.workflow_status);
        auto* status_label = new QLabel(qt(status.text), frame);
        status_label->setObjectName(QStringLiteral("document_status"));
        status_label->setStyleSheet(font_css(9, true) +
                                    QStringLiteral(" color: %1; background: #ffffff;").arg(qt(status.colour)));
        // This decides the caption alone. Whether the button can be pressed depends on
        // document.state, so a finished document that is not Ready shows the repeat caption on a
        // disabled button.
        const bool done_before = document.has_record && !document.workflow_status.empty();
        auto* button =
            new QPushButton(done_before ? QStringLiteral("Προβολή / Επανάληψη") : QStringLiteral("Συνέχεια"), frame);
        button->setObjectName(QStringLiteral("document_continue"));
        button->setAutoDefault(false);
        button->setEnabled(document.state == DocumentState::Ready);
        grid->addWidget(label, 0, 0);
        grid->addWidget(status_label, 1, 0);
        grid->addWidget(button, 0, 1, 2, 1);
        grid->setColumnStretch(0, 1);
        const int position = static_cast<int>(i);
        // Deletion after close() waits for the event loop, so the lambda and its captures still
        // exist while on_continue runs. The position is an index into documents as passed in, so
        // the caller must keep its own list in that order.
        connect(button, &QPushButton::clicked, this, [this, on_continue, position] {
            close();
            if (on_continue) {
                on_continue(position);
            }
        });
        continue_buttons_.push_back(button);
        layout->addSpacing(5);
        layout->addWidget(frame);
    }

    auto* bottom = new QHBoxLayout;
    const bool practice = document_type == PRACTICE_DOCUMENT;
    auto* regenerate = new QPushButton(practice ? QStringLiteral("Άνοιγμα πρακτικών για δημιουργία")
                                                : QStringLiteral("Δημιουργία / Ανανέωση όλων"),
                                       this);
    regenerate->setObjectName(QStringLiteral("documents_bottom_action"));
    auto* close_button = new QPushButton(QStringLiteral("Κλείσιμο"), this);
    close_button->setObjectName(QStringLiteral("documents_close"));
    // Push buttons in a QDialog are auto-default unless told otherwise; switching that off keeps
    // Enter from starting an action.
    for (QPushButton* button : {regenerate, close_button}) {
        button->setAutoDefault(false);
    }
    bottom->addWidget(regenerate);
    bottom->addStretch(1);
    bottom->addWidget(close_button);
    layout->addSpacing(10);
    layout->addLayout(bottom);
    connect(close_button, &QPushButton::clicked, this, &QDialog::close);
    connect(regenerate, &QPushButton::clicked, this, [this, on_bottom_action, practice] {
        close();
        if (!on_bottom_action) {
            return;
        }
        // The practice action runs inside this click handler. The other is posted with no context
        // object, so deleting the dialog does not cancel it.
        if (practice) {
            on_bottom_action();
        } else {
            // The export asks for files of its own; it starts once this dialog is gone.
            QTimer::singleShot(0, on_bottom_action);
        }
    });

    layout->setSizeConstraint(QLayout::SetFixedSize); // not resizable
    // The size must be settled before the move, because the centring reads size().
    adjustSize();
    if (main_window != nullptr) {
        move(centred_position(main_window->frameGeometry(), size()));
    }
}

// Half the spare space is added to the window's corner, and negative spare counts as 0. With a
// window at x 100 and 1000 wide, a 600 wide dialog goes to 100 + 200 = 300, and a 1200 wide one to
// 100.
QPoint GeneratedDocumentsDialog::centred_position(const QRect& main_window, const QSize& dialog) {
    return {main_window.x() + std::max(0, (main_window.width() - dialog.width()) / 2),
            main_window.y() + std::max(0, (main_window.height() - dialog.height()) / 2)};
}

} // namespace korvel::ui
