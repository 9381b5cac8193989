#include "exporter/pdf_canvas.h"

#include "core/native_module.h"
#include "core/system_error_text.h"
#include "core/temporary_file.h"
#include "exporter/document_project.h"
#include "exporter/font_subset.h"
#include "exporter/pdf_export_error.h"
#include "core/utf8_path.h"
#include "mupdf/bounded_context.h"
#include "mupdf/mupdf_library.h"

#include <QChar>
#include <QList>
#include <QString>

#include <array>
#include <charconv>
#include <cstdio>
#include <limits>
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
#include <set>
#include <system_error>
#include <unordered_map>
#include <variant>

namespace korvel {

namespace {

constexpr int REGULAR_SLOT = 0;
constexpr int BOLD_SLOT = 1;

std::u32string to_u32(std::string_view text) {
    const QList<uint> ucs4 = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUcs4();
    return std::u32string(ucs4.begin(), ucs4.end());
}

std::string to_utf8(const std::u32string& text) {
    return QString::fromUcs4(text.data(), static_cast<qsizetype>(text.size())).toStdString();
}

bool is_blank(char32_t c) {
    return c < 0x10000 ? QChar(static_cast<char16_t>(c)).isSpace() : false;
}

// Numbers in content streams: at most three decimals, no exponent, independent of the locale.
void append_number(std::string& out, double value) {
    char buffer[32];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 3);
    if (error != std::errc()) {
        out += '0';
        return;
    }
    std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    while (text.size() > 1 && text.back() == '0') {
        text.remove_suffix(1);
    }
    if (text.back() == '.') {
        text.remove_suffix(1);
    }
    if (text == "-0") {
        text = "0";
    }
    out += text;
    out += ' ';
}

void append_colour(std::string& out, Rgb colour, const char* op) {
    append_number(out, colour.r);
    append_number(out, colour.g);
    append_number(out, colour.b);
    out += op;
    out += '\n';
}

struct GraphicsOp {
    std::string operators;
};

struct TextOp {
    int slot = REGULAR_SLOT;
    double size = 0;
    Rgb colour;
    double x = 0;
    double baseline = 0; // from the top of the page
    std::u32string text;
};

using PageOp = std::variant<GraphicsOp, TextOp>;

// Runs MuPDF code and turns its errors into PdfExportError. The body must only hold plain
// pointers and values: MuPDF unwinds with longjmp, which skips C++ destructors.
template <typename Body>
void mupdf(fz_context* ctx, Body&& body) {
    fz_try(ctx) {
        body();
    }
    fz_catch(ctx) {
        // MuPDF's own text is English and means nothing to the user; the kind of failure does.
        if (fz_caught(ctx) == FZ_ERROR_MEMORY) {
            throw PdfExportError("δεν υπάρχει αρκετή μνήμη για τη σύνταξη του PDF.");
        }
        throw PdfExportError("η βιβλιοθήκη PDF δεν μπόρεσε να συντάξει τη δήλωση.");
    }
}

} // namespace

struct PdfCanvas::Impl {
    // Quiet: a failure reaches the caller once, as PdfExportError, never as MuPDF's own line on
    // stderr besides.
    BoundedMupdfContext bounded;
    fz_context* ctx = nullptr;
    std::array<std::string, 2> font_files;
    std::array<fz_font*, 2> fonts{}; // the whole files, for measuring
    mutable std::array<std::unordered_map<char32_t, float>, 2> advances;
    std::vector<std::vector<PageOp>> pages;
    int current = -1;
    DocumentInformation information;

    ~Impl() {
        if (ctx) {
            for (fz_font* font : fonts) {
                fz_drop_font(ctx, font);
            }
        }
    }

    float advance(int slot, char32_t c) const {
        auto& cache = advances[slot];
        if (auto found = cache.find(c); found != cache.end()) {
            return found->second;
        }
        float width = 0;
        fz_var(width);
        fz_font* font = fonts[slot];
        fz_try(ctx) {
            width = fz_advance_glyph(ctx, font, fz_encode_character(ctx, font, static_cast<int>(c)), 0);
        }
        fz_catch(ctx) {
            width = 0;
        }
        cache.emplace(c, width);
        return width;
    }

    // Advances summed in text order, so that a width built up piece by piece while wrapping is
    // the very number a measurement of the whole line gives.
    double em_width(int slot, std::u32string_view text, double em = 0) const {
        for (char32_t c : text) {
            em += advance(slot, c);
        }
        return em;
    }

    double width(int slot, std::u32string_view text, double size) const { return em_width(slot, text) * size; }

