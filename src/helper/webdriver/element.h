#pragma once

// A page element of a WebDriver session. Elements refer to their session, which must outlive them.

#include "core/records.h"

#include <optional>
#include <string>
#include <vector>

namespace korvel::webdriver {

class Session;

enum class By { Css, XPath, Id };

// Key codes for send_keys.
namespace keys {
inline constexpr const char* CONTROL = "\xEE\x80\x89";   // U+E009
inline constexpr const char* BACKSPACE = "\xEE\x80\x83"; // U+E003
inline constexpr const char* ENTER = "\xEE\x80\x87";     // U+E007
inline constexpr const char* TAB = "\xEE\x80\x84";       // U+E004
} // namespace keys

class Element {
public:
    Element(Session& session, std::string id) : session_(&session), id_(std::move(id)) {}

    const std::string& id() const { return id_; }
    Session& session() const { return *session_; }

    std::vector<Element> find_elements(By by, const std::string& selector) const;
    // Throws NoSuchElementError when nothing matches.
    Element find_element(By by, const std::string& selector) const;

    bool is_displayed() const;
    bool is_enabled() const;
    bool is_selected() const;
    std::string text() const;
    std::string tag_name() const;
    // The attribute as written in the page, nothing when absent.
    std::optional<std::string> attribute(const std::string& name) const;
    // The DOM property (for "href" the resolved absolute address, for "value" the current value).
    Json property(const std::string& name) const;

    void click() const;
    void clear() const;
    void send_keys(const std::string& text) const;

    // The W3C element reference, for script arguments.
    Json reference() const;

    bool operator==(const Element& other) const { return id_ == other.id_; }

private:
    std::string path(const std::string& tail) const;

    Session* session_;
    std::string id_;
};

} // namespace korvel::webdriver
