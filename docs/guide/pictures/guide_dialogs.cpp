/*
 * Answers the boxes and file dialogs of the windows from queues that a scene fills beforehand, so
 * that no call waits for a person. Each answer is taken from the front of its queue, which makes
 * the scripting order the order in which the windows must ask. A request made with
 * `photograph_next` sends one message, question or choice to the real Qt box instead, where a
 * timer takes its picture and presses a button. An unscripted request or an unannounced problem is
 * reported to the `PictureTaker`, and a harmless answer goes back so that the scene can carry on.
 */
#include "guide_dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace korvel::guide {
namespace {

// A box appears within a few event-loop turns; two seconds means it never came.
constexpr int BOX_ATTEMPTS = 100;
// Attempts 0 to 99 each wait another 20 ms, so attempt 100, about 2000 ms in, is the one that
// reports the failure.
constexpr int BOX_RETRY_MS = 20;

// The one scripted choice that may be missing from the offered answers; `choose` then returns -1
// without a failure.
const QString CANCEL = QStringLiteral("Άκυρο");

} // namespace

// `real_` serves photographed boxes only; file dialogs and text questions are answered from the
// script.
GuideDialogs::GuideDialogs(PictureTaker& pictures) : pictures_(pictures), real_(ui::make_qt_user_dialogs()) {}

// One request is held at a time: a second call before the next box replaces the first.
void GuideDialogs::photograph_next(const QString& file, const QString& button) {
    photograph_ = Photograph{file, button};
}

// Must run before the real box opens, because that call blocks until the box is answered.
// `std::exchange` clears the request, so the box after this one is scripted again. The timers hold
// a bare `this`, so the object has to outlive them.
bool GuideDialogs::arm_photograph() {
    if (!photograph_) {
        return false;
    }
    // The box's own event loop runs the timer once the box is up.
    QTimer::singleShot(
        0, [this, photograph = *std::exchange(photograph_, std::nullopt)] { answer_shown_box(photograph, 0); });
    return true;
}

void GuideDialogs::answer_shown_box(const Photograph& photograph, int attempt) {
    QWidget* box = QApplication::activeModalWidget();
    // A box can be the active modal widget before it is painted or shown, hence both conditions.
    if (box == nullptr || !box->isVisible()) {
        if (attempt < BOX_ATTEMPTS) {
            QTimer::singleShot(BOX_RETRY_MS,
                               [this, photograph, attempt] { answer_shown_box(photograph, attempt + 1); });
        } else {
            pictures_.fail(QStringLiteral("%1: no box was shown").arg(photograph.file));
        }
        return;
    }
    // The picture comes first, since pressing a button normally closes the box.
    pictures_.take(box, photograph.file);
    const QList<QAbstractButton*> buttons = box->findChildren<QAbstractButton*>();
    // The whole text is compared, so a mnemonic's ampersand in a button's text must also be in the
    // scripted name.
    const auto pressed = std::find_if(buttons.begin(), buttons.end(),
                                      [&photograph](QAbstractButton* b) { return b->text() == photograph.button; });
    if (pressed == buttons.end()) {
        pictures_.fail(QStringLiteral("%1: the box has no button «%2»").arg(photograph.file, photograph.button));
        // Closing lets the blocked call on the real box return; otherwise the scene would hang
        // here.
        box->close();
        return;
    }
    (*pressed)->click();
}

void GuideDialogs::problem(const QString& kind, const QString& title, const QString& text) {
    const auto expected = std::find(expected_problems_.begin(), expected_problems_.end(), title);
    if (expected != expected_problems_.end()) {
        // One announcement covers one problem: the same title shown twice has to be expected
        // twice.
        expected_problems_.erase(expected);
        return;
    }
    pictures_.fail(QStringLiteral("unexpected %1 «%2»: %3").arg(kind, title, text));
}

void GuideDialogs::information(QWidget* parent, const QString& title, const QString& text) {
    if (arm_photograph()) {
        real_->information(parent, title, text);
    }
}

void GuideDialogs::warning(QWidget* parent, const QString& title, const QString& text) {
    // Checked before the photograph, so a photographed warning has to be announced as well.
    problem(QStringLiteral("warning"), title, text);
    if (arm_photograph()) {
        real_->warning(parent, title, text);
    }
}

void GuideDialogs::error(QWidget* parent, const QString& title, const QString& text) {
    problem(QStringLiteral("error"), title, text);
    if (arm_photograph()) {
        real_->error(parent, title, text);
    }
}

bool GuideDialogs::question(QWidget* parent, const QString& title, const QString& text, Answer default_answer) {
    // A photographed question is answered by its button and leaves the queued answers for later
    // questions.
    if (arm_photograph()) {
        return real_->question(parent, title, text, default_answer);
    }
    if (questions_.empty()) {
        pictures_.fail(QStringLiteral("unscripted question «%1»: %2").arg(title, text));
        return false;
    }
    const bool yes = questions_.front();
    questions_.pop_front();
    return yes;
}

int GuideDialogs::choose(QWidget* parent, const QString& title, const QString& text, const QStringList& answers,
                         int default_answer) {
    if (arm_photograph()) {
        return real_->choose(parent, title, text, answers, default_answer);
    }
    if (choices_.empty()) {
        pictures_.fail(QStringLiteral("unscripted choice «%1»: %2").arg(title, text));
        return -1;
    }
    const QString answer = choices_.front();
    choices_.pop_front();
    // The answer is found by its text: with answers A and B, a scripted B returns 1. The default
    // answer plays no part in a scripted choice.
    const int index = static_cast<int>(answers.indexOf(answer));
    if (index < 0 && answer != CANCEL) {
        pictures_.fail(QStringLiteral("the choice «%1» has no answer «%2»").arg(title, answer));
    }
    return index;
}

// Open, save and folder dialogs share this one queue, so their paths must be scripted in the order
// in which the dialogs come.
QString GuideDialogs::next_path(const QString& title) {
    if (paths_.empty()) {
        pictures_.fail(QStringLiteral("unscripted file dialog «%1»").arg(title));
        return {};
    }
    const QString path = paths_.front();
    paths_.pop_front();
    return path;
}

QString GuideDialogs::open_file(QWidget*, const QString& title, const QList<ui::FileType>&) {
    return next_path(title);
}

QString GuideDialogs::save_file(QWidget*, const QString& title, const QString&, const QList<ui::FileType>&,
                                const QString& proposed_name) {
    // A folder takes the name the window proposes, as the office usually keeps it.
    const QString path = next_path(title);
    // A scripted folder `out` with the proposed name `a.pdf` gives `out/a.pdf`; a path that is no
    // existing folder is returned as it stands.
    return !path.isEmpty() && QFileInfo(path).isDir() ? QDir(path).filePath(proposed_name) : path;
}

QString GuideDialogs::choose_folder(QWidget*, const QString& title) {
    return next_path(title);
}

std::optional<QString> GuideDialogs::ask_text(QWidget*, const QString& title, const QString& label, const QString&) {
    // A queued `nullopt` is a scripted cancel and passes quietly, while an empty queue returns the
    // same value but counts as a failure.
    if (texts_.empty()) {
        pictures_.fail(QStringLiteral("unscripted text question «%1»: %2").arg(title, label));
        return std::nullopt;
    }
    std::optional<QString> text = texts_.front();
    texts_.pop_front();
    return text;
}

} // namespace korvel::guide
