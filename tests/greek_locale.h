#pragma once

// The office runs the programs under el_GR.UTF-8, whose decimal separator is a comma. Tests that
// check numbers against it switch the whole C locale for their scope. The locale must exist
// (scripts/install-deps generates it): a missing one fails the test instead of skipping it, since
// a skipped check would hide every fault it is there to catch.

#include <clocale>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace korvel::test {

#ifdef _WIN32
// A Greek Windows: code page 1253 (the C runtime has no UTF-8 locales), the same decimal comma.
inline constexpr const char* GREEK_LOCALE = "Greek_Greece.1253";
#else
inline constexpr const char* GREEK_LOCALE = "el_GR.UTF-8";
#endif

// True when this machine can run programs under the Greek locale, with its decimal comma.
inline ::testing::AssertionResult greek_locale_available() {
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    const bool made = std::setlocale(LC_ALL, GREEK_LOCALE) != nullptr;
    const bool comma = made && std::strcmp(std::localeconv()->decimal_point, ",") == 0;
    std::setlocale(LC_ALL, previous.c_str());
    if (!made) {
        return ::testing::AssertionFailure() << "the locale " << GREEK_LOCALE
                                             << " is missing; scripts/install-deps generates it "
                                                "(localedef -i el_GR -f UTF-8 el_GR.UTF-8)";
    }
    if (!comma) {
        return ::testing::AssertionFailure() << GREEK_LOCALE << " does not use a decimal comma here";
    }
    return ::testing::AssertionSuccess();
}

// Puts the whole process under the Greek locale until the end of the scope.
class GreekLocale {
public:
    GreekLocale() : previous_(std::setlocale(LC_ALL, nullptr)) {
        active_ = std::setlocale(LC_ALL, GREEK_LOCALE) != nullptr;
    }
    ~GreekLocale() { std::setlocale(LC_ALL, previous_.c_str()); }
    GreekLocale(const GreekLocale&) = delete;
    GreekLocale& operator=(const GreekLocale&) = delete;

    bool active() const { return active_; }

private:
    std::string previous_;
    bool active_ = false;
};

} // namespace korvel::test
