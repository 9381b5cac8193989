// The school settings and instructors dialogs, and the Greek texts of the toolkit's own dialogs.
#include "scripted_dialogs.h"
#include "ui/instructor_dialog.h"
#include "ui/school_settings_dialog.h"
#include "ui/user_dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using korvel::testing::ScriptedDialogs;
using korvel::ui::InstructorDialog;
using korvel::ui::SchoolSettingsDialog;

// Tests the dialogs for school settings and instructors, then the message boxes and file dialogs
// that users meet. The first two hand what was typed to a save callback, whose result decides
// whether the dialog may close; here the callbacks only keep or count what they are given. The
// others block their caller until they are answered, so a timer armed beforehand reads and closes
// them from within. Their texts pass through visible_texts() and english_words(), and any Latin
// word left over fails the test.
TEST(SchoolSettingsDialogTest, SavesTrimmedValuesAndKeepsInnerStampLines) {
    korvel::Settings settings;
    settings.school.school_name = "Παλιά Σχολή";
    settings.school.study_director = "Δ. Διευθυντής";
    ScriptedDialogs dialogs;
    std::optional<korvel::SchoolFields> saved;
    QPointer<SchoolSettingsDialog> dialog = new SchoolSettingsDialog(nullptr, settings, dialogs, [&](const auto& s) {
        saved = s;
        return true;
    });
    dialog->show();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Ρυθμίσεις σχολής"));
    EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("study_director"))->text(), QStringLiteral("Δ. Διευθυντής"));
    EXPECT_GE(dialog->width(), 680);

    dialog->findChild<QLineEdit*>(QStringLiteral("school_name"))->setText(QStringLiteral("  Σχολή Οδηγών Άλφα  "));
    // White space around the whole text goes, with its blank lines at the top and bottom, while
    // the blank line between the two entries stays.
    dialog->findChild<QPlainTextEdit*>(QStringLiteral("school_stamp_extra"))
        ->setPlainText(QStringLiteral("\n\n  ΑΡ. ΑΔΕΙΑΣ 12\n\nΤΗΛ. 210 \n\n"));
    dialog->findChild<QPushButton*>(QStringLiteral("save"))->click();

    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->school_name, "Σχολή Οδηγών Άλφα");
    EXPECT_EQ(saved->study_director, "Δ. Διευθυντής");
    EXPECT_EQ(saved->school_stamp_extra, "ΑΡ. ΑΔΕΙΑΣ 12\n\nΤΗΛ. 210");
    EXPECT_TRUE(dialogs.shown.empty());
    // The dialog deletes itself after a successful save, but through a deferred event, and no
    // event loop is running here to deliver it. The QPointer turns null once the deletion has
    // happened.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
}

TEST(SchoolSettingsDialogTest, EmptyNameWarnsAndKeepsWhatWasTyped) {
    ScriptedDialogs dialogs;
    int saves = 0;
    auto* dialog = new SchoolSettingsDialog(nullptr, korvel::Settings{}, dialogs, [&](const auto&) {
        ++saves;
        return true;
    });
    dialog->show();
    // A name of spaces alone counts as empty. The callback must not be reached, and the phone
    // number typed beside it must survive the warning.
    dialog->findChild<QLineEdit*>(QStringLiteral("school_name"))->setText(QStringLiteral("   "));
    dialog->findChild<QLineEdit*>(QStringLiteral("school_phone"))->setText(QStringLiteral("2101234567"));
    dialog->findChild<QPushButton*>(QStringLiteral("save"))->click();
    EXPECT_EQ(saves, 0);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, QStringLiteral("warning"));
    EXPECT_EQ(dialogs.shown[0].title, QStringLiteral("Ρυθμίσεις σχολής"));
    EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("Η επωνυμία της σχολής δεν μπορεί να είναι κενή."));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("school_phone"))->text(), QStringLiteral("2101234567"));
    // The dialog stayed open and has no parent, so the test has to delete it.
    delete dialog;
}

