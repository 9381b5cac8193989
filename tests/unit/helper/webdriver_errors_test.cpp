/*
 * Feeds pairs of error code and message to throw_webdriver_error and checks the type of the
 * exception and the code it carries. The table holds one predicate per pair, so a new mapping
 * needs only a new row.
 */
#include "helper/webdriver/errors.h"

#include <functional>
#include <gtest/gtest.h>
#include <typeinfo>

using namespace korvel::webdriver;

namespace {

// The W3C error codes (and chromedriver's wording of a replaced document) land on the types that
// the page automation tells apart.
TEST(WebDriverErrors, codesMapToTheirTypes) {
    struct Case {
        const char* code;
        const char* message;
        // The dynamic_cast predicates return a pointer, which becomes true when it is not null, so
        // they also accept derived types. The typeid one demands exactly the base class.
        std::function<bool(const WebDriverError&)> is_expected;
    };
    // "unknown error" comes three times because the message decides: two wordings about a lost
    // node mean a stale element, and any other text here stays a plain WebDriverError.
    const std::vector<Case> cases = {
        {"stale element reference", "gone", [](const auto& e) { return dynamic_cast<const StaleElementError*>(&e); }},
        {"unknown error",
         "unknown error: unhandled inspector error: {\"code\":-32000,\"message\":\"Node with given id does not belong "
         "to the document\"}",
         [](const auto& e) { return dynamic_cast<const StaleElementError*>(&e); }},
        {"unknown error", "No node with given id found",
         [](const auto& e) { return dynamic_cast<const StaleElementError*>(&e); }},
        {"unknown error", "cannot determine loading status",
         [](const auto& e) { return typeid(e) == typeid(WebDriverError); }},
        {"element click intercepted", "covered",
         [](const auto& e) { return dynamic_cast<const ClickInterceptedError*>(&e); }},
        {"element not interactable", "hidden",
         [](const auto& e) { return dynamic_cast<const NotInteractableError*>(&e); }},
        {"script timeout", "slow", [](const auto& e) { return dynamic_cast<const TimeoutError*>(&e); }},
        {"no such element", "none", [](const auto& e) { return dynamic_cast<const NoSuchElementError*>(&e); }},
    };
    for (const Case& c : cases) {
        try {
            throw_webdriver_error(c.code, c.message);
            ADD_FAILURE() << c.code << " did not throw";
        } catch (const WebDriverError& error) {
            EXPECT_TRUE(c.is_expected(error)) << c.code << " / " << c.message;
            // The code is kept as received even when the message chose the type, so a
            // StaleElementError can carry "unknown error".
            EXPECT_EQ(error.code(), c.code);
        }
    }
}

} // namespace
