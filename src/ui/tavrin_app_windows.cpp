// The sizes and column widths the lesson book's list windows were left with, kept in the
// settings file under a member of each window's own.
#include "storage/settings_store.h"
#include "ui/tavrin_app.h"

namespace korvel::ui {

WindowMemory TavrinApp::window_memory(const char* key) const {
    return WindowMemory::from_json(settings_.extra.value(key, Json()));
}

void TavrinApp::remember_window(const char* key, const WindowMemory& memory) {
    const Json value = memory.to_json();
    if (settings_.extra.value(key, Json()) == value) {
        return;
    }
    Settings updated = settings_;
    updated.extra[key] = value;
    try {
        save_settings(updated);
        settings_ = std::move(updated);
    } catch (const std::exception&) {
        // Only the window's size is lost; it opens at its default size next time.
    }
}

} // namespace korvel::ui
