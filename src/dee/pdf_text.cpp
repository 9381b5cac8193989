#include "dee/pdf_text.h"

#include "core/native_module.h"
#include "mupdf/bounded_context.h"
#include "mupdf/mupdf_library.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

namespace korvel::dee_detail {

PdfText extract_pdf_text(const std::string& path) {
    PdfText result;
    try {
        load_mupdf_library();
    } catch (const NativeModuleError& error) {
        result.error = error.what();
        return result;
    }
    // Bounded and quiet: a file that unpacks past the bounds fails like any unreadable one, and
    // MuPDF's own words about damage never reach the user's terminal.
    BoundedMupdfContext bounded;
    fz_context* ctx = bounded.get();
    if (ctx == nullptr) {
        result.error = "out of memory";
        return result;
    }

    // Only plain C state changes between fz_try's setjmp and a possible longjmp; the C++
    // result is filled in afterwards.
    fz_stream* stream = nullptr;
    fz_document* doc = nullptr;
    fz_page* page = nullptr;
    fz_stext_page* stext = nullptr;
    fz_device* device = nullptr;
    fz_device* bounded_device = nullptr;
    fz_buffer* buffer = nullptr;
    fz_output* out = nullptr;
    int page_count = 0;
    bool failed = false;
    fz_var(stream);
    fz_var(doc);
    fz_var(page);
    fz_var(stext);
    fz_var(device);
    fz_var(bounded_device);
    fz_var(buffer);
    fz_var(out);
    fz_var(page_count);

    fz_try(ctx) {
        // Always the PDF interpreter, whatever the file is called: the card is a PDF, and
        // MuPDF's other formats (HTML, EPUB, images) have no business reading it.
        stream = fz_open_file(ctx, path.c_str());
        doc = &pdf_open_document_with_stream(ctx, stream)->super;
        if (fz_needs_password(ctx, doc) && !fz_authenticate_password(ctx, doc, "")) {
            fz_throw(ctx, FZ_ERROR_GENERIC, "το έγγραφο προστατεύεται με κωδικό");
        }
        page_count = fz_count_pages(ctx, doc);
        buffer = fz_new_buffer(ctx, 4096);
        out = fz_new_output_with_buffer(ctx, buffer);
        fz_stext_options options = {};
        for (int i = 0; i < page_count; ++i) {
            if (i > 0) {
                fz_write_byte(ctx, out, '\n');
            }
            page = fz_load_page(ctx, doc, i);
            bounded.check_page_content(page);
            // What fz_new_stext_page_from_page does, through a device that stops past the
            // bounds of one page.
            stext = fz_new_stext_page(ctx, fz_bound_page(ctx, page));
            device = fz_new_stext_device(ctx, stext, &options);
            bounded_device = bounded.new_page_device(device);
            fz_run_page_contents(ctx, page, bounded_device, MUPDF_IDENTITY, nullptr);
            fz_close_device(ctx, bounded_device);
            fz_drop_device(ctx, bounded_device);
            bounded_device = nullptr;
            fz_drop_device(ctx, device);
            device = nullptr;
            if (bounded.bound_reached()) {
                fz_throw(ctx, FZ_ERROR_ABORT, "bound reached");
            }
            fz_print_stext_page_as_text(ctx, out, stext);
            fz_drop_stext_page(ctx, stext);
            stext = nullptr;
            fz_drop_page(ctx, page);
            page = nullptr;
        }
        fz_close_output(ctx, out);
    }
    fz_always(ctx) {
        fz_drop_output(ctx, out);
        fz_drop_device(ctx, bounded_device);
        fz_drop_device(ctx, device);
        fz_drop_stext_page(ctx, stext);
        fz_drop_page(ctx, page);
        fz_drop_document(ctx, doc);
        fz_drop_stream(ctx, stream);
    }
    fz_catch(ctx) {
        failed = true;
    }

    if (failed && bounded.bound_reached()) {
        result.outcome = PdfText::Outcome::TooLarge;
    } else if (failed) {
        result.error = fz_caught_message(ctx);
    } else if (page_count <= 0) {
        result.outcome = PdfText::Outcome::NoPages;
    } else {
        unsigned char* data = nullptr;
        const size_t size = fz_buffer_storage(ctx, buffer, &data);
        result.text.assign(reinterpret_cast<const char*>(data), size);
        result.outcome = PdfText::Outcome::Text;
    }
    fz_drop_buffer(ctx, buffer);
    return result;
}

} // namespace korvel::dee_detail
