// The helper window when a run does not go as planned: "Διακοπή" during a run, the status and
// log line that every end of a run leaves, a status line that shows four lines whole at the
// window's minimum size, and a browser that is not installed.

#include "helper/browser_detection.h"
#include "helper/browser_preference.h"
#include "helper/helper_errors.h"
#include "helper_window_fixture.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <chrono>
#include <future>
#include <thread>

namespace korvel::testing {
namespace {

using helper::BASIC_EDITION;
using helper::PRO_EDITION;

const std::string STOPPED = "Η εργασία διακόπηκε από τον χρήστη.";

// A run that waits, as a real one does at its page waits, until the window asks it to stop.
helper::AutomationResult wait_for_stop(helper::AutomationInputs& inputs) {
    if (!inputs.stop) {
        throw helper::AutomationError("the run cannot be stopped");
    }
    inputs.status("Αναμονή ολοκλήρωσης του SMS…");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!inputs.stop->load() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    throw helper::RunStopped(STOPPED);
}

TEST_F(HelperWindowTest, StopIsOfferedOnlyDuringARunAndLeavesTheWindowReadyForTheNext) {
    for (const auto& edition : {BASIC_EDITION, PRO_EDITION}) {
        SCOPED_TRACE(edition.pro_build ? "pro" : "basic");
        open_window(edition);
        QPushButton* stop = button("stop");
        EXPECT_EQ(stop->text(), QStringLiteral("Διακοπή"));
        EXPECT_FALSE(stop->isEnabled());
        runs.script = wait_for_stop;
        fill_form(make_pdf(QStringLiteral("in/declaration.pdf")));
        button("start")->click();
        ASSERT_TRUE(app->running());
        EXPECT_TRUE(stop->isEnabled());
        EXPECT_FALSE(button("start")->isEnabled());
        ASSERT_TRUE(QTest::qWaitFor(
            [this] { return app->status_text() == QStringLiteral("Αναμονή ολοκλήρωσης του SMS…"); }, 5000));

        stop->setFocus();
        QTest::keyClick(stop, Qt::Key_Space);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !app->running(); }, 5000));
        EXPECT_EQ(app->status_text(), QString::fromStdString(STOPPED));
        EXPECT_TRUE(app->log_text().endsWith(QStringLiteral("• ") + QString::fromStdString(STOPPED)));
        // Asked for, so nothing to acknowledge: no box.
        EXPECT_TRUE(dialogs->shown.empty());
        EXPECT_FALSE(stop->isEnabled());
        EXPECT_TRUE(button("start")->isEnabled());
        EXPECT_TRUE(find<QComboBox>(QStringLiteral("browser_list"))->isEnabled());
        EXPECT_TRUE(completed.empty());

        // Ready for the next run, which is not stopped.
        runs.script = [](helper::AutomationInputs& inputs) {
            EXPECT_FALSE(inputs.stop->load());
            return fake_result(inputs.pdf_path, false, "Το ψηφιακά βεβαιωμένο PDF αποθηκεύτηκε επιτυχώς.");
        };
        entry("password")->setText(QStringLiteral("pa55 word"));
        run_to_end();
        EXPECT_EQ(completed.size(), 1u);
        completed.clear();
    }
}

