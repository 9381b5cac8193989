#pragma once

// The writers of the declaration PDFs and workbooks, as the windows call them. Tests replace
// one to make a write fail at a chosen document; the program always uses the real ones.

#include "core/records.h"

#include <QString>

#include <functional>

namespace korvel::ui {

struct DeclarationWriters {
    using Writer = std::function<void(const QString& path, const Project& project)>;
    Writer theory_pdf;
    Writer practice_pdf;
    Writer theory_xlsx;
    Writer practice_xlsx;
};

// The writers in use: the exporters' own unless a test has put others in their place.
DeclarationWriters& declaration_writers();
// The exporters' own.
DeclarationWriters real_declaration_writers();

} // namespace korvel::ui
