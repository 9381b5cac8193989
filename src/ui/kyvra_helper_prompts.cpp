// The run's questions: the window comes to the front, shows the question by its kind and writes the
// answer that the waiting worker reads.

#include "helper/helper_settings.h"
#include "ui/kyvra_choice_dialog.h"
#include "ui/kyvra_helper_app.h"
#include "ui/kyvra_helper_events.h"
#include "ui/user_dialogs.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWindow>

namespace korvel::ui {

bool KyvraHelperApp::bring_to_front() {
    if (root_->isMinimized()) {
        root_->showNormal();
    }
    root_->raise();
    root_->activateWindow();
    bool was_on_top = root_->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    // On the native window the flag changes in place; on the widget it would hide and re-show
    // the window.
    if (QWindow* handle = root_->windowHandle()) {
        was_on_top = handle->flags().testFlag(Qt::WindowStaysOnTopHint);
        handle->setFlag(Qt::WindowStaysOnTopHint, true);
    }
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return was_on_top;
}

void KyvraHelperApp::restore_stay_on_top(bool was_on_top) {
    if (QWindow* handle = root_->windowHandle()) {
        handle->setFlag(Qt::WindowStaysOnTopHint, was_on_top);
    }
}

void KyvraHelperApp::handle_prompt(const std::shared_ptr<helper::UiPrompt>& prompt) {
    if (!prompt) {
        return;
    }
    const QPointer<KyvraHelperApp> self(this);
    std::optional<std::string> answer;
    bool was_on_top = false;
    try {
        was_on_top = bring_to_front();
        answer = answer_prompt(*prompt);
    } catch (...) {
        // The worker still gets whatever was answered, or no answer.
    }
    if (self) {
        restore_stay_on_top(was_on_top);
    }
    prompt->respond(std::move(answer));
}

std::optional<std::string> KyvraHelperApp::answer_prompt(const helper::UiPrompt& prompt) {
    const QString title = text_of(prompt.title);
    const QString message = text_of(prompt.message);
    if (prompt.kind == "yes_no") {
        return std::string(dialogs_->question(this, title, message) ? helper::PROMPT_YES : helper::PROMPT_NO);
    }
    if (prompt.kind == "choice") {
        return KyvraChoiceDialog::ask(this, prompt);
    }
    if (prompt.kind == "text") {
        const std::optional<QString> typed = dialogs_->ask_text(this, title, message, text_of(prompt.initial));
        if (!typed) {
            return std::nullopt;
        }
        return typed->toStdString();
    }
    if (prompt.kind == "file") {
        dialogs_->information(this, title, message);
        const QString folder = text_of(helper::path_utf8(helper::download_directory(edition_)));
        // A cancelled picker answers with empty text, which the run tells apart from no answer.
        return dialogs_->open_file_in(this, title, pdf_file_types(), folder).toStdString();
    }
    return std::nullopt;
}

} // namespace korvel::ui
