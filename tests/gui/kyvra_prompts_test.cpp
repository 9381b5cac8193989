// Questions that a run puts to the helper window from its worker thread, and a window closed while
// a run is still waiting for an answer.

#include "helper/helper_errors.h"
#include "helper_window_fixture.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

namespace korvel::testing {
namespace {

using helper::BASIC_EDITION;
using helper::PRO_EDITION;
using helper::UiPrompt;
using Answer = std::optional<std::string>;

// A run that asks the given questions in order and keeps the answers.
struct Questioner {
    std::vector<std::shared_ptr<UiPrompt>> prompts;
    std::shared_ptr<std::vector<Answer>> answers = std::make_shared<std::vector<Answer>>();

    FakeRuns::Script script() const {
        return [prompts = prompts, answers = answers](helper::AutomationInputs& inputs) {
            for (const auto& prompt : prompts) {
                answers->push_back(inputs.prompt(prompt));
            }
            return fake_result(inputs.pdf_path, false, "Το ψηφιακά βεβαιωμένο PDF αποθηκεύτηκε επιτυχώς.");
        };
    }
};

std::shared_ptr<UiPrompt> prompt(const std::string& kind, const std::string& title, const std::string& message,
                                 std::vector<helper::PromptOption> options = {}, const std::string& initial = {}) {
    return std::make_shared<UiPrompt>(kind, title, message, std::move(options), initial);
}

TEST_F(HelperWindowTest, PromptsOfEachKindAreAnsweredThroughTheDialogs) {
    open_window(PRO_EDITION);
    Questioner run;
    run.prompts = {
        prompt("yes_no", "Μεταφόρτωση στον μαθητή", "Θέλετε να το μεταφορτώσετε τώρα στον μαθητή;"),
        prompt("yes_no", "Μεταφόρτωση στον μαθητή", "Ξανά;"),
        prompt("text", "Επώνυμο", "Επιβεβαιώστε το επώνυμο:", {}, "ΠΑΠΑΔΟΠΟΥΛΟΣ"),
        prompt("text", "Επώνυμο", "Κενό;"),
        prompt("text", "Επώνυμο", "Ακύρωση;"),
        prompt("file", "Επιλογή PDF", "Επιλέξτε το βεβαιωμένο PDF."),
        prompt("file", "Επιλογή PDF", "Πάλι."),
        prompt("surprise", "Άγνωστο", "Δεν εμφανίζεται."),
    };
    dialogs->answer_yes();
    dialogs->answer_no();
    dialogs->answer_text(QStringLiteral("ΠΑΠΑΔΟΠΟΥΛΟΥ"));
    dialogs->answer_text(QString());
    dialogs->answer_text(std::nullopt);
    dialogs->answer_path(home_path(QStringLiteral("chosen.pdf")));
    dialogs->answer_path(QString());
    runs.script = run.script();
    fill_form(make_pdf(QStringLiteral("in/declaration.pdf")));
    run_to_end();

    const std::vector<Answer> expected = {
        "yes",        "no", "ΠΑΠΑΔΟΠΟΥΛΟΥ", "", std::nullopt, home_path(QStringLiteral("chosen.pdf")).toStdString(),
        "", // a cancelled file picker answers with empty text
        std::nullopt,
    };
    EXPECT_EQ(*run.answers, expected);
    EXPECT_TRUE(dialogs->all_answers_used());

    const QString folder = QString::fromStdString(helper::path_utf8(download_dir(PRO_EDITION)));
    std::vector<std::tuple<QString, QString, QString>> shown;
    for (const ShownDialog& dialog : dialogs->shown) {
        shown.emplace_back(dialog.kind, dialog.title, dialog.text);
    }
    const std::vector<std::tuple<QString, QString, QString>> expected_shown = {
        {"question", "Μεταφόρτωση στον μαθητή", "Θέλετε να το μεταφορτώσετε τώρα στον μαθητή;"},
        {"question", "Μεταφόρτωση στον μαθητή", "Ξανά;"},
        {"text", "Επώνυμο", "Επιβεβαιώστε το επώνυμο:"},
        {"text", "Επώνυμο", "Κενό;"},
        {"text", "Επώνυμο", "Ακύρωση;"},
        {"information", "Επιλογή PDF", "Επιλέξτε το βεβαιωμένο PDF."},
        {"open_file", "Επιλογή PDF", folder},
        {"information", "Επιλογή PDF", "Πάλι."},
        {"open_file", "Επιλογή PDF", folder},
        // the unknown kind shows nothing; then the end of the run
        {"information", "Έτοιμο", QString()},
    };
    ASSERT_EQ(shown.size(), expected_shown.size());
    for (std::size_t i = 0; i + 1 < shown.size(); ++i) {
        EXPECT_EQ(shown[i], expected_shown[i]) << i;
    }
    EXPECT_EQ(std::get<1>(shown.back()), QStringLiteral("Έτοιμο"));
    EXPECT_EQ(app->root()->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint), false);
}

// Drives the real choice dialog once it is shown: `act` gets the dialog and its list.
void when_choice_shows(std::function<void(QDialog*, QListWidget*)> act) {
    auto* poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, [poll, act = std::move(act)] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || dialog->objectName() != QStringLiteral("kyvra_choice_dialog") ||
            !dialog->isVisible()) {
            return;
        }
        poll->stop();
        poll->deleteLater();
        act(dialog, dialog->findChild<QListWidget*>(QStringLiteral("choice_list")));
    });
    poll->start();
}

