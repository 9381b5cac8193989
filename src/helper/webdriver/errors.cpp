#include "helper/webdriver/errors.h"

namespace korvel::webdriver {

void throw_webdriver_error(const std::string& code, const std::string& message) {
    if (code == "stale element reference" || code == "detached shadow root") {
        throw StaleElementError(code, message);
    }
    if (code == "element click intercepted") {
        throw ClickInterceptedError(code, message);
    }
    if (code == "element not interactable") {
        throw NotInteractableError(code, message);
    }
    if (code == "timeout" || code == "script timeout") {
        throw TimeoutError(code, message);
    }
    if (code == "no such element") {
        throw NoSuchElementError(code, message);
    }
    throw WebDriverError(code, message);
}

} // namespace korvel::webdriver