    std::vector<PageOp>& page() {
        if (current < 0) {
            throw std::logic_error("PdfCanvas: no page");
        }
        return pages[static_cast<std::size_t>(current)];
    }

    // Lines of one paragraph: words joined while they fit; a word wider than the width either
    // keeps a line of its own or, when `break_words`, is cut between letters. Drawing
    // (`break_words`) also keeps runs of blanks inside a line, as in the "   |   " separators of
    // the header lines; measuring collapses them, as the row heights are estimated.
    // Widths grow with each word or letter instead of being measured again from the line's
    // start, so the work is linear in the text. Returns false as soon as `lines` holds more than
    // `max_lines`: a box that cannot show the text needs no more of it wrapped.
    bool wrap_paragraph(int slot, std::u32string_view paragraph, double width, double size, bool break_words,
                        std::vector<std::u32string>& lines, std::size_t max_lines) const {
        const double blank = advance(slot, U' ');
        std::u32string line;
        double line_em = 0;
        bool open = false;
        bool any_word = false;
        auto push = [&](std::u32string&& text) {
            lines.push_back(std::move(text));
            return lines.size() <= max_lines;
        };
        auto add_word = [&](std::u32string_view w) {
            any_word = true;
            if (!open && w.empty()) {
                return true; // a wrapped line does not start with blanks
            }
            if (open) {
                const double candidate = em_width(slot, w, line_em + blank);
                if (candidate * size <= width) {
                    line += U' ';
                    line += w;
                    line_em = candidate;
                    return true;
                }
                if (!push(std::move(line))) {
                    return false;
                }
                line.clear();
            }
            const double word_em = em_width(slot, w);
            if (break_words && word_em * size > width) {
                std::u32string piece;
                double piece_em = 0;
                for (char32_t c : w) {
                    const double longer = piece_em + advance(slot, c);
                    if (!piece.empty() && longer * size > width) {
                        if (!push(std::move(piece))) {
                            return false;
                        }
                        piece.clear();
                        piece_em = advance(slot, c);
                    } else {
                        piece_em = longer;
                    }
                    piece += c;
                }
                line = std::move(piece);
                line_em = piece_em;
            } else {
                line = w;
                line_em = word_em;
            }
            open = true;
            return true;
        };
        std::size_t word_start = 0;
        bool in_word = false;
        for (std::size_t i = 0; i < paragraph.size(); ++i) {
            if (is_blank(paragraph[i])) {
                if (in_word || (break_words && any_word)) {
                    if (!add_word(paragraph.substr(word_start, in_word ? i - word_start : 0))) {
                        return false;
                    }
                }
                in_word = false;
            } else if (!in_word) {
                word_start = i;
                in_word = true;
            }
        }
        if (in_word && !add_word(paragraph.substr(word_start))) {
            return false;
        }
        if (!any_word) {
            return push(std::u32string());
        }
        return push(std::move(line));
    }

    // The cleaned text's lines, stopping once there are more than `max_lines`.
    std::vector<std::u32string> wrap_cleaned(int slot, std::u32string_view cleaned, double width, double size,
                                             bool break_words, std::size_t max_lines) const {
        std::vector<std::u32string> lines;
        if (cleaned.empty()) {
            lines.emplace_back();
            return lines;
        }
        std::size_t start = 0;
        while (true) {
            const std::size_t end = cleaned.find(U'\n', start);
            if (!wrap_paragraph(slot, cleaned.substr(start, end == std::u32string_view::npos ? end : end - start),
                                width, size, break_words, lines, max_lines)) {
                break;
            }
            if (end == std::u32string_view::npos) {
                break;
            }
            start = end + 1;
        }
        return lines;
    }

    fz_font* embed(pdf_document* doc, int slot, const std::set<char32_t>& used, pdf_obj** ref);
    std::string content_stream(const std::vector<PageOp>& ops, const std::array<fz_font*, 2>& subsets) const;
    void write(const std::filesystem::path& path);
};

// The library is loaded before the canvas's context is made: a broken installation then fails
// the export with its reason.
PdfCanvas::PdfCanvas(const SystemFonts& fonts)
    : impl_([] {
          try {
              load_mupdf_library();
          } catch (const NativeModuleError& error) {
              throw PdfExportError(error.what());
          }
          return std::make_unique<Impl>();
      }()) {
    impl_->ctx = impl_->bounded.get();
    if (!impl_->ctx) {
        throw PdfExportError("Δεν ήταν δυνατή η προετοιμασία της δημιουργίας PDF.");
    }
    impl_->font_files = {fonts.regular, fonts.bold};
    for (int slot : {REGULAR_SLOT, BOLD_SLOT}) {
        fz_context* ctx = impl_->ctx;
        const char* file = impl_->font_files[slot].c_str();
        fz_font* font = nullptr;
        mupdf(ctx, [&] { font = fz_new_font_from_file(ctx, nullptr, file, 0, 0); });
        impl_->fonts[slot] = font;
    }
}

