#pragma once

// Polling until a condition holds, as the page automation waits for pages: the condition is
// evaluated at once, then after each interval, on the monotonic clock, until it yields a value or
// the time-out passes (TimeoutError).

#include "helper/webdriver/errors.h"

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>

namespace korvel::webdriver {

inline constexpr std::chrono::milliseconds DEFAULT_POLL_INTERVAL{500};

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
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            throw TimeoutError("timeout", "timed out waiting for " + what);
        }
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(interval, deadline - now));
    }
}

} // namespace korvel::webdriver
