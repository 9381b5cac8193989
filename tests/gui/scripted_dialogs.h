#pragma once

// A UserDialogs that shows nothing: it records every message, question and file dialog, and
// answers them from a script in order. A question or dialog without a scripted answer fails
// the test and is answered "no" / cancelled.

#include "ui/user_dialogs.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <gtest/gtest.h>
#include <optional>
#include <variant>
#include <vector>

namespace korvel::testing {

struct ShownDialog {
    QString kind; // "information", "warning", "error", "question", "choice", "open_file", "save_file", "folder",
                  // "text"
    QString title;
    QString text;                // the message, or for file dialogs the proposed name or the folder it opens in
    QString default_button = {}; // questions and choices: the button Return presses ("Ναι", "Όχι", an answer)
    QString folder = {};         // open and save dialogs: the folder they start in
    QStringList answers = {};    // choices: the answers offered, "Άκυρο" last
};

// The answer to a choice, by its button's text; "Άκυρο" cancels.
struct Choice {
    QString answer;
};

class ScriptedDialogs : public ui::UserDialogs {
public:
    std::vector<ShownDialog> shown;

    void answer_yes() { answers_.emplace_back(true); }
    void answer_no() { answers_.emplace_back(false); }
    void answer_path(const QString& path) { answers_.emplace_back(path); } // empty: cancel
    // For a file dialog that comes before the questions already scripted.
    void answer_path_first(const QString& path) { answers_.emplace_front(path); }
    void answer_text(std::optional<QString> text) { answers_.emplace_back(std::move(text)); }
    void answer_choice(const QString& answer) { answers_.emplace_back(Choice{answer}); }
    bool all_answers_used() const { return answers_.empty(); }

    // What was shown of a kind, in order.
    std::vector<ShownDialog> of_kind(const QString& kind) const {
        std::vector<ShownDialog> result;
        for (const ShownDialog& dialog : shown) {
            if (dialog.kind == kind) {
                result.push_back(dialog);
            }
        }
        return result;
    }

    void information(QWidget*, const QString& title, const QString& text) override {
        shown.push_back({"information", title, text});
    }
    void warning(QWidget*, const QString& title, const QString& text) override {
        shown.push_back({"warning", title, text});
    }
    void error(QWidget*, const QString& title, const QString& text) override {
        shown.push_back({"error", title, text});
    }
    using ui::UserDialogs::question;
    bool question(QWidget*, const QString& title, const QString& text, Answer default_answer) override {
        shown.push_back({"question", title, text, default_answer == Answer::No ? "Όχι" : "Ναι"});
        return next<bool>(false);
    }
    // The scripted answer must be one of the buttons offered, or the test fails and the choice is
    // cancelled.
    int choose(QWidget*, const QString& title, const QString& text, const QStringList& answers,
               int default_answer) override {
        const QString cancel = QStringLiteral("Άκυρο");
        shown.push_back({"choice",
                         title,
                         text,
                         default_answer >= 0 && default_answer < answers.size() ? answers[default_answer] : cancel,
                         {},
                         answers + QStringList{cancel}});
        const QString answer = next<Choice>(Choice{cancel}).answer;
        if (answer == cancel) {
            return -1;
        }
        const int index = static_cast<int>(answers.indexOf(answer));
        EXPECT_GE(index, 0) << "no button \"" << answer.toStdString() << "\" in: " << title.toStdString();
        return index;
    }
    QString open_file(QWidget*, const QString& title, const QList<ui::FileType>&) override {
        shown.push_back({"open_file", title, {}, {}, start_folder()});
        return next<QString>(QString());
    }
    // Records the folder it would open in as the text.
    QString open_file_in(QWidget*, const QString& title, const QList<ui::FileType>&,
                         const QString& directory) override {
        shown.push_back({"open_file", title, directory, {}, directory});
        return next<QString>(QString());
    }
    QString save_file(QWidget*, const QString& title, const QString&, const QList<ui::FileType>&,
                      const QString& proposed_name) override {
        shown.push_back({"save_file", title, proposed_name, {}, start_folder()});
        return next<QString>(QString());
    }
    QString choose_folder(QWidget*, const QString& title) override {
        shown.push_back({"folder", title, {}});
        return next<QString>(QString());
    }
    std::optional<QString> ask_text(QWidget*, const QString& title, const QString& label, const QString&) override {
        shown.push_back({"text", title, label});
        return next<std::optional<QString>>(std::nullopt);
    }

private:
    template <typename T>
    T next(T fallback) {
        if (answers_.empty() || !std::holds_alternative<T>(answers_.front())) {
            ADD_FAILURE() << "no scripted answer of the right kind for: " << shown.back().title.toStdString();
            return fallback;
        }
        T value = std::get<T>(answers_.front());
        answers_.pop_front();
        return value;
    }

    std::deque<std::variant<bool, QString, std::optional<QString>, Choice>> answers_;
};

} // namespace korvel::testing
