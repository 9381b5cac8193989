#include "helper/webdriver/errors.h"

namespace korvel::webdriver {

void throw_webdriver_error(const std::string& code, const std::string& message) {
    if (code == "stale element reference" || code == "detached shadow root") {
        throw StaleElementError(code, message);
    }
    // chromedriver reports an element whose document was replaced while the command ran (a page
    // loading under page-load strategy "none") as an "unknown error" from its DevTools layer; it is
    // the same situation as a stale element.
    if (code == "unknown error" && (message.find("does not belong to the document") != std::string::npos ||
                                    message.find("No node with given id found") != std::string::npos)) {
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
