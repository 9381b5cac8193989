#pragma once

// A MuPDF context for one outside document: its memory stops at a limit, the work done per page
// stops at bounds no real card or declaration comes near, and MuPDF's own messages never reach
// the terminal. Hostile files (a few hundred KB unpacking to gigabytes, pages of square metres)
// then fail as any unreadable file does instead of taking minutes and gigabytes.

#include <cstddef>
#include <memory>

struct fz_context;
struct fz_device;
struct fz_page;

namespace korvel {

// What one document may hold at once in MuPDF's memory, its cache included.
inline constexpr std::size_t MUPDF_DOCUMENT_MEMORY_LIMIT = std::size_t{512} << 20;
// Characters one page may show: a DEE card or a declaration prints a few thousand.
inline constexpr std::size_t MUPDF_MAX_PAGE_CHARACTERS = 200'000;
// Unpacked bytes of one page's content stream: a card's page holds some tens of KB. MuPDF keeps
// all the text between BT and ET in memory before any device sees it, so the stream is measured
// before the page is run.
inline constexpr std::size_t MUPDF_MAX_PAGE_CONTENT_BYTES = std::size_t{8} << 20;
// Drawing operations (paths, images, text runs) one page may issue: a declaration has a few hundred.
inline constexpr std::size_t MUPDF_MAX_PAGE_OPERATIONS = 1'000'000;

class BoundedMupdfContext {
public:
    explicit BoundedMupdfContext(std::size_t memory_limit = MUPDF_DOCUMENT_MEMORY_LIMIT);
    ~BoundedMupdfContext();
    BoundedMupdfContext(const BoundedMupdfContext&) = delete;
    BoundedMupdfContext& operator=(const BoundedMupdfContext&) = delete;

    // Null when not even the context itself could be made.
    fz_context* get() const noexcept { return ctx_; }
    // Whether a bound has refused memory or a page's work since the context was made: what failed
    // then was the file's size, not its form.
    bool bound_reached() const noexcept;

    // Raises a MuPDF error when the page's content stream unpacks to more than
    // MUPDF_MAX_PAGE_CONTENT_BYTES; call inside fz_try before running the page.
    void check_page_content(fz_page* page);

    // A device that passes everything to `target` and fails with a MuPDF error once the page has
    // shown more than MUPDF_MAX_PAGE_CHARACTERS or issued more than MUPDF_MAX_PAGE_OPERATIONS. One per page;
    // closing it closes `target`; it holds its own reference to `target`.
    fz_device* new_page_device(fz_device* target);

    // What the context's allocator has handed out against its limit.
    struct Budget;

private:
    std::unique_ptr<Budget> budget_;
    fz_context* ctx_ = nullptr;
};

} // namespace korvel
