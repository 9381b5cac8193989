#pragma once

// Polling until a condition holds, as the page automation waits for pages: the condition is
// evaluated at once, then after each interval, on the monotonic clock, until it yields a value or
// the time-out passes (TimeoutError).
//
// A thread that does long work of waits (a helper run) can bind a WaitScope to itself: every wait
// and pause of that thread then checks, between its polls, whether the work was stopped
// (WaitStopped) and runs the scope's own check, which may end the wait with its own failure.

#include "helper/webdriver/errors.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>

namespace korvel::webdriver {

inline constexpr std::chrono::milliseconds DEFAULT_POLL_INTERVAL{500};

// A wait given up because the work it served was stopped. Deliberately not a WebDriverError: the
// steps that retry past browser failures must not swallow it.
class WaitStopped : public std::runtime_error {
public:
    WaitStopped() : std::runtime_error("the wait was stopped") {}
};

class WaitScope {
public:
    // `stop` may be null; `between_polls` may be empty. Both must outlive the scope.
    WaitScope(const std::atomic<bool>* stop, std::function<void()> between_polls)
        : stop_(stop), between_polls_(std::move(between_polls)), outer_(current()) {
        current() = this;
    }
    ~WaitScope() { current() = outer_; }
    WaitScope(const WaitScope&) = delete;
    WaitScope& operator=(const WaitScope&) = delete;

    // Throws WaitStopped when this thread's work was stopped; nothing without a scope.
    static void check_stop() {
        if (const WaitScope* scope = current(); scope != nullptr && scope->stop_ != nullptr && scope->stop_->load()) {
            throw WaitStopped();
        }
    }
    // What a wait does between two polls: the stop, then the scope's own check (not re-entered when
    // that check itself waits).
    static void between_polls() {
        check_stop();
        WaitScope* scope = current();
        if (scope != nullptr && scope->between_polls_ && !scope->checking_) {
            scope->checking_ = true;
            try {
                scope->between_polls_();
            } catch (...) {
                scope->checking_ = false;
                throw;
            }
            scope->checking_ = false;
        }
    }

private:
    static WaitScope*& current() {
        thread_local WaitScope* scope = nullptr;
        return scope;
    }

    const std::atomic<bool>* stop_;
    std::function<void()> between_polls_;
    WaitScope* outer_;
    bool checking_ = false;
};

// Sleeps `duration`, waking at least ten times a second to see whether the thread's work was stopped.
inline void stoppable_sleep(std::chrono::steady_clock::duration duration) {
    constexpr std::chrono::steady_clock::duration SLICE = std::chrono::milliseconds(100);
    const auto end = std::chrono::steady_clock::now() + duration;
    while (true) {
        WaitScope::check_stop();
        const auto now = std::chrono::steady_clock::now();
        if (now >= end) {
            return;
        }
        std::this_thread::sleep_for(std::min(SLICE, end - now));
    }
}

template <typename T>
struct is_optional : std::false_type {};
template <typename T>
struct is_optional<std::optional<T>> : std::true_type {};

// `condition` returns bool (true ends the wait) or std::optional<T> (a value ends it and is
// returned). Exceptions from the condition pass through; callers catch what they mean to ignore.
template <typename Condition>
auto wait_until(std::chrono::milliseconds timeout, Condition&& condition,
                std::chrono::milliseconds interval = DEFAULT_POLL_INTERVAL, const std::string& what = "condition") {
    using Result = std::invoke_result_t<Condition&>;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        WaitScope::check_stop();
        Result result = condition();
        if constexpr (is_optional<Result>::value) {
            if (result) {
                return std::move(*result);
            }
        } else {
            static_assert(std::is_same_v<Result, bool>, "a wait condition returns bool or std::optional");
            if (result) {
                return true;
            }
        }
        WaitScope::between_polls();
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            throw TimeoutError("timeout", "timed out waiting for " + what);
        }
        stoppable_sleep(std::min<std::chrono::steady_clock::duration>(interval, deadline - now));
    }
}

} // namespace korvel::webdriver
