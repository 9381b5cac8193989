#pragma once

// How a window was left: its size and the widths the user gave its table's columns, kept in the
// settings file under a member of the window's own (the settings keep members they do not know,
// so older and newer lesson books share the file). Columns are named, not numbered, so a column
// added later does not take another's width.

#include "core/records.h"

#include <QSize>
#include <QString>

#include <map>

namespace korvel::ui {

struct WindowMemory {
    QSize size;                     // invalid: never remembered
    std::map<QString, int> columns; // column key -> width in pixels, only those the user set

    // A member that is missing or malformed gives an empty memory; absurd sizes are dropped.
    static WindowMemory from_json(const Json& value);
    Json to_json() const;
    bool operator==(const WindowMemory&) const = default;
};

} // namespace korvel::ui
