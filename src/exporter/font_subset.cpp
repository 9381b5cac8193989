#include "exporter/font_subset.h"

#include "exporter/pdf_export_error.h"

#include <hb-subset.h>
#include <hb.h>
#include <memory>

namespace korvel {

namespace {

template <typename T, void (*Destroy)(T*)>
struct HbDeleter {
    void operator()(T* p) const { Destroy(p); }
};
using Blob = std::unique_ptr<hb_blob_t, HbDeleter<hb_blob_t, hb_blob_destroy>>;
using Face = std::unique_ptr<hb_face_t, HbDeleter<hb_face_t, hb_face_destroy>>;
using Input = std::unique_ptr<hb_subset_input_t, HbDeleter<hb_subset_input_t, hb_subset_input_destroy>>;

} // namespace

std::string subset_font(const std::string& font_file, const std::set<char32_t>& code_points) {
    const std::string failure = "Η γραμματοσειρά δεν μπορεί να ενσωματωθεί στο PDF: " + font_file;
    Blob source(hb_blob_create_from_file_or_fail(font_file.c_str()));
    if (!source) {
        throw PdfExportError(failure);
    }
    Face face(hb_face_create(source.get(), 0));
    Input input(hb_subset_input_create_or_fail());
    if (!input) {
        throw PdfExportError(failure);
    }
    hb_set_t* unicodes = hb_subset_input_unicode_set(input.get());
    for (char32_t code_point : code_points) {
        hb_set_add(unicodes, code_point);
    }
    hb_subset_input_set_flags(input.get(), HB_SUBSET_FLAGS_NO_HINTING);
    hb_set_t* dropped = hb_subset_input_set(input.get(), HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (const char* tag : {"GSUB", "GPOS", "GDEF", "kern", "BASE", "JSTF", "MATH", "DSIG"}) {
        hb_set_add(dropped, hb_tag_from_string(tag, 4));
    }
    Face subset(hb_subset_or_fail(face.get(), input.get()));
    if (!subset) {
        throw PdfExportError(failure);
    }
    Blob bytes(hb_face_reference_blob(subset.get()));
    unsigned int length = 0;
    const char* data = hb_blob_get_data(bytes.get(), &length);
    if (!data || length == 0) {
        throw PdfExportError(failure);
    }
    return std::string(data, length);
}

} // namespace korvel