PdfCanvas::~PdfCanvas() = default;

void PdfCanvas::add_page() {
    impl_->pages.emplace_back();
    impl_->current = static_cast<int>(impl_->pages.size()) - 1;
}

int PdfCanvas::page_count() const {
    return static_cast<int>(impl_->pages.size());
}

void PdfCanvas::select_page(int index) {
    if (index < 0 || index >= page_count()) {
        throw std::out_of_range("PdfCanvas: no such page");
    }
    impl_->current = index;
}

void PdfCanvas::rect(const PdfRect& r, std::optional<Rgb> stroke, std::optional<Rgb> fill, double line_width) {
    if (!stroke && !fill) {
        return;
    }
    std::string ops;
    if (stroke) {
        append_number(ops, line_width);
        ops += "w\n";
        append_colour(ops, *stroke, "RG");
    }
    if (fill) {
        append_colour(ops, *fill, "rg");
    }
    append_number(ops, r.x0);
    append_number(ops, PAGE_HEIGHT - r.y1);
    append_number(ops, r.width());
    append_number(ops, r.height());
    ops += "re ";
    ops += stroke && fill ? "B\n" : stroke ? "S\n" : "f\n";
    impl_->page().push_back(GraphicsOp{std::move(ops)});
}

void PdfCanvas::line(double x0, double y0, double x1, double y1, Rgb colour, double line_width) {
    std::string ops;
    append_number(ops, line_width);
    ops += "w\n";
    append_colour(ops, colour, "RG");
    append_number(ops, x0);
    append_number(ops, PAGE_HEIGHT - y0);
    ops += "m ";
    append_number(ops, x1);
    append_number(ops, PAGE_HEIGHT - y1);
    ops += "l S\n";
    impl_->page().push_back(GraphicsOp{std::move(ops)});
}

bool PdfCanvas::draw_textbox(const PdfRect& rect, std::string_view text, std::string_view font_name, double size,
                             Rgb colour, TextAlign align, bool bold) {
    const int slot = bold || font_name == BOLD_FONT ? BOLD_SLOT : REGULAR_SLOT;
    const double ascender = fz_font_ascender(impl_->ctx, impl_->fonts[slot]);
    const std::u32string cleaned = to_u32(safe_text(text));
    // Sizes are stepped down from the starting size itself (8.2, 7.7, ... 5.7) rather than
    // accumulated, so the sizes tried carry no rounding drift.
    for (int step = 0;; ++step) {
        const double current = size - step * TEXT_SIZE_STEP;
        if (current < MIN_TEXT_SIZE - 1e-9) {
            return false;
        }
        const double line_height = LINE_HEIGHT_FACTOR * current;
        // The most lines the box holds at this size, by the test that decides whether the text
        // fits; wrapping stops one line past them.
        const double room = rect.height() + 1e-6;
        std::size_t max_lines = room >= line_height ? static_cast<std::size_t>(room / line_height) : 0;
        while (max_lines > 0 && max_lines * line_height > room) {
            --max_lines;
        }
        while ((max_lines + 1) * line_height <= room) {
            ++max_lines;
        }
        const auto lines = impl_->wrap_cleaned(slot, cleaned, rect.width(), current, true, max_lines);
        if (lines.size() > max_lines) {
            continue;
        }
        auto& page = impl_->page();
        double baseline = rect.y0 + ascender * current;
        for (const std::u32string& line : lines) {
            if (!line.empty()) {
                double x = rect.x0;
                if (align == TextAlign::Centre) {
                    x += (rect.width() - impl_->width(slot, line, current)) / 2;
                }
                page.push_back(TextOp{slot, current, colour, x, baseline, line});
            }
            baseline += line_height;
        }
        return true;
    }
}

double PdfCanvas::text_width(std::string_view text, double size, bool bold) const {
    return impl_->width(bold ? BOLD_SLOT : REGULAR_SLOT, to_u32(text), size);
}

std::vector<std::string> PdfCanvas::wrap_text(std::string_view text, double width, double size) const {
    std::vector<std::string> out;
    const std::u32string cleaned = to_u32(safe_text(text));
    for (const std::u32string& line :
         impl_->wrap_cleaned(REGULAR_SLOT, cleaned, width, size, false, std::numeric_limits<std::size_t>::max())) {
        out.push_back(to_utf8(line));
    }
    return out;
}