// Success, a cancel on the way, a failure and a stop each leave a final status and log line, so
// that no run ends on the text of its last step.
TEST_F(HelperWindowTest, EveryEndOfARunLeavesAFinalStatusAndLogLine) {
    struct Case {
        const char* name;
        FakeRuns::Script script;
        bool stop;
        QString status;
        QString log;
    };
    const QString cancelled =
        QStringLiteral("Η μεταφόρτωση ακυρώθηκε. Το ψηφιακά βεβαιωμένο PDF παραμένει αποθηκευμένο.");
    const QString saved = QStringLiteral("Το ψηφιακά βεβαιωμένο PDF αποθηκεύτηκε επιτυχώς.");
    const QString missing = QStringLiteral("Το στοιχείο «Αποθήκευση» δεν βρέθηκε.");
    const QString unreachable =
        QStringLiteral("Η υπηρεσία σχολών οδηγών (https://portal.example) δεν απαντά. Ελέγξτε τη "
                       "σύνδεση στο διαδίκτυο ή τις «Ρυθμίσεις υπηρεσιών…».");
    const std::vector<Case> cases = {
        {"success",
         [](helper::AutomationInputs& inputs) {
             inputs.status("Αποθηκεύτηκε το ψηφιακά βεβαιωμένο PDF: declaration.pdf");
             return fake_result(inputs.pdf_path, false, "Το ψηφιακά βεβαιωμένο PDF αποθηκεύτηκε επιτυχώς.");
         },
         false, saved, saved},
        {"cancelled choice",
         [](helper::AutomationInputs& inputs) {
             inputs.status("Αναζήτηση μαθητή στη σχολή οδηγών…");
             return fake_result(inputs.pdf_path, false,
                                "Η μεταφόρτωση ακυρώθηκε. Το ψηφιακά βεβαιωμένο PDF παραμένει αποθηκευμένο.");
         },
         false, cancelled, cancelled},
        {"failure",
         [](helper::AutomationInputs& inputs) -> helper::AutomationResult {
             inputs.status("Αναμονή ολοκλήρωσης του SMS…");
             throw helper::AutomationError("Το στοιχείο «Αποθήκευση» δεν βρέθηκε.");
         },
         false, missing, QStringLiteral("Σφάλμα: ") + missing},
        {"service not answering",
         [](helper::AutomationInputs& inputs) -> helper::AutomationResult {
             inputs.status("Άνοιγμα της υπηρεσίας σχολών οδηγών…");
             throw helper::ServiceUnreachable("Η υπηρεσία σχολών οδηγών (https://portal.example) δεν απαντά. Ελέγξτε "
                                              "τη σύνδεση στο διαδίκτυο ή τις «Ρυθμίσεις υπηρεσιών…».");
         },
         false, unreachable, QStringLiteral("Σφάλμα: ") + unreachable},
        {"stop", wait_for_stop, true, QString::fromStdString(STOPPED), QString::fromStdString(STOPPED)},
    };
    for (const auto& edition : {BASIC_EDITION, PRO_EDITION}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(edition.pro_build ? "pro " : "basic ") + c.name);
            open_window(edition);
            runs.script = c.script;
            fill_form(make_pdf(QStringLiteral("in/declaration.pdf")));
            button("start")->click();
            if (c.stop) {
                ASSERT_TRUE(QTest::qWaitFor([this] { return app->status_text().startsWith("Αναμονή"); }, 5000));
                button("stop")->click();
            }
            ASSERT_TRUE(QTest::qWaitFor([this] { return !app->running(); }, 5000));
            EXPECT_EQ(app->status_text(), c.status);
            EXPECT_TRUE(app->log_text().endsWith(QStringLiteral("• ") + c.log)) << app->log_text().toStdString();
        }
    }
}

// The longest statuses take four lines at the window's minimum width; they are read whole, and the
// log keeps its place whatever the status holds.
TEST_F(HelperWindowTest, StatusLineShowsFourLinesWholeAtTheMinimumSizeWithoutMovingTheLog) {
    open_window(PRO_EDITION);
    QWidget* root = app->root();
    root->resize(760, 690);
    ASSERT_TRUE(QTest::qWaitFor([root] { return root->size() == QSize(760, 690); }, 2000));
    QTest::qWait(50);
    auto* status = find<QLabel>(QStringLiteral("status_line"));
    auto* log = find<QPlainTextEdit>(QStringLiteral("log"));

    // A text that needs exactly four lines at the status line's width.
    const QFontMetrics metrics(status->font());
    const int width = status->contentsRect().width();
    const auto lines = [&](const QString& text) {
        return metrics.boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap, text).height() / metrics.lineSpacing();
    };
    QString four = QString::fromStdString(STOPPED) +
                   QStringLiteral(" Το «Προσθήκη αρχείου» είχε ήδη πατηθεί, αλλά η υπηρεσία σχολών οδηγών δεν "
                                  "επιβεβαίωσε την καταχώριση: ελέγξτε τα συνημμένα του μαθητή στην υπηρεσία πριν "
                                  "στείλετε ξανά το PDF.");
    while (lines(four) < 4) {
        four += QStringLiteral(" Το ψηφιακά βεβαιωμένο PDF έχει αποθηκευτεί.");
    }
    ASSERT_EQ(lines(four), 4) << four.toStdString();

    auto gate = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = gate->get_future().share();
    auto shown = std::make_shared<std::promise<void>>();
    std::shared_future<void> short_seen = shown->get_future().share();
    runs.script = [released, short_seen, four](helper::AutomationInputs& inputs) {
        inputs.status("Εκκίνηση…");
        short_seen.wait();
        inputs.status(four.toStdString());
        released.wait();
        return fake_result(inputs.pdf_path, false, "Το ψηφιακά βεβαιωμένο PDF αποθηκεύτηκε επιτυχώς.");
    };
    fill_form(make_pdf(QStringLiteral("in/declaration.pdf")));
    button("start")->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return app->status_text() == QStringLiteral("Εκκίνηση…"); }, 5000));
    QTest::qWait(50);
    const QRect log_with_one_line = log->geometry();
    shown->set_value();
    ASSERT_TRUE(QTest::qWaitFor([this, four] { return app->status_text() == four; }, 5000));
    QTest::qWait(50);

    EXPECT_EQ(root->size(), QSize(760, 690));
    EXPECT_EQ(log->geometry(), log_with_one_line);
    EXPECT_GE(status->contentsRect().height(), status->heightForWidth(status->width()) - 2 * status->margin());
    EXPECT_GE(status->contentsRect().height(), 4 * metrics.lineSpacing());
    const QRect in_root(status->mapTo(root, QPoint(0, 0)), status->size());
    EXPECT_TRUE(root->rect().contains(in_root));
    EXPECT_LE(in_root.bottom(), log->mapTo(root, QPoint(0, 0)).y());

    gate->set_value();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !app->running(); }, 5000));
}