QPushButton* dialog_button(QDialog* dialog, const char* name) {
    return dialog->findChild<QPushButton*>(QString::fromLatin1(name));
}

TEST_F(HelperWindowTest, ChoiceDialogAnswersTheChosenValueOrNothing) {
    open_window(PRO_EDITION);
    const std::vector<helper::PromptOption> types = {
        {"Δήλωση θεωρητικών μαθημάτων", "theory"}, {"Δήλωση πρακτικών μαθημάτων", "practice"}, {"Άλλο", "other"}};
    Questioner run;
    for (int i = 0; i < 5; ++i) {
        run.prompts.push_back(prompt("choice", "Είδος δήλωσης", "Επιλέξτε το είδος της δήλωσης:", types));
    }
    run.prompts.push_back(prompt("choice", "Υποψήφιοι", "Κανένας υποψήφιος.", {}));
    runs.script = run.script();

    // 1: the first line is selected from the start; the buttons read in Greek; "Επιλογή" answers.
    std::vector<QString> seen_titles;
    const auto chain = [&](std::vector<std::function<void(QDialog*, QListWidget*)>> steps) {
        auto remaining = std::make_shared<std::vector<std::function<void(QDialog*, QListWidget*)>>>(std::move(steps));
        auto arm = std::make_shared<std::function<void()>>();
        *arm = [remaining, arm, &seen_titles] {
            if (remaining->empty()) {
                return;
            }
            auto step = remaining->front();
            remaining->erase(remaining->begin());
            when_choice_shows([step, arm, &seen_titles](QDialog* dialog, QListWidget* list) {
                seen_titles.push_back(dialog->windowTitle());
                step(dialog, list);
                (*arm)();
            });
        };
        (*arm)();
    };
    chain({
        [](QDialog* dialog, QListWidget* list) {
            EXPECT_GE(dialog->width(), 640);
            EXPECT_GE(dialog->height(), 320);
            EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("choice_message"))->text(),
                      QStringLiteral("Επιλέξτε το είδος της δήλωσης:"));
            ASSERT_EQ(list->count(), 3);
            EXPECT_EQ(list->item(1)->text(), QStringLiteral("Δήλωση πρακτικών μαθημάτων"));
            EXPECT_EQ(list->currentRow(), 0);
            EXPECT_TRUE(list->item(0)->isSelected());
            EXPECT_EQ(dialog_button(dialog, "choice_select")->text(), QStringLiteral("Επιλογή"));
            EXPECT_EQ(dialog_button(dialog, "choice_cancel")->text(), QStringLiteral("Ακύρωση"));
            // A picture for a look at the dialog, beside the helper window's.
            QDir().mkpath(QStringLiteral(KORVEL_BINARY_DIR "/screenshots"));
            dialog->grab().save(QStringLiteral(KORVEL_BINARY_DIR "/screenshots/kyvra_choice_dialog.png"));
            list->setCurrentRow(1);
            dialog_button(dialog, "choice_select")->click();
        },
        // 2: a double click on a line picks it.
        [](QDialog*, QListWidget* list) {
            const QRect rect = list->visualItemRect(list->item(2));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        },
        // 3: Enter in the list picks the selected line, here the first.
        [](QDialog*, QListWidget* list) { QTest::keyClick(list, Qt::Key_Return); },
        // 4: "Ακύρωση" gives no answer.
        [](QDialog* dialog, QListWidget*) { dialog_button(dialog, "choice_cancel")->click(); },
        // 5: closing the dialog is a cancel too.
        [](QDialog* dialog, QListWidget*) { dialog->close(); },
        // 6: no options: "Επιλογή" does nothing, only a cancel ends it.
        [](QDialog* dialog, QListWidget* list) {
            EXPECT_EQ(list->count(), 0);
            dialog_button(dialog, "choice_select")->click();
            EXPECT_TRUE(dialog->isVisible());
            QTest::keyClick(list, Qt::Key_Escape);
        },
    });
    fill_form(make_pdf(QStringLiteral("in/declaration.pdf")));
    run_to_end();

    const std::vector<Answer> expected = {"practice", "other", "theory", std::nullopt, std::nullopt, std::nullopt};
    EXPECT_EQ(*run.answers, expected);
    ASSERT_EQ(seen_titles.size(), 6u);
    EXPECT_EQ(seen_titles[0], QStringLiteral("Είδος δήλωσης"));
    EXPECT_EQ(seen_titles[5], QStringLiteral("Υποψήφιοι"));
}

