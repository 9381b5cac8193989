/*
 * Turns a saved PDF into plain structures using MuPDF. read_back opens the document, fills one
 * PageText per page through read_page and then collects the document information. MuPDF objects
 * are released before it returns, and a failure inside MuPDF reaches the caller as a C++
 * exception.
 */
#include "pdf_read_back.h"

#include <algorithm>
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
#include <stdexcept>

namespace korvel::test {

// Matches bytes within a single line, so a phrase that the reader has split over two lines is not
// found.
std::vector<TextLine> PageText::find(const std::string& needle) const {
    std::vector<TextLine> out;
    for (const TextLine& line : lines) {
        if (line.text.find(needle) != std::string::npos) {
            out.push_back(line);
        }
    }
    return out;
}

std::string PageText::all() const {
    std::string out;
    for (const TextLine& line : lines) {
        out += line.text + "\n";
    }
    return out;
}

namespace {

void append_utf8(std::string& out, int c) {
    char buffer[8];
    // fz_runetochar returns the number of bytes written and adds no terminator, so the length must
    // be passed on.
    const int n = fz_runetochar(buffer, c);
    out.append(buffer, static_cast<std::size_t>(n));
}

// Call it inside fz_try: MuPDF reports errors by jumping to the nearest enclosing one.
void read_page(fz_context* ctx, fz_document* doc, int number, PageText& page_text) {
    fz_page* page = fz_load_page(ctx, doc, number);
    fz_stext_page* text = fz_new_stext_page_from_page(ctx, page, nullptr);
    for (fz_stext_block* block = text->first_block; block; block = block->next) {
        // Only text blocks carry lines in u.t; the union holds other data for images.
        if (block->type != FZ_STEXT_BLOCK_TEXT) {
            continue;
        }
        for (fz_stext_line* line = block->u.t.first_line; line; line = line->next) {
            TextLine out{{}, line->bbox.x0, line->bbox.y0, line->bbox.x1, line->bbox.y1, 0};
            for (fz_stext_char* ch = line->first_char; ch; ch = ch->next) {
                if (ch == line->first_char) {
                    out.size = ch->size;
                }
                append_utf8(out.text, ch->c);
            }
            page_text.lines.push_back(std::move(out));
        }
    }
    // The keys are the resource names the page gives its fonts, not the names inside the font
    // files. A page without fonts has length 0 and adds none.
    pdf_obj* fonts = pdf_dict_getp(ctx, pdf_page_from_fz_page(ctx, page)->obj, "Resources/Font");
    for (int i = 0; i < pdf_dict_len(ctx, fonts); ++i) {
        page_text.font_names.push_back(pdf_to_name(ctx, pdf_dict_get_key(ctx, fonts, i)));
    }
    std::sort(page_text.font_names.begin(), page_text.font_names.end());
    fz_drop_stext_page(ctx, text);
    fz_drop_page(ctx, page);
}

} // namespace

PdfReadBack read_back(const std::string& path) {
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    // Must come before opening, or no document format is recognised.
    fz_register_document_handlers(ctx);
    PdfReadBack result;
    fz_document* doc = nullptr;
    bool failed = false;
    fz_try(ctx) {
        doc = fz_open_document(ctx, path.c_str());
        const int count = fz_count_pages(ctx, doc);
        // Sized up front, so a page without text still has its entry and indexes match page
        // numbers.
        result.pages.resize(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            read_page(ctx, doc, i, result.pages[static_cast<std::size_t>(i)]);
        }
        for (const char* key : {"Title", "Author", "Subject", "Creator"}) {
            char buffer[512] = {0};
            // A missing entry gives a negative result and is left out of the map. Values longer
            // than 511 bytes are cut to fit the buffer.
            if (fz_lookup_metadata(ctx, doc, (std::string("info:") + key).c_str(), buffer, sizeof buffer) > 0) {
                result.info[key] = buffer;
            }
        }
    }
    fz_always(ctx) {
        fz_drop_document(ctx, doc);
    }
    fz_catch(ctx) {
        failed = true;
    }
    fz_drop_context(ctx);
    // The failure is only noted in fz_catch and thrown here, once the context has been dropped.
    if (failed) {
        throw std::runtime_error("cannot read " + path);
    }
    return result;
}

} // namespace korvel::test