// How many lines `text` takes in the status line as wide as it is now, and whether every line fits
// its width (a word wider than the line runs past its edge).
struct StatusLayout {
    int lines = 0;
    bool fits_width = false;
};

StatusLayout status_layout(const QLabel* status, const QString& text) {
    const QFontMetrics metrics(status->font());
    const int width = status->contentsRect().width();
    const QRect needed = metrics.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, text);
    return {needed.height() / metrics.lineSpacing(), needed.width() <= width};
}

// The portal refuses the file with its whole upload dialog as the notice (every label, its rules
// for files): at the window's minimum size the status line shows the sentence that refuses the
// file, whole, within its four lines and its width; the log and the box keep the portal's text.
TEST_F(HelperWindowTest, ARefusalShowsItsPointInTheStatusLineAndTheWholeTextInTheLog) {
    open_window(PRO_EDITION);
    QWidget* root = app->root();
    root->resize(root->minimumSize());
    ASSERT_TRUE(QTest::qWaitFor([root] { return root->size() == root->minimumSize(); }, 2000));
    QTest::qWait(50);
    auto* status = find<QLabel>(QStringLiteral("status_line"));

    const std::string file = "ΠΑΠΑΔΟΠΟΥΛΟΣ_ΓΕΩΡΓΙΟΣ-ΑΛΕΞΑΝΔΡΟΣ_ΘΕΩΡΗΤΙΚΑ_Α1_Β_000123_2024.pdf";
    const std::string notice =
        "Προσθήκη Επισυναπτόμενου Αρχείου\nΕίδος αρχείου\nΒεβαίωση Παρακολούθησης Θεωρητικών Μαθημάτων ΚΟΚ\n"
        "Αναζητήστε το αρχείο\n" + file + "\nΤο αρχείο " + file +
        " είναι ΜΗ ΑΠΟΔΕΚΤΟ. Επιτρέπονται μόνο αρχεία τύπου PDF με ψηφιακή υπογραφή ή ψηφιακή βεβαίωση "
        "εγγράφου, μεγέθους έως 3 MB, των οποίων το όνομα δεν περιέχει ειδικούς χαρακτήρες. Για κάθε υποψήφιο "
        "οδηγό επιτρέπεται ένα αρχείο ανά είδος επισυναπτόμενου· για αντικατάσταση διαγράψτε πρώτα το υπάρχον "
        "αρχείο από τη λίστα των επισυναπτόμενων αρχείων.\nΠροσθήκη αρχείου\nΑκύρωση";
    runs.script = [notice](helper::AutomationInputs& inputs) -> helper::AutomationResult {
        inputs.status("Επιλογή του PDF στη μεταφόρτωση…");
        throw helper::refused_file_error(notice);
    };
    fill_form(make_pdf(QStringLiteral("in/declaration.pdf")));
    run_to_end();

    const QString point = QStringLiteral("Η υπηρεσία απέρριψε το PDF: Το αρχείο ") + QString::fromStdString(file) +
                          QStringLiteral(" είναι ΜΗ ΑΠΟΔΕΚΤΟ.");
    const QString whole = QStringLiteral("Η υπηρεσία απέρριψε το PDF: ") + QString::fromStdString(notice).simplified();
    EXPECT_EQ(app->status_text(), point);
    const StatusLayout layout = status_layout(status, app->status_text());
    EXPECT_LE(layout.lines, 4);
    EXPECT_TRUE(layout.fits_width);
    EXPECT_GE(status->contentsRect().height(), status->heightForWidth(status->width()) - 2 * status->margin());
    EXPECT_TRUE(app->log_text().endsWith(QStringLiteral("• Σφάλμα: ") + whole)) << app->log_text().toStdString();
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].text, whole);
}