TEST(SchoolSettingsDialogTest, FailedSaveKeepsTheDialogOpen) {
    ScriptedDialogs dialogs;
    auto* dialog = new SchoolSettingsDialog(nullptr, korvel::Settings{}, dialogs, [](const auto&) { return false; });
    dialog->show();
    // A valid name takes the dialog past its own check, so the false returned by the callback is
    // what keeps it open.
    dialog->findChild<QLineEdit*>(QStringLiteral("school_name"))->setText(QStringLiteral("Σχολή"));
    dialog->findChild<QPushButton*>(QStringLiteral("save"))->click();
    EXPECT_TRUE(dialog->isVisible());
    delete dialog;
}

TEST(InstructorDialogTest, SavesTrimmedLinesWithoutBlanksOrRepeats) {
    std::vector<std::string> saved;
    bool called = false;
    QPointer<InstructorDialog> dialog = new InstructorDialog(nullptr, {"Α"}, [&](const auto& list) {
        saved = list;
        called = true;
        return true;
    });
    dialog->show();
    auto* text = dialog->findChild<QPlainTextEdit*>(QStringLiteral("instructors"));
    EXPECT_EQ(text->toPlainText(), QStringLiteral("Α"));
    // Five lines give two names: the empty line and the line of spaces are dropped, and the last
    // line equals the first once that one is trimmed. The order of first appearance is kept.
    text->setPlainText(QStringLiteral(" 12 / Ιωάννου Ιωάννης / ΙΚΑ \n\n   \nΠαππάς Νίκος\n12 / Ιωάννου Ιωάννης / ΙΚΑ"));
    dialog->findChild<QPushButton*>(QStringLiteral("save"))->click();
    ASSERT_TRUE(called);
    EXPECT_EQ(saved, (std::vector<std::string>{"12 / Ιωάννου Ιωάννης / ΙΚΑ", "Παππάς Νίκος"}));

    called = false;
    auto* empty = new InstructorDialog(nullptr, {"Α"}, [&](const auto& list) {
        saved = list;
        called = true;
        return true;
    });
    // The list saved before still holds two names, so finding it empty below proves that the
    // callback was given an empty list.
    empty->findChild<QPlainTextEdit*>(QStringLiteral("instructors"))->clear();
    empty->save();
    EXPECT_TRUE(called);
    EXPECT_TRUE(saved.empty()); // an empty list is accepted
}

// Every text a user could see in a window: labels, buttons, tool tips, titles, column headers.
QStringList visible_texts(QWidget* root) {
    QStringList texts{root->windowTitle()};
    // Takes children at every depth, hidden ones too. Text held in line edits and combo boxes is
    // not collected.
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        texts << widget->toolTip();
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            texts << label->text();
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            texts << button->text();
        } else if (auto* header = qobject_cast<QHeaderView*>(widget); header && header->model()) {
            for (int i = 0; i < header->model()->columnCount(); ++i) {
                texts << header->model()->headerData(i, Qt::Horizontal).toString();
            }
        }
    }
    return texts;
}

// Latin words, allowing the file-type patterns and names the system itself gives (PDF, JSON).
QStringList english_words(const QStringList& texts) {
    // Two letters or more, so a single Latin letter is let through. The allowed words match by
    // exact case, which is why both spellings are listed. For example, "PDF file" reports only
    // "file", with the whole text quoted after it.
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
    static const QStringList allowed{QStringLiteral("PDF"), QStringLiteral("pdf"), QStringLiteral("JSON"),
                                     QStringLiteral("json")};
    QStringList found;
    for (const QString& text : texts) {
        auto it = word.globalMatch(text);
        while (it.hasNext()) {
            const QString w = it.next().captured();
            if (!allowed.contains(w)) {
                found << w + QStringLiteral(" in «") + text + QStringLiteral("»");
            }
        }
    }
    return found;
}

