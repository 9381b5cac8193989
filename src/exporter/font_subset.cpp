/*
 * Cuts a font file down to a set of code points and returns the new font as bytes. The subsetter's
 * functions are reached through one table of pointers, filled on first use and shared by later
 * calls. Blobs, faces and the subset input sit in owning pointers, so a throw halfway releases
 * them too. A library that cannot be loaded and a font that cannot be cut both reach the caller as
 * PdfExportError.
 */
#include "exporter/font_subset.h"

#include "core/native_module.h"
#include "exporter/pdf_export_error.h"

#include <hb-subset.h>
#include <hb.h>
#include <memory>
#include <type_traits>

namespace korvel {

namespace {

template <typename T, void (*Destroy)(T*)>
struct HbDeleter {
    void operator()(T* p) const { Destroy(p); }
};
using Blob = std::unique_ptr<hb_blob_t, HbDeleter<hb_blob_t, hb_blob_destroy>>;
using Face = std::unique_ptr<hb_face_t, HbDeleter<hb_face_t, hb_face_destroy>>;

// HarfBuzz itself is loaded with Qt; its subsetter only when a PDF is written, through a module
// that links it. Windows links the library itself.
struct HbSubsetLibrary {
    // decltype only reads the header's declarations, so these members create no link dependency on
    // the subsetter.
    decltype(&::hb_subset_input_create_or_fail) input_create_or_fail = nullptr;
    decltype(&::hb_subset_input_destroy) input_destroy = nullptr;
    decltype(&::hb_subset_input_unicode_set) input_unicode_set = nullptr;
    decltype(&::hb_subset_input_set_flags) input_set_flags = nullptr;
    decltype(&::hb_subset_input_set) input_set = nullptr;
    decltype(&::hb_subset_or_fail) subset_or_fail = nullptr;
};

template <typename Pointer>
void bind(Pointer& pointer, const char* name) {
    native_module_bind(pointer, "libkorvel_hb_subset.so", name);
}

const HbSubsetLibrary& hb_subset_library() {
    // If binding throws, the static stays uninitialised and the next call tries again.
    try {
        static const HbSubsetLibrary library = [] {
            HbSubsetLibrary bound;
#ifdef _WIN32
            // Filled by position, so this order must match the members'.
            bound = {&::hb_subset_input_create_or_fail, &::hb_subset_input_destroy, &::hb_subset_input_unicode_set,
                     &::hb_subset_input_set_flags,      &::hb_subset_input_set,     &::hb_subset_or_fail};
#else
            bind(bound.input_create_or_fail, "hb_subset_input_create_or_fail");
            bind(bound.input_destroy, "hb_subset_input_destroy");
            bind(bound.input_unicode_set, "hb_subset_input_unicode_set");
            bind(bound.input_set_flags, "hb_subset_input_set_flags");
            bind(bound.input_set, "hb_subset_input_set");
            bind(bound.subset_or_fail, "hb_subset_or_fail");
#endif
            return bound;
        }();
        return library;
    } catch (const NativeModuleError& error) {
        throw PdfExportError(error.what());
    }
}

struct InputDeleter {
    // An Input exists only after the table was bound, so this call cannot throw while unwinding.
    void operator()(hb_subset_input_t* input) const { hb_subset_library().input_destroy(input); }
};
using Input = std::unique_ptr<hb_subset_input_t, InputDeleter>;

} // namespace

std::string subset_font(const std::string& font_file, const std::set<char32_t>& code_points) {
    const std::string failure = "Η γραμματοσειρά δεν μπορεί να ενσωματωθεί στο PDF: " + font_file;
    Blob source(hb_blob_create_from_file_or_fail(font_file.c_str()));
    if (!source) {
        throw PdfExportError(failure);
    }
    // HarfBuzz returns an empty face rather than null on failure, hence no check until the cut.
    Face face(hb_face_create(source.get(), 0));
    const HbSubsetLibrary& hb = hb_subset_library();
    Input input(hb.input_create_or_fail());
    if (!input) {
        throw PdfExportError(failure);
    }
    // Both sets belong to the input: they are changed in place and not destroyed here.
    hb_set_t* unicodes = hb.input_unicode_set(input.get());
    for (char32_t code_point : code_points) {
        hb_set_add(unicodes, code_point);
    }
    // Without a retain-ids flag glyphs are renumbered, so callers must look ids up in the returned
    // font.
    hb.input_set_flags(input.get(), HB_SUBSET_FLAGS_NO_HINTING);
    hb_set_t* dropped = hb.input_set(input.get(), HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (const char* tag : {"GSUB", "GPOS", "GDEF", "kern", "BASE", "JSTF", "MATH", "DSIG"}) {
        // A tag is its four bytes as one number: "GSUB" becomes 0x47535542.
        hb_set_add(dropped, hb_tag_from_string(tag, 4));
    }
    Face subset(hb.subset_or_fail(face.get(), input.get()));
    if (!subset) {
        throw PdfExportError(failure);
    }
    Blob bytes(hb_face_reference_blob(subset.get()));
    unsigned int length = 0;
    const char* data = hb_blob_get_data(bytes.get(), &length);
    if (!data || length == 0) {
        throw PdfExportError(failure);
    }
    // Copied by length, since font data contains zero bytes and `data` dies with `bytes`.
    return std::string(data, length);
}

} // namespace korvel