// Chrome is not installed here: choosing it stores nothing, and a start with it is refused before
// the window changes (the password stays typed, nothing is stored, no run begins).
TEST_F(HelperWindowTest, ABrowserThatIsNotInstalledIsNeitherStoredNorStarted) {
    browser_search.path_list = stand_in_programs({"firefox", "geckodriver"}, QStringLiteral("firefox-only"));
    open_window(BASIC_EDITION);
    QComboBox* browsers = find<QComboBox>(QStringLiteral("browser_list"));
    ASSERT_EQ(browsers->itemData(1).toString(), QStringLiteral("Chrome"));

    // Every entry is shown whole, its mark included.
    QStyleOptionComboBox option;
    option.initFrom(browsers);
    option.editable = false;
    const QRect field =
        browsers->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, browsers);
    for (int index = 0; index < browsers->count(); ++index) {
        EXPECT_GE(field.width(), browsers->fontMetrics().horizontalAdvance(browsers->itemText(index)))
            << browsers->itemText(index).toStdString();
    }

    browsers->setFocus();
    QTest::keyClick(browsers, Qt::Key_Down);
    ASSERT_EQ(browsers->currentIndex(), 1);
    const helper::BrowserProblem missing = helper::missing_browser(helper::find_browser("Chrome", browser_search));
    const QString problem = QString::fromStdString(missing.text());
    // What to do in the status line, whole at the window's size; the technical detail in the log.
    EXPECT_EQ(app->status_text(), QString::fromStdString(missing.advice));
    const StatusLayout layout = status_layout(find<QLabel>(QStringLiteral("status_line")), app->status_text());
    EXPECT_LE(layout.lines, 4);
    EXPECT_TRUE(layout.fits_width);
    EXPECT_TRUE(app->log_text().endsWith(QStringLiteral("• ") + problem)) << app->log_text().toStdString();
    EXPECT_NE(problem.indexOf(QStringLiteral("Τεχνικά: ")), -1) << problem.toStdString();
    EXPECT_EQ(helper::load_stored_browser(BASIC_EDITION.product_id), std::nullopt);

    fill_form(make_pdf(QStringLiteral("in/declaration.pdf")));
    checkbox("remember_credentials")->setChecked(true);
    const QString log_before = app->log_text();
    button("start")->click();
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].kind, QStringLiteral("error"));
    EXPECT_EQ(dialogs->shown[0].title, QStringLiteral("Ο browser δεν βρέθηκε"));
    EXPECT_EQ(dialogs->shown[0].text, problem);
    EXPECT_FALSE(app->running());
    EXPECT_TRUE(runs.built().empty());
    EXPECT_EQ(entry("password")->text(), QStringLiteral("pa55 word"));
    EXPECT_FALSE(std::filesystem::exists(helper::credentials_path()));
    EXPECT_EQ(app->log_text(), log_before);

    // Back to Firefox, the same start goes ahead with the password as typed.
    QTest::keyClick(browsers, Qt::Key_Up);
    run_to_end();
    ASSERT_EQ(runs.built().size(), 1u);
    EXPECT_EQ(runs.built()[0].browser_name, "Firefox");
    EXPECT_EQ(runs.built()[0].password, "pa55 word");

    // Closing the window with the missing browser chosen keeps the stored choice.
    QTest::keyClick(browsers, Qt::Key_Down);
    close_window();
    EXPECT_EQ(helper::load_stored_browser(BASIC_EDITION.product_id), std::optional<std::string>("Firefox"));
}

} // namespace
} // namespace korvel::testing