void PdfCanvas::set_information(const DocumentInformation& information) {
    impl_->information = information;
}

fz_font* PdfCanvas::Impl::embed(pdf_document* doc, int slot, const std::set<char32_t>& used, pdf_obj** ref) {
    const std::string bytes = subset_font(font_files[slot], used);
    fz_font* subset = nullptr;
    pdf_obj* font_ref = nullptr;
    const char* data = bytes.data();
    const std::size_t length = bytes.size();
    fz_context* c = ctx;
    mupdf(c, [&] {
        fz_buffer* buffer = fz_new_buffer_from_copied_data(c, reinterpret_cast<const unsigned char*>(data), length);
        fz_try(c) {
            subset = fz_new_font_from_buffer(c, nullptr, buffer, 0, 0);
            font_ref = pdf_add_cid_font(c, doc, subset);
        }
        fz_always(c) {
            fz_drop_buffer(c, buffer);
        }
        fz_catch(c) {
            fz_drop_font(c, subset);
            subset = nullptr;
            fz_rethrow(c);
        }
    });
    *ref = font_ref;
    return subset;
}

std::string PdfCanvas::Impl::content_stream(const std::vector<PageOp>& ops,
                                            const std::array<fz_font*, 2>& subsets) const {
    static const char* HEX = "0123456789ABCDEF";
    std::string out;
    for (const PageOp& op : ops) {
        if (const auto* graphics = std::get_if<GraphicsOp>(&op)) {
            out += graphics->operators;
            continue;
        }
        const TextOp& text = std::get<TextOp>(op);
        out += "BT\n/";
        out += text.slot == BOLD_SLOT ? BOLD_FONT : REGULAR_FONT;
        out += ' ';
        append_number(out, text.size);
        out += "Tf\n";
        append_colour(out, text.colour, "rg");
        out += "1 0 0 1 ";
        append_number(out, text.x);
        append_number(out, PAGE_HEIGHT - text.baseline);
        out += "Tm\n<";
        // Identity-H: two bytes per glyph, the glyph id of the embedded (cut-down) font.
        fz_font* font = subsets[text.slot];
        for (char32_t c : text.text) {
            int glyph = 0;
            fz_var(glyph);
            fz_try(ctx) {
                glyph = fz_encode_character(ctx, font, static_cast<int>(c));
            }
            fz_catch(ctx) {
                glyph = 0;
            }
            out += HEX[(glyph >> 12) & 15];
            out += HEX[(glyph >> 8) & 15];
            out += HEX[(glyph >> 4) & 15];
            out += HEX[glyph & 15];
        }
        out += "> Tj\nET\n";
    }
    return out;
}

