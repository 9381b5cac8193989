/*
 * Turns operations on a page element into WebDriver commands addressed by the element's id. The
 * path helper builds the address, the session sends the command, and the reply is converted to the
 * caller's type. No answer is kept, so asking twice sends two requests.
 */
#include "helper/webdriver/element.h"

#include "helper/webdriver/session.h"

namespace korvel::webdriver {

std::string Element::path(const std::string& tail) const {
    // With id "abc" and tail "/text" this gives "/element/abc/text".
    return "/element/" + id_ + tail;
}

std::vector<Element> Element::find_elements(By by, const std::string& selector) const {
    return session_->elements_from(session_->command("POST", path("/elements"), locator(by, selector)));
}

Element Element::find_element(By by, const std::string& selector) const {
    return session_->element_from(session_->command("POST", path("/element"), locator(by, selector)));
}

bool Element::is_displayed() const {
    return session_->command("GET", path("/displayed")).get<bool>();
}

bool Element::is_enabled() const {
    return session_->command("GET", path("/enabled")).get<bool>();
}

bool Element::is_selected() const {
    return session_->command("GET", path("/selected")).get<bool>();
}

std::string Element::text() const {
    return session_->command("GET", path("/text")).get<std::string>();
}

std::string Element::tag_name() const {
    return session_->command("GET", path("/name")).get<std::string>();
}

std::optional<std::string> Element::attribute(const std::string& name) const {
    const Json value = session_->command("GET", path("/attribute/" + name));
    if (value.is_null()) {
        // Null means the attribute is absent, which callers can tell apart from one present but
        // empty.
        return std::nullopt;
    }
    // A value that is not a string is handed over as its JSON text, so a boolean true becomes
    // "true".
    return value.is_string() ? value.get<std::string>() : value.dump();
}

Json Element::property(const std::string& name) const {
    return session_->command("GET", path("/property/" + name));
}

void Element::click() const {
    session_->command("POST", path("/click"), Json::object());
}

void Element::clear() const {
    session_->command("POST", path("/clear"), Json::object());
}

void Element::send_keys(const std::string& text) const {
    session_->command("POST", path("/value"), {{"text", text}});
}

Json Element::reference() const {
    // The key is the fixed identifier by which the W3C standard marks a JSON object as an element.
    return {{"element-6066-11e4-a52e-4f735466cecf", id_}};
}

} // namespace korvel::webdriver
