/*
 * Turns a window's remembered size and column widths into JSON and back. Reading drops numbers
 * that fail sensible(), while writing does not check them, so an out-of-range width that is
 * written does not come back.
 */
#include "ui/window_memory.h"

namespace korvel::ui {

namespace {

// Larger than any screen, so a damaged file cannot open a window no one can see the edges of.
constexpr int MAX_PIXELS = 20000;

bool sensible(const Json& value, int minimum) {
    // Compared as long long, so 5000000000 is rejected here before any narrowing to int; 640.0 is
    // not an integer and fails too.
    return value.is_number_integer() && value.get<long long>() >= minimum && value.get<long long>() <= MAX_PIXELS;
}

} // namespace

WindowMemory WindowMemory::from_json(const Json& value) {
    WindowMemory memory;
    if (!value.is_object()) {
        return memory;
    }
    const Json width = value.value("width", Json());
    const Json height = value.value("height", Json());
    // A missing key arrives as null and fails. Both sides must pass: 1200 by 50 leaves the size
    // invalid.
    if (sensible(width, 100) && sensible(height, 100)) {
        memory.size = QSize(width.get<int>(), height.get<int>());
    }
    if (const auto columns = value.find("columns"); columns != value.end() && columns->is_object()) {
        for (const auto& [key, column] : columns->items()) {
            // Columns are judged one by one, so a width of 0 loses only its own entry.
            if (sensible(column, 1)) {
                memory.columns[QString::fromStdString(key)] = column.get<int>();
            }
        }
    }
    return memory;
}

Json WindowMemory::to_json() const {
    Json value = Json::object();
    // A default QSize is -1 by -1, hence invalid, and writes no size keys.
    if (size.isValid()) {
        value["width"] = size.width();
        value["height"] = size.height();
    }
    Json widths = Json::object();
    for (const auto& [key, width] : columns) {
        widths[key.toStdString()] = width;
    }
    value["columns"] = widths;
    return value;
}

} // namespace korvel::ui
