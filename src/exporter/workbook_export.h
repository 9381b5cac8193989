#pragma once

// The theory and practice programs as XLSX workbooks that the school can edit and print.
// Unlike the declarations, a workbook covers the whole project: one sheet per program (that is,
// per DEE protocol) and a last sheet with the candidate's particulars. Every cell holds text;
// no cell holds a formula.

#include "exporter/document_project.h"
#include "exporter/workbook_export_error.h"

#include <filesystem>

namespace korvel {

// The whole project. One program gives the workbook of that program alone; several give one
// sheet per program, each the very sheet the one-program workbook would hold, then the
// particulars of the whole project. The folder of the path is created when missing; the file
// appears at the path only when complete. Throws WorkbookExportError.
void export_xlsx(const std::filesystem::path& path, const Project& project);
void export_practice_xlsx(const std::filesystem::path& path, const Project& project);

// The workbook of one program: its sheet ("Πρόγραμμα" / "Πρακτικά") and its particulars.
void export_xlsx_single(const std::filesystem::path& path, const DocumentProject& project);
void export_practice_xlsx_single(const std::filesystem::path& path, const DocumentProject& project);

} // namespace korvel