// A window closed while its run waits on a question: the run gets no answer, ends on its own and
// touches nothing of the window.
TEST_F(HelperWindowTest, ClosingDuringARunAnswersItsQuestionWithNothing) {
    open_window(BASIC_EDITION);
    auto about_to_ask = std::make_shared<std::atomic<bool>>(false);
    auto answers = std::make_shared<std::vector<Answer>>();
    runs.script = [about_to_ask, answers](helper::AutomationInputs& inputs) -> helper::AutomationResult {
        inputs.status("Αναμονή για την εξουσιοδότηση Taxisnet…");
        *about_to_ask = true;
        answers->push_back(inputs.prompt(std::make_shared<UiPrompt>("yes_no", "Ερώτηση", "Συνέχεια;")));
        // After the window is gone, statuses and later questions go nowhere and never block.
        inputs.status("Μετά το κλείσιμο.");
        answers->push_back(inputs.prompt(std::make_shared<UiPrompt>("text", "Ξανά", "Ξανά;")));
        throw helper::AutomationError("Η μεταφόρτωση ακυρώθηκε.");
    };
    fill_form(make_pdf(QStringLiteral("in/declaration.pdf")));
    // No Qt event is handled from the start to the close, so the pump never shows the question:
    // it is still queued when the window goes.
    button("start")->click();
    for (int i = 0; i < 500 && !about_to_ask->load(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(about_to_ask->load());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const QPointer<QWidget> root = app->root();
    close_window();
    EXPECT_TRUE(root.isNull());
    ASSERT_TRUE(QTest::qWaitFor([this] { return runs.finished() == 1; }, 5000));
    const std::vector<Answer> expected = {std::nullopt, std::nullopt};
    EXPECT_EQ(*answers, expected);
    EXPECT_TRUE(dialogs->shown.empty());
}

} // namespace
} // namespace korvel::testing