// Return presses the question's default button: "Όχι" where "Ναι" would throw work away.
TEST(QtDialogsTest, ReturnAnswersTheDefaultButtonOfAQuestion) {
    using Answer = korvel::ui::UserDialogs::Answer;
    auto dialogs = korvel::ui::make_qt_user_dialogs();
    for (const Answer default_answer : {Answer::No, Answer::Yes}) {
        QString default_text;
        // question() does not return until the box is closed, so the timer is armed first and
        // fires inside that call. The captured locals are still alive then. The button's text is
        // read before the key press, because the box closes on it.
        QTimer::singleShot(50, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            ASSERT_NE(box->defaultButton(), nullptr);
            default_text = box->defaultButton()->text();
            QTest::keyClick(box, Qt::Key_Return);
        });
        const bool yes =
            dialogs->question(nullptr, QStringLiteral("Νέο"), QStringLiteral("Να καθαριστούν;"), default_answer);
        EXPECT_EQ(yes, default_answer == Answer::Yes);
        EXPECT_EQ(default_text, default_answer == Answer::Yes ? QStringLiteral("Ναι") : QStringLiteral("Όχι"));
    }
}

TEST(QtDialogsTest, MessageBoxesAndFileDialogsSpeakOnlyGreek) {
    auto dialogs = korvel::ui::make_qt_user_dialogs();
    QStringList seen;
    QStringList buttons;
    const auto inspect_and_close = [&](bool accept_question) {
        // accept_question is copied because the timer fires after inspect_and_close() has returned
        // and its parameter is gone. The two lists belong to the test and may be taken by
        // reference.
        QTimer::singleShot(50, [&, accept_question] {
            QWidget* modal = QApplication::activeModalWidget();
            ASSERT_NE(modal, nullptr);
            seen << visible_texts(modal);
            for (auto* button : modal->findChildren<QPushButton*>()) {
                buttons << button->text();
            }
            if (accept_question) {
                for (auto* button : modal->findChildren<QPushButton*>()) {
                    if (button->text() == QStringLiteral("Ναι")) {
                        button->click();
                        return;
                    }
                }
            }
            // Escape stands for a user who backs out. The calls below report it as false for a
            // question, an empty path for files and folders, and no value for a text.
            QTest::keyClick(modal, Qt::Key_Escape);
        });
    };

    inspect_and_close(true);
    EXPECT_TRUE(dialogs->question(nullptr, QStringLiteral("Νέο"), QStringLiteral("Να καθαριστούν;")));
    EXPECT_TRUE(buttons.contains(QStringLiteral("Ναι")));
    EXPECT_TRUE(buttons.contains(QStringLiteral("Όχι")));
    // Emptied between dialogs so that the warning's buttons can be compared exactly with the
    // single "Εντάξει". The seen texts are kept, as they are checked together at the end.
    buttons.clear();

    inspect_and_close(false);
    EXPECT_FALSE(dialogs->question(nullptr, QStringLiteral("Νέο"), QStringLiteral("Να καθαριστούν;")));
    buttons.clear();

    inspect_and_close(false);
    dialogs->warning(nullptr, QStringLiteral("Αποθήκευση"), QStringLiteral("Επιλέξτε πρώτα είδος εκπαίδευσης."));
    EXPECT_EQ(buttons, QStringList{QStringLiteral("Εντάξει")});

    inspect_and_close(false);
    EXPECT_TRUE(dialogs
                    ->open_file(nullptr, QStringLiteral("Άνοιγμα έργου"),
                                {{QStringLiteral("Έργο ΔΕΕ"), QStringLiteral("*.dee.json")},
                                 {QStringLiteral("JSON"), QStringLiteral("*.json")}})
                    .isEmpty());
    inspect_and_close(false);
    EXPECT_TRUE(dialogs
                    ->save_file(nullptr, QStringLiteral("Αποθήκευση έργου"), QStringLiteral(".dee.json"),
                                {{QStringLiteral("Έργο ΔΕΕ"), QStringLiteral("*.dee.json")}},
                                QStringLiteral("Υποψηφιος_Προγραμμα.dee.json"))
                    .isEmpty());
    inspect_and_close(false);
    EXPECT_TRUE(dialogs->choose_folder(nullptr, QStringLiteral("Φάκελος")).isEmpty());
    inspect_and_close(false);
    EXPECT_FALSE(dialogs->ask_text(nullptr, QStringLiteral("Κωδικός"), QStringLiteral("Πληκτρολογήστε:")).has_value());

    // Covers all seven dialogs opened above. Comparing with an empty list makes a failure print
    // each foreign word together with the text it came from.
    EXPECT_EQ(english_words(seen), QStringList());
}

} // namespace
