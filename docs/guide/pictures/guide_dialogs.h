#pragma once

// The windows' boxes and file dialogs while the guide's pictures are taken. File dialogs are
// answered from a script of paths. Messages and questions pass unseen, answered as scripted,
// unless a picture of the next one is asked for: that one is shown as the office sees it (the
// suite's own Qt boxes), photographed, and answered by pressing the scripted button. A warning
// or an error that the scene did not announce is a failure, since the picture after it would
// show a window in a state the guide does not describe.

#include "picture_taker.h"
#include "ui/user_dialogs.h"

#include <QString>

#include <deque>
#include <memory>
#include <optional>

namespace korvel::guide {

class GuideDialogs : public ui::UserDialogs {
public:
    explicit GuideDialogs(PictureTaker& pictures);

    // The next open, save or folder dialog chooses `path`; a save dialog given a folder saves
    // into it under the name the window proposes.
    void answer_path(const QString& path) { paths_.push_back(path); }
    // The next yes/no question answers `yes`.
    void answer_question(bool yes) { questions_.push_back(yes); }
    // The next choice presses the button `answer` ("Άκυρο" cancels).
    void answer_choice(const QString& answer) { choices_.push_back(answer); }
    // The next text question answers `text` (none: cancelled).
    void answer_text(std::optional<QString> text) { texts_.push_back(std::move(text)); }
    // The next box (message, question or choice) is shown and photographed into `file`, then
    // its button `button` is pressed.
    void photograph_next(const QString& file, const QString& button);
    // A warning or error titled `title` is part of the scene.
    void expect_problem(const QString& title) { expected_problems_.push_back(title); }

    void information(QWidget* parent, const QString& title, const QString& text) override;
    void warning(QWidget* parent, const QString& title, const QString& text) override;
    void error(QWidget* parent, const QString& title, const QString& text) override;
    using ui::UserDialogs::question;
    bool question(QWidget* parent, const QString& title, const QString& text, Answer default_answer) override;
    int choose(QWidget* parent, const QString& title, const QString& text, const QStringList& answers,
               int default_answer) override;
    QString open_file(QWidget* parent, const QString& title, const QList<ui::FileType>& types) override;
    QString save_file(QWidget* parent, const QString& title, const QString& default_suffix,
                      const QList<ui::FileType>& types, const QString& proposed_name) override;
    QString choose_folder(QWidget* parent, const QString& title) override;
    std::optional<QString> ask_text(QWidget* parent, const QString& title, const QString& label,
                                    const QString& initial) override;

private:
    struct Photograph {
        QString file;
        QString button;
    };
    // Whether the next box is to be photographed; when it is, the photograph is on its way.
    bool arm_photograph();
    // Photographs the box once it is up and presses its button; retried until the box shows.
    void answer_shown_box(const Photograph& photograph, int attempt);
    void problem(const QString& kind, const QString& title, const QString& text);
    QString next_path(const QString& title);

    PictureTaker& pictures_;
    std::unique_ptr<ui::UserDialogs> real_;
    std::optional<Photograph> photograph_;
    std::deque<QString> paths_;
    std::deque<bool> questions_;
    std::deque<QString> choices_;
    std::deque<std::optional<QString>> texts_;
    std::deque<QString> expected_problems_;
};

} // namespace korvel::guide