void PdfCanvas::Impl::write(const std::filesystem::path& path) {
    // The characters each font prints, so each embedded copy holds only those glyphs. When the
    // family has no bold file, one cut serves both resource names.
    const bool shared = font_files[REGULAR_SLOT] == font_files[BOLD_SLOT];
    std::array<std::set<char32_t>, 2> used;
    for (const auto& ops : pages) {
        for (const PageOp& op : ops) {
            if (const auto* text = std::get_if<TextOp>(&op)) {
                used[shared ? REGULAR_SLOT : text->slot].insert(text->text.begin(), text->text.end());
            }
        }
    }
    for (auto& set : used) {
        set.insert(U' ');
    }

    // What MuPDF handed out for this document, released however the writing ends.
    struct Written {
        fz_context* ctx;
        pdf_document* doc = nullptr;
        std::array<fz_font*, 2> subsets{};
        std::array<pdf_obj*, 2> refs{};
        ~Written() {
            for (int slot : {REGULAR_SLOT, BOLD_SLOT}) {
                pdf_drop_obj(ctx, refs[slot]);
                fz_drop_font(ctx, subsets[slot]);
            }
            pdf_drop_document(ctx, doc);
        }
    } written{ctx};
    fz_context* c = ctx;
    mupdf(c, [&] { written.doc = pdf_create_document(c); });
    pdf_document* doc = written.doc;
    auto& subsets = written.subsets;
    auto& refs = written.refs;

    subsets[REGULAR_SLOT] = embed(doc, REGULAR_SLOT, used[REGULAR_SLOT], &refs[REGULAR_SLOT]);
    if (shared) {
        subsets[BOLD_SLOT] = fz_keep_font(c, subsets[REGULAR_SLOT]);
        refs[BOLD_SLOT] = pdf_keep_obj(c, refs[REGULAR_SLOT]);
    } else {
        subsets[BOLD_SLOT] = embed(doc, BOLD_SLOT, used[BOLD_SLOT], &refs[BOLD_SLOT]);
    }
    for (const auto& ops : pages) {
        const std::string content = content_stream(ops, subsets);
        const char* bytes = content.data();
        const std::size_t length = content.size();
        mupdf(c, [&] {
            pdf_obj* resources = nullptr;
            fz_buffer* buffer = nullptr;
            pdf_obj* page = nullptr;
            fz_var(resources);
            fz_var(buffer);
            fz_var(page);
            fz_try(c) {
                resources = pdf_new_dict(c, doc, 1);
                pdf_obj* font_dict = pdf_dict_put_dict(c, resources, PDF_NAME(Font), 2);
                pdf_dict_puts(c, font_dict, REGULAR_FONT.data(), refs[REGULAR_SLOT]);
                pdf_dict_puts(c, font_dict, BOLD_FONT.data(), refs[BOLD_SLOT]);
                buffer = fz_new_buffer_from_copied_data(c, reinterpret_cast<const unsigned char*>(bytes), length);
                page = pdf_add_page(c, doc, fz_make_rect(0, 0, PAGE_WIDTH, PAGE_HEIGHT), 0, resources, buffer);
                pdf_insert_page(c, doc, -1, page);
            }
            fz_always(c) {
                pdf_drop_obj(c, page);
                fz_drop_buffer(c, buffer);
                pdf_drop_obj(c, resources);
            }
            fz_catch(c) {
                fz_rethrow(c);
            }
        });
    }

    const char* title = information.title.c_str();
    const char* author = information.author.c_str();
    const char* subject = information.subject.c_str();
    const char* creator = information.creator.c_str();
    // MuPDF writes into memory (a declaration is a few tens of KB) and never touches the disk
    // itself: saving by path would delete and re-create the temporary, losing its exclusive
    // name and the lock that tells an orphan cleaner this writer lives.
    fz_buffer* buffer = nullptr;
    mupdf(c, [&] {
        // fz_set_metadata only fills an Info dictionary that already exists.
        pdf_obj* trailer = pdf_trailer(c, doc);
        if (!pdf_dict_get(c, trailer, PDF_NAME(Info))) {
            pdf_dict_put_drop(c, trailer, PDF_NAME(Info), pdf_add_new_dict(c, doc, 4));
        }
        fz_set_metadata(c, &doc->super, FZ_META_INFO_TITLE, title);
        fz_set_metadata(c, &doc->super, FZ_META_INFO_AUTHOR, author);
        fz_set_metadata(c, &doc->super, FZ_META_INFO_SUBJECT, subject);
        fz_set_metadata(c, &doc->super, FZ_META_INFO_CREATOR, creator);
        pdf_write_options options = mupdf_default_write_options();
        // Unused objects dropped and the rest renumbered; no merging of duplicates (levels 3
        // and 4), which compares every object with every other and, on pages that happen to be
        // alike (a long run of identical rows), loads and compares their streams pair by pair:
        // minutes for a thousand pages. A declaration holds no duplicates to merge: the fonts
        // are written once and shared by every page.
        options.do_garbage = 2;
        options.do_compress = 1;
        options.do_compress_fonts = 1;
        fz_output* out = nullptr;
        fz_var(out);
        fz_try(c) {
            buffer = fz_new_buffer(c, 64 * 1024);
            out = fz_new_output_with_buffer(c, buffer);
            pdf_write_document(c, doc, out, &options);
            fz_close_output(c, out);
        }
        fz_always(c) {
            fz_drop_output(c, out);
        }
        fz_catch(c) {
            fz_drop_buffer(c, buffer);
            buffer = nullptr;
            fz_rethrow(c);
        }
    });
    unsigned char* data = nullptr;
    const size_t length = fz_buffer_storage(c, buffer, &data);
    try {
        TemporaryFile temporary(path);
        temporary.write(std::string_view(reinterpret_cast<const char*>(data), length));
        temporary.publish();
    } catch (const std::system_error& error) {
        fz_drop_buffer(c, buffer);
        throw PdfExportError("Δεν ήταν δυνατή η εγγραφή του αρχείου «" + utf8_of(path) +
                             "»: " + system_error_text(error.code()) + ".");
    } catch (...) {
        fz_drop_buffer(c, buffer);
        throw;
    }
    fz_drop_buffer(c, buffer);
}

void PdfCanvas::save(const std::filesystem::path& path) {
    impl_->write(path);
}

} // namespace korvel
