/*
 * Passes one answer between two threads: respond() stores it under mutex_ and signals, and
 * wait_for_response() blocks until completed_ is set.
 */
#include "helper/helper_records.h"

namespace korvel::helper {

UiPrompt::UiPrompt(std::string kind, std::string title, std::string message, std::vector<PromptOption> options,
                   std::string initial)
    : kind(std::move(kind)), title(std::move(title)), message(std::move(message)), options(std::move(options)),
      initial(std::move(initial)) {}

void UiPrompt::respond(std::optional<std::string> response) {
    {
        std::lock_guard lock(mutex_);
        if (completed_) {
            return;
        }
        response_ = std::move(response);
        completed_ = true;
    }
    signal_.notify_all();
}

std::optional<std::string> UiPrompt::wait_for_response() {
    std::unique_lock lock(mutex_);
    // The predicate covers an answer given before the wait began, whose signal nobody heard, as
    // well as spurious wake-ups.
    signal_.wait(lock, [this] { return completed_; });
    return response_;
}

bool UiPrompt::completed() const {
    std::lock_guard lock(mutex_);
    return completed_;
}

} // namespace korvel::helper
