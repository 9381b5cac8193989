// The list of declarations per protocol.
#include "ui/generated_documents_dialog.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace korvel;
using korvel::ui::GeneratedDocumentsDialog;

TEST(GeneratedDocumentsDialogTest, RowsShowStatesAndOnlyReadyOnesContinue) {
    QWidget main_window;
    main_window.setGeometry(100, 80, 1200, 800);
    // Starts at -1, which is no row's position, so the 0 seen after the click can only come from
    // the callback.
    int continued = -1;
    int bottom = 0;
    const std::vector<ui::ListedDocument> documents = {
        {"B — Πρωτόκολλο 111/2024", DocumentState::Ready, true, "uploaded"},
        {"A1 — Πρωτόκολλο 222/2024", DocumentState::Invalid, true, ""},
        {"Αίτημα 3", DocumentState::None, false, ""},
    };
    // Made with new because the dialog deletes itself once a row is continued. The callbacks hold
    // references to locals of this test, which outlive it.
    auto* dialog = new GeneratedDocumentsDialog(
        &main_window, PRACTICE_DOCUMENT, documents, [&](int position) { continued = position; }, [&] { ++bottom; });
    dialog->show();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Δηλώσεις πρακτικών ανά κατηγορία"));
    QStringList statuses;
    for (const QLabel* label : dialog->findChildren<QLabel*>(QStringLiteral("document_status"))) {
        statuses << label->text();
    }
    EXPECT_EQ(statuses, (QStringList{QStringLiteral("Ολοκληρώθηκε — Ανέβηκε στον μαθητή"),
                                     QStringLiteral("Υπάρχει παράβαση στους ελέγχους"),
                                     QStringLiteral("Δεν έχει δημιουργηθεί")}));
    // A reference to the dialog's own list: it must not be used once the dialog has gone.
    const auto& buttons = dialog->continue_buttons();
    ASSERT_EQ(buttons.size(), 3u);
    EXPECT_EQ(buttons[0]->text(), QStringLiteral("Προβολή / Επανάληψη"));
    EXPECT_EQ(buttons[1]->text(), QStringLiteral("Συνέχεια"));
    EXPECT_TRUE(buttons[0]->isEnabled());
    // Only the Ready row can be continued. The Invalid row has a declaration recorded too, but its
    // button stays off.
    EXPECT_FALSE(buttons[1]->isEnabled());
    EXPECT_FALSE(buttons[2]->isEnabled());
    EXPECT_EQ(dialog->findChild<QPushButton*>(QStringLiteral("documents_bottom_action"))->text(),
              QStringLiteral("Άνοιγμα πρακτικών για δημιουργία"));
    QPointer<GeneratedDocumentsDialog> guard(dialog);
    buttons[0]->click();
    EXPECT_EQ(continued, 0);
    // Deferred deletions are carried out by an event loop, and none runs here, so they are
    // delivered by hand before the guard is read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(bottom, 0);

    // Centred over the main window, never left of or above its corner.
    EXPECT_EQ(GeneratedDocumentsDialog::centred_position(QRect(100, 80, 1200, 800), QSize(600, 400)), QPoint(400, 280));
    // Centring alone would give x = 100 + (400 - 600) / 2 = 0 and y = 80 + (300 - 400) / 2 = 30.
    // Both lie before the corner, so the offsets are held at 0 and the corner itself is returned.
    EXPECT_EQ(GeneratedDocumentsDialog::centred_position(QRect(100, 80, 400, 300), QSize(600, 400)), QPoint(100, 80));
}
