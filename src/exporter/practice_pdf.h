#pragma once

// The practice declaration: the programme of practical driving lessons of a program, the total of
// practical hours, the certificate that the candidate may sit the practical examination, and the
// school owner's signature and stamp.

#include "core/records.h"

#include <filesystem>
#include <string>

namespace korvel {

class PdfCanvas;

// Writes the declaration of every practice program of the project (normally one, a practice
// DocumentProject), each starting on a page of its own; otherwise as export_pdf.
void export_practice_pdf(const std::filesystem::path& path, const Project& project);

// The vehicle categories the certificate names: "Β", "Α2 / Α1", or 14 full stops when nothing
// names one.
std::string practice_certification_category(const Project& project);

double draw_practice_header(PdfCanvas& canvas, const Project& project);
double draw_practice_table_header(PdfCanvas& canvas, double y);
double practice_row_height(const PdfCanvas& canvas, const PracticeLesson& lesson);
double draw_practice_row(PdfCanvas& canvas, double y, const PracticeLesson& lesson, double height, int index);
void draw_practice_summary(PdfCanvas& canvas, const Project& project);

} // namespace korvel
