#include "dee/pdf_text.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

namespace korvel::dee_detail {

namespace {

// MuPDF reports recoverable damage through these callbacks; the reader's verdict comes from
// the text it gets, so the chatter is dropped instead of reaching the user's terminal.
void ignore_message(void*, const char*) {}

} // namespace

PdfText extract_pdf_text(const std::string& path) {
    PdfText result;
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (ctx == nullptr) {
        result.error = "out of memory";
        return result;
    }
    fz_set_error_callback(ctx, ignore_message, nullptr);
    fz_set_warning_callback(ctx, ignore_message, nullptr);

    // Only plain C state changes between fz_try's setjmp and a possible longjmp; the C++
    // result is filled in afterwards.
    fz_stream* stream = nullptr;
    fz_document* doc = nullptr;
    fz_page* page = nullptr;
    fz_stext_page* stext = nullptr;
    fz_buffer* buffer = nullptr;
    fz_output* out = nullptr;
    int page_count = 0;
    bool failed = false;
    fz_var(stream);
    fz_var(doc);
    fz_var(page);
    fz_var(stext);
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
            stext = fz_new_stext_page_from_page(ctx, page, &options);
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
        fz_drop_stext_page(ctx, stext);
        fz_drop_page(ctx, page);
        fz_drop_document(ctx, doc);
        fz_drop_stream(ctx, stream);
    }
    fz_catch(ctx) {
        failed = true;
    }

    if (failed) {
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
    fz_drop_context(ctx);
    return result;
}

} // namespace korvel::dee_detail
