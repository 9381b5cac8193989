/*
 * Makes the PDFs that tests feed to readers: a declaration with real text, written by the
 * application's exporter, and an image-only copy of pages picked from existing PDFs, drawn with
 * MuPDF. The copy runs in one MuPDF context and holds the objects of one page at a time. A MuPDF
 * error is caught inside the function and leaves it as a C++ exception once everything has been
 * released.
 */
#include "scanned_pdf.h"

#include "core/records.h"
#include "exporter/theory_pdf.h"

#include <mupdf/fitz.h>
#include <stdexcept>

namespace korvel::test {

namespace {

// Without a callback of its own, MuPDF prints its warnings to stderr, among the test output.
void quiet(void*, const char*) {}

} // namespace

void write_scanned_copy(const std::string& out, const std::vector<ScanSource>& pages, float dpi) {
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (ctx == nullptr) {
        throw std::runtime_error("out of memory");
    }
    fz_set_warning_callback(ctx, quiet, nullptr);
    fz_register_document_handlers(ctx);
    // PDF lengths are in points of 1/72 inch: at 200 dpi the scale is about 2.78, so a page 595
    // points wide becomes some 1653 pixels.
    const float scale = dpi / 72.0f;
    fz_document_writer* writer = nullptr;
    fz_document* doc = nullptr;
    fz_page* page = nullptr;
    fz_pixmap* pixmap = nullptr;
    fz_image* image = nullptr;
    bool failed = false;
    // fz_try is built on setjmp, and a local changed after it has no certain value once an error
    // jumps back. fz_var keeps these pointers readable for the drops in fz_always.
    fz_var(writer);
    fz_var(doc);
    fz_var(page);
    fz_var(pixmap);
    fz_var(image);
    fz_try(ctx) {
        writer = fz_new_pdf_writer(ctx, out.c_str(), "compress");
        for (const ScanSource& source : pages) {
            doc = fz_open_document(ctx, source.pdf.c_str());
            page = fz_load_page(ctx, doc, source.page);
            const fz_rect bounds = fz_bound_page(ctx, page);
            pixmap = fz_new_pixmap_from_page(ctx, page, fz_scale(scale, scale), fz_device_gray(ctx), 0);
            image = fz_new_image_from_pixmap(ctx, pixmap, nullptr);
            fz_device* dev = fz_begin_page(ctx, writer, bounds);
            // MuPDF draws an image as a unit square, so the matrix stretches it over the page
            // bounds in points. Bounds of 0, 0, 595, 842 give a scale of 595 by 842 whatever the
            // dpi, which is how the page size is kept.
            fz_fill_image(ctx, dev, image,
                          fz_make_matrix(bounds.x1 - bounds.x0, 0, 0, bounds.y1 - bounds.y0, bounds.x0, bounds.y0), 1,
                          fz_default_color_params);
            fz_end_page(ctx, writer);
            // Each pointer is cleared once dropped, because fz_always drops them again. Dropping
            // null does nothing, while a stale pointer would be released twice if the next page
            // failed to open.
            fz_drop_image(ctx, image);
            image = nullptr;
            fz_drop_pixmap(ctx, pixmap);
            pixmap = nullptr;
            fz_drop_page(ctx, page);
            page = nullptr;
            fz_drop_document(ctx, doc);
            doc = nullptr;
        }
        // Closing writes the end of the PDF and can fail, so it belongs inside the try; dropping
        // the writer alone does not finish the file.
        fz_close_document_writer(ctx, writer);
    }
    fz_always(ctx) {
        fz_drop_image(ctx, image);
        fz_drop_pixmap(ctx, pixmap);
        fz_drop_page(ctx, page);
        fz_drop_document(ctx, doc);
        fz_drop_document_writer(ctx, writer);
    }
    fz_catch(ctx) {
        failed = true;
    }
    // The message is stored in the context, so it is copied before the context goes. The C++
    // exception waits until then too, as throwing earlier would leak the context.
    const std::string message = failed ? fz_caught_message(ctx) : "";
    fz_drop_context(ctx);
    if (failed) {
        throw std::runtime_error("cannot scan into " + out + ": " + message);
    }
}

void write_theory_declaration(const std::string& out, const std::string& last_name, const std::string& first_name,
                              const std::string& afm) {
    Project project;
    project.school = {"ΣΧΟΛΗ ΟΔΗΓΩΝ ΑΣΦΑΛΕΙΑ", "1234/2010", "Αλεξάνδρας 10", "2101234567",
                      "info@asfaleia.gr",      "099999999", "Δ' Αθηνών",     "Ιωάννης Κωνσταντίνου",
                      "Αικατερίνη Μαυρίδου",   ""};
    project.student.last_name = last_name;
    project.student.first_name = first_name;
    project.student.father_name = "Δημήτριος";
    project.student.afm = afm;
    project.student.expiry_date = "01/02/2026";
    std::vector<TheoryLesson> lessons;
    // Gives four lessons dated 01/02/2025 to 04/02/2025. The fixed leading zero fits only while
    // the day has one digit.
    for (int i = 0; i < 4; ++i) {
        TheoryLesson lesson;
        lesson.date = "0" + std::to_string(i + 1) + "/02/2025";
        lesson.instructor = "Μαρία Νικολάου";
        lesson.kind = "ΚΟΚ 1";
        lesson.hours = "1";
        lesson.start = "08:00";
        lesson.end = "08:45";
        lesson.description = "Σήμανση οδοστρωμάτων " + std::to_string(i + 1);
        lessons.push_back(lesson);
    }
    project.theory_programs = {TheoryProgram::make("111/2024", "Β", "", "ΕΡΑΣΙΤΕΧΝΙΚΗ Β", "", true, lessons)};
    // `out` is UTF-8 on every system (a narrow path is the ANSI code page on Windows).
    export_pdf(std::filesystem::path(std::u8string(out.begin(), out.end())), project);
}

} // namespace korvel::test
