#pragma once

// The theory declaration: a landscape A4 PDF of every theory lesson of a program, with the total
// of teaching hours, the completion sentence and the director of studies' signature and stamp.

#include "core/records.h"

#include <filesystem>

namespace korvel {

class PdfCanvas;

// Writes the declaration of every theory program of the project (normally one, a theory
// DocumentProject), each program starting on a page of its own, pages numbered through the
// file. The extension is made ".pdf" and missing folders are created. Throws PdfExportError:
// no Greek font (before any file is touched) or the file cannot be written (nothing is left
// behind).
void export_pdf(const std::filesystem::path& path, const Project& project);

// Pieces of the theory page, drawn on the canvas's current page.
double draw_page_header(PdfCanvas& canvas, const Project& project);
double draw_table_header(PdfCanvas& canvas, double y);
double lesson_row_height(const PdfCanvas& canvas, const TheoryLesson& lesson);
double draw_lesson_row(PdfCanvas& canvas, double y, const TheoryLesson& lesson, double height, int index);
void draw_training_summary(PdfCanvas& canvas, const Project& project);

} // namespace korvel
