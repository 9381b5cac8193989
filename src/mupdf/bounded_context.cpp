/*
 * Runs MuPDF under fixed limits on memory and on how much a page may contain. The context gets its
 * own allocator, which charges each block to a budget and refuses what would exceed it. A page
 * device sits between the PDF interpreter and the real device, counts operations and characters,
 * and passes the calls on until a count goes over its limit. The content check measures a page's
 * content stream without interpreting it. These parts share one budget object, whose flag records
 * that a limit was hit.
 */
#include "mupdf/bounded_context.h"

#include "mupdf/mupdf_library.h"

#include <cstdlib>
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

namespace korvel {

// Shared through raw pointers by the allocator callbacks and the page devices, so it must stay at
// one address and outlive both. `used` never exceeds `limit`, and `reached` is not cleared once
// set.
struct BoundedMupdfContext::Budget {
    std::size_t limit = 0;
    std::size_t used = 0;
    bool reached = false;
};

namespace {

// Each block carries its size in front, so a free or a realloc can give its bytes back to the
// budget; the header keeps the alignment malloc gives.
constexpr std::size_t HEADER = alignof(std::max_align_t);

using Budget = BoundedMupdfContext::Budget;

// Compares with what is left instead of adding, since used + more could wrap around for a huge
// request. With a limit of 100 and 60 used, 40 more fits and 41 does not. The subtraction cannot
// wrap because `used` stays within `limit`.
bool fits(Budget& budget, std::size_t more) {
    if (more > budget.limit - budget.used) {
        budget.reached = true;
        return false;
    }
    return true;
}

// Charges the requested size without the header, and only once malloc has succeeded. A failure of
// malloc itself leaves `reached` alone, so the flag keeps meaning the budget and not the system's
// memory. A size of zero still gives a distinct block that must be freed.
void* bounded_malloc(void* user, std::size_t size) {
    auto& budget = *static_cast<Budget*>(user);
    if (!fits(budget, size)) {
        return nullptr;
    }
    auto* block = static_cast<std::size_t*>(std::malloc(size + HEADER));
    if (block == nullptr) {
        return nullptr;
    }
    *block = size;
    budget.used += size;
    return reinterpret_cast<unsigned char*>(block) + HEADER;
}

void bounded_free(void* user, void* pointer) {
    if (pointer == nullptr) {
        return;
    }
    auto& budget = *static_cast<Budget*>(user);
    // Steps back from the address MuPDF holds to the start of the real block, where the size lies.
    // Only pointers handed out by bounded_malloc or bounded_realloc may come here.
    auto* block = reinterpret_cast<std::size_t*>(static_cast<unsigned char*>(pointer) - HEADER);
    budget.used -= *block;
    std::free(block);
}

// Follows the C rules for the edge cases: a null pointer allocates, a size of zero frees. On any
// other failure the old block stays valid and stays charged, as MuPDF still owns it.
void* bounded_realloc(void* user, void* pointer, std::size_t size) {
    if (pointer == nullptr) {
        return bounded_malloc(user, size);
    }
    if (size == 0) {
        bounded_free(user, pointer);
        return nullptr;
    }
    auto& budget = *static_cast<Budget*>(user);
    auto* block = reinterpret_cast<std::size_t*>(static_cast<unsigned char*>(pointer) - HEADER);
    // Read before std::realloc, which may free the old block. Only growth is checked: going from
    // 100 to 150 bytes asks the budget for 50, and shrinking always fits.
    const std::size_t old_size = *block;
    if (size > old_size && !fits(budget, size - old_size)) {
        return nullptr;
    }
    auto* moved = static_cast<std::size_t*>(std::realloc(block, size + HEADER));
    if (moved == nullptr) {
        return nullptr;
    }
    *moved = size;
    // Takes the old size off first, so the sum never passes through old and new size together.
    budget.used = budget.used - old_size + size;
    return reinterpret_cast<unsigned char*>(moved) + HEADER;
}

// MuPDF reports recoverable damage and each error it raises through these; what the callers
// decide comes from what they get back, so the words go nowhere.
void ignore_message(void*, const char*) {}

// The page device: counts and passes on.
struct PageDevice {
    // Must stay the first member: MuPDF sees only an fz_device pointer, and page_device() casts
    // that same address back to the whole struct.
    fz_device super;
    // A counted reference, taken in new_page_device() and given back in drop_page().
    fz_device* target;
    Budget* budget;
    std::size_t characters;
    std::size_t operations;
};

PageDevice& page_device(fz_device* dev) {
    return *reinterpret_cast<PageDevice*>(dev);
}

// Called before an operation is passed on, so the one that breaks a limit never reaches the
// target. A text adds one operation and the length of each span: spans of 3 and 5 add 8
// characters. Exactly the maximum is still allowed. fz_throw leaves by a long jump, so no C++
// object with a destructor may be live in the callbacks that call this.
void count(fz_context* ctx, fz_device* dev, const fz_text* text = nullptr) {
    PageDevice& page = page_device(dev);
    ++page.operations;
    if (text != nullptr) {
        for (const fz_text_span* span = text->head; span != nullptr; span = span->next) {
            page.characters += static_cast<std::size_t>(span->len > 0 ? span->len : 0);
        }
    }
    if (page.operations > MUPDF_MAX_PAGE_OPERATIONS || page.characters > MUPDF_MAX_PAGE_CHARACTERS) {
        page.budget->reached = true;
        // An abort, which the PDF interpreter passes on instead of skipping the operator.
        fz_throw(ctx, FZ_ERROR_ABORT, "page too large");
    }
}

// Closing the wrapper closes the target too, which lets the target finish its pending work.
void close_page(fz_context* ctx, fz_device* dev) {
    fz_close_device(ctx, page_device(dev).target);
}

// Gives back only the wrapper's own reference; the caller's reference to the target is untouched.
void drop_page(fz_context* ctx, fz_device* dev) {
    fz_drop_device(ctx, page_device(dev).target);
}

// The pattern of the drawing callbacks below: count, which may throw, then the same call on the
// target with unchanged arguments.
void fill_path(fz_context* ctx, fz_device* dev, const fz_path* path, int even_odd, fz_matrix ctm,
               fz_colorspace* colorspace, const float* color, float alpha, fz_color_params params) {
    count(ctx, dev);
    fz_fill_path(ctx, page_device(dev).target, path, even_odd, ctm, colorspace, color, alpha, params);
}

void stroke_path(fz_context* ctx, fz_device* dev, const fz_path* path, const fz_stroke_state* stroke, fz_matrix ctm,
                 fz_colorspace* colorspace, const float* color, float alpha, fz_color_params params) {
    count(ctx, dev);
    fz_stroke_path(ctx, page_device(dev).target, path, stroke, ctm, colorspace, color, alpha, params);
}

void clip_path(fz_context* ctx, fz_device* dev, const fz_path* path, int even_odd, fz_matrix ctm, fz_rect scissor) {
    count(ctx, dev);
    fz_clip_path(ctx, page_device(dev).target, path, even_odd, ctm, scissor);
}

void clip_stroke_path(fz_context* ctx, fz_device* dev, const fz_path* path, const fz_stroke_state* stroke,
                      fz_matrix ctm, fz_rect scissor) {
    count(ctx, dev);
    fz_clip_stroke_path(ctx, page_device(dev).target, path, stroke, ctm, scissor);
}

void fill_text(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_colorspace* colorspace,
               const float* color, float alpha, fz_color_params params) {
    count(ctx, dev, text);
    fz_fill_text(ctx, page_device(dev).target, text, ctm, colorspace, color, alpha, params);
}

void stroke_text(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state* stroke, fz_matrix ctm,
                 fz_colorspace* colorspace, const float* color, float alpha, fz_color_params params) {
    count(ctx, dev, text);
    fz_stroke_text(ctx, page_device(dev).target, text, stroke, ctm, colorspace, color, alpha, params);
}

void clip_text(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_rect scissor) {
    count(ctx, dev, text);
    fz_clip_text(ctx, page_device(dev).target, text, ctm, scissor);
}

void clip_stroke_text(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state* stroke,
                      fz_matrix ctm, fz_rect scissor) {
    count(ctx, dev, text);
    fz_clip_stroke_text(ctx, page_device(dev).target, text, stroke, ctm, scissor);
}

// Text that is not painted is counted as well, since it still reaches the target, and a
// text-extracting target may collect it.
void ignore_text(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm) {
    count(ctx, dev, text);
    fz_ignore_text(ctx, page_device(dev).target, text, ctm);
}

void fill_shade(fz_context* ctx, fz_device* dev, fz_shade* shade, fz_matrix ctm, float alpha, fz_color_params params) {
    count(ctx, dev);
    fz_fill_shade(ctx, page_device(dev).target, shade, ctm, alpha, params);
}

// One operation whatever the size of the image; memory taken through the context to decode it is
// held down by the budget instead.
void fill_image(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, float alpha, fz_color_params params) {
    count(ctx, dev);
    fz_fill_image(ctx, page_device(dev).target, image, ctm, alpha, params);
}

void fill_image_mask(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, fz_colorspace* colorspace,
                     const float* color, float alpha, fz_color_params params) {
    count(ctx, dev);
    fz_fill_image_mask(ctx, page_device(dev).target, image, ctm, colorspace, color, alpha, params);
}

void clip_image_mask(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, fz_rect scissor) {
    count(ctx, dev);
    fz_clip_image_mask(ctx, page_device(dev).target, image, ctm, scissor);
}

// Not counted, as the clip it ends was counted when it began. The same goes for the ends of masks,
// groups and tiles.
void pop_clip(fz_context* ctx, fz_device* dev) {
    fz_pop_clip(ctx, page_device(dev).target);
}

void begin_mask(fz_context* ctx, fz_device* dev, fz_rect area, int luminosity, fz_colorspace* colorspace,
                const float* backdrop, fz_color_params params) {
    count(ctx, dev);
    fz_begin_mask(ctx, page_device(dev).target, area, luminosity, colorspace, backdrop, params);
}

void end_mask(fz_context* ctx, fz_device* dev) {
    fz_end_mask(ctx, page_device(dev).target);
}

void begin_group(fz_context* ctx, fz_device* dev, fz_rect area, fz_colorspace* colorspace, int isolated, int knockout,
                 int blendmode, float alpha) {
    count(ctx, dev);
    fz_begin_group(ctx, page_device(dev).target, area, colorspace, isolated, knockout, blendmode, alpha);
}

void end_group(fz_context* ctx, fz_device* dev) {
    fz_end_group(ctx, page_device(dev).target);
}

int begin_tile(fz_context* ctx, fz_device* dev, fz_rect area, fz_rect view, float xstep, float ystep, fz_matrix ctm,
               int id) {
    count(ctx, dev);
    // The target's answer must go back to the interpreter: nonzero says that the target already
    // has this tile cached, so its content need not be drawn again.
    return fz_begin_tile_id(ctx, page_device(dev).target, area, view, xstep, ystep, ctm, id);
}

void end_tile(fz_context* ctx, fz_device* dev) {
    fz_end_tile(ctx, page_device(dev).target);
}

void render_flags(fz_context* ctx, fz_device* dev, int set, int clear) {
    fz_render_flags(ctx, page_device(dev).target, set, clear);
}

void set_default_colorspaces(fz_context* ctx, fz_device* dev, fz_default_colorspaces* colorspaces) {
    fz_set_default_colorspaces(ctx, page_device(dev).target, colorspaces);
}

void begin_layer(fz_context* ctx, fz_device* dev, const char* name) {
    fz_begin_layer(ctx, page_device(dev).target, name);
}

void end_layer(fz_context* ctx, fz_device* dev) {
    fz_end_layer(ctx, page_device(dev).target);
}

} // namespace

// The alloc struct may be a local because MuPDF copies it; the Budget it points to is on the heap
// and lives on. Passing no locks means that the context must not be used by several threads at
// once.
BoundedMupdfContext::BoundedMupdfContext(std::size_t memory_limit) : budget_(std::make_unique<Budget>()) {
    budget_->limit = memory_limit;
    const fz_alloc_context alloc{budget_.get(), bounded_malloc, bounded_realloc, bounded_free};
    // The cache gets a quarter of the budget; MuPDF empties it on its own when an allocation is
    // refused, before it gives up.
    ctx_ = fz_new_context(&alloc, nullptr, memory_limit / 4);
    // Null when the limit is too small even for the context itself, or when malloc fails.
    if (ctx_ != nullptr) {
        fz_set_error_callback(ctx_, ignore_message, nullptr);
        fz_set_warning_callback(ctx_, ignore_message, nullptr);
    }
}

// Dropping the context frees its blocks through bounded_free, which writes to the budget. This
// happens in the destructor's body, before the members are destroyed, so the budget still exists.
BoundedMupdfContext::~BoundedMupdfContext() {
    if (ctx_ != nullptr) {
        fz_drop_context(ctx_);
    }
}

// Lets a caller tell a limit that was hit from a damaged file, as both surface as MuPDF errors. It
// reads only the budget and so works without a context.
bool BoundedMupdfContext::bound_reached() const noexcept {
    return budget_->reached;
}

// Decodes the content stream and throws the bytes away, so a small compressed stream that unpacks
// to a huge one is caught by its unpacked size. Raises MuPDF errors, so the caller must be inside
// fz_try.
void BoundedMupdfContext::check_page_content(fz_page* page) {
    pdf_page* pdf = pdf_page_from_fz_page(ctx_, page);
    // Null for a document that is not a PDF, which has no content stream to measure.
    if (pdf == nullptr) {
        return;
    }
    fz_stream* stream = pdf_open_contents_stream(ctx_, pdf->doc, pdf_page_contents(ctx_, pdf));
    std::size_t total = 0;
    fz_try(ctx_) {
        unsigned char buffer[1 << 16];
        std::size_t got = 0;
        // Reads 64 KiB at a time and stops as soon as the total is over the limit, so at most one
        // buffer is read beyond it. The loop ends by its condition because returning from inside
        // fz_try would skip MuPDF's cleanup of its exception stack.
        while (total <= MUPDF_MAX_PAGE_CONTENT_BYTES && (got = fz_read(ctx_, stream, buffer, sizeof buffer)) > 0) {
            total += got;
        }
    }
    // Runs on success and on failure, so the stream is dropped before the rethrow and before the
    // throw below.
    fz_always(ctx_) {
        fz_drop_stream(ctx_, stream);
    }
    fz_catch(ctx_) {
        fz_rethrow(ctx_);
    }
    if (total > MUPDF_MAX_PAGE_CONTENT_BYTES) {
        budget_->reached = true;
        fz_throw(ctx_, FZ_ERROR_ABORT, "page content too large");
    }
}

// The caller owns the returned device and still owns its reference to `target`. An error while
// allocating leaves through fz_throw.
fz_device* BoundedMupdfContext::new_page_device(fz_device* target) {
    auto* dev = reinterpret_cast<PageDevice*>(fz_new_device_of_size(ctx_, sizeof(PageDevice)));
    dev->target = fz_keep_device(ctx_, target);
    dev->budget = budget_.get();
    dev->characters = 0;
    dev->operations = 0;
    // MuPDF silently skips a callback that is not set, so an operation without an entry here would
    // vanish from the target with no error. A new forwarding function must be added to this table
    // too.
    dev->super.close_device = close_page;
    dev->super.drop_device = drop_page;
    dev->super.fill_path = fill_path;
    dev->super.stroke_path = stroke_path;
    dev->super.clip_path = clip_path;
    dev->super.clip_stroke_path = clip_stroke_path;
    dev->super.fill_text = fill_text;
    dev->super.stroke_text = stroke_text;
    dev->super.clip_text = clip_text;
    dev->super.clip_stroke_text = clip_stroke_text;
    dev->super.ignore_text = ignore_text;
    dev->super.fill_shade = fill_shade;
    dev->super.fill_image = fill_image;
    dev->super.fill_image_mask = fill_image_mask;
    dev->super.clip_image_mask = clip_image_mask;
    dev->super.pop_clip = pop_clip;
    dev->super.begin_mask = begin_mask;
    dev->super.end_mask = end_mask;
    dev->super.begin_group = begin_group;
    dev->super.end_group = end_group;
    dev->super.begin_tile = begin_tile;
    dev->super.end_tile = end_tile;
    dev->super.render_flags = render_flags;
    dev->super.set_default_colorspaces = set_default_colorspaces;
    dev->super.begin_layer = begin_layer;
    dev->super.end_layer = end_layer;
    // The interpreter reads hints from the device it is given, so the wrapper has to show the
    // target's. They are copied once: set them on the target before wrapping it.
    dev->super.hints = target->hints;
    dev->super.flags = target->flags;
    return &dev->super;
}

} // namespace korvel

namespace korvel {

// Returns a copy, so a caller can change its options without touching MuPDF's shared defaults.
pdf_write_options mupdf_default_write_options() {
    return pdf_default_write_options;
}

} // namespace korvel
