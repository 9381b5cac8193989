/*
 * Binds the exporters' four functions to one replaceable set of callables, converting Qt paths to
 * filesystem paths on the way.
 */
#include "ui/declaration_writers.h"

#include "exporter/practice_pdf.h"
#include "exporter/theory_pdf.h"
#include "exporter/workbook_export.h"

#include <filesystem>

namespace korvel::ui {

namespace {

std::filesystem::path fs_path(const QString& path) {
    // Going through UTF-16 lets the library convert to the platform's own path encoding, so Greek
    // file names do not depend on the Windows code page.
    return std::filesystem::path(path.toStdU16String());
}

} // namespace

DeclarationWriters real_declaration_writers() {
    // The entries are matched to the fields by position. All four have the same type, so a swapped
    // pair would compile and write the wrong document.
    return {
        [](const QString& path, const Project& project) { export_pdf(fs_path(path), project); },
        [](const QString& path, const Project& project) { export_practice_pdf(fs_path(path), project); },
        [](const QString& path, const Project& project) { export_xlsx(fs_path(path), project); },
        [](const QString& path, const Project& project) { export_practice_xlsx(fs_path(path), project); },
    };
}

DeclarationWriters& declaration_writers() {
    // Created on the first call and shared from then on: assigning to a field through the returned
    // reference affects all later callers.
    static DeclarationWriters writers = real_declaration_writers();
    return writers;
}

} // namespace korvel::ui
