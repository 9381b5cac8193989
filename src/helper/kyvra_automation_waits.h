#pragma once

// What the run's page steps share: the waits they poll with and their common time-outs. Private
// to the automation's own files.

#include "helper/helper_settings.h"
#include "helper/webdriver/element.h"
#include "helper/webdriver/session.h"
#include "helper/webdriver/wait.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace korvel::helper::automation {

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

inline constexpr Seconds DEFAULT_TIMEOUT{DEFAULT_TIMEOUT_SECONDS};
inline constexpr Seconds MANUAL_LOGIN_TIMEOUT{MANUAL_LOGIN_TIMEOUT_SECONDS};
inline constexpr std::chrono::milliseconds POLL{500};

inline constexpr const char* CONTINUE = "Συνέχεια";
inline constexpr const char* COOKIE_ACK = "Ενημερώθηκα";
inline constexpr const char* SCRIPT_CLICK = "arguments[0].click();";

// Polls `condition` at once and then after every `interval` until it yields a value (or true) or
// `timeout` has passed; sleeps in between, so that a wait of many minutes costs next to nothing.
// Answers the empty value (or false) on time-out. Between polls the run's own checks run (a stop,
// a page that did not load), as in every wait of the run's thread.
template <typename Condition>
auto poll(Seconds timeout, Clock::duration interval, Condition&& condition) {
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(timeout);
    while (true) {
        webdriver::WaitScope::check_stop();
        auto result = condition();
        if (result) {
            return result;
        }
        const auto now = Clock::now();
        if (now >= deadline) {
            return decltype(result){};
        }
        webdriver::WaitScope::between_polls();
        webdriver::stoppable_sleep(std::min<Clock::duration>(interval, deadline - Clock::now()));
    }
}

// The absolute path as the browser wants it typed.
inline std::string string_path(const std::filesystem::path& path) {
    return path_utf8(std::filesystem::absolute(path));
}

} // namespace korvel::helper::automation
