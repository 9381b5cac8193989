#pragma once

// The records that pass between the automation worker and the helper window.

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace korvel::webdriver {
class Session;
}

namespace korvel::helper {

struct PromptOption {
    const std::string label; // shown to the user
    const std::string value; // handed back when chosen
};

// The answer of a "yes_no" prompt.
inline constexpr const char* PROMPT_YES = "yes";
inline constexpr const char* PROMPT_NO = "no";

// A question from the worker thread to the helper window. The worker creates it, queues it and
// blocks in wait_for_response() with no time-out; the GUI thread shows it and calls respond()
// exactly once, also when the dialog fails, so the worker is never left waiting.
//
// What `response` holds by kind: "yes_no" PROMPT_YES or PROMPT_NO; "choice" the chosen option's
// value, nothing when cancelled; "text" the typed text (maybe empty), nothing when cancelled;
// "file" the chosen path, empty text when cancelled; any other kind nothing.
class UiPrompt {
public:
    UiPrompt(std::string kind, std::string title, std::string message, std::vector<PromptOption> options = {},
             std::string initial = {});
    UiPrompt(const UiPrompt&) = delete;
    UiPrompt& operator=(const UiPrompt&) = delete;

    const std::string kind;
    const std::string title;
    const std::string message;
    const std::vector<PromptOption> options;
    const std::string initial;

    // GUI thread: writes the answer and releases the worker. Later calls are ignored.
    void respond(std::optional<std::string> response);
    // Worker thread: blocks until respond() has been called, then returns the answer.
    std::optional<std::string> wait_for_response();
    bool completed() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable signal_;
    bool completed_ = false;
    std::optional<std::string> response_;
};

// The outcome of one successful run.
struct AutomationResult {
    // The live browser session; it stays open and passes to the helper window, which closes it.
    const std::shared_ptr<webdriver::Session> driver;
    // The certified PDF; in an upload-only run, the PDF that the user chose.
    const std::filesystem::path verified_pdf;
    const bool uploaded_to_student = false;
    const std::string message;
};

} // namespace korvel::helper
