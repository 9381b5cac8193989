// The recognition module: Tesseract with the language's trained data, for systems without
// Windows.Media.Ocr. Loaded by the programs only when a page has to be read.

#include "platform/modules/ocr_module.h"

#include <leptonica/allheaders.h>
#include <memory>
#include <string>
#include <tesseract/baseapi.h>
#include <vector>

namespace {

constexpr l_int32 MIN_RESOLUTION = 288;
// Pixels of the enlarged image at the most: an A2 sheet at 288 dots per inch. A larger image
// is read as it is.
constexpr double MAX_ENLARGED_PIXELS = 34e6;

struct PixDeleter {
    void operator()(Pix* pix) const { pixDestroy(&pix); }
};

int recognize(const char* path, const char* language, KorvelTextSink* sink, void* context) {
    // A fresh engine per image: recognition runs rarely (a page or two per certified PDF) and an
    // engine shared between helper threads would need a lock for no gain.
    // Leptonica writes its complaints about odd images to stderr; the caller gets a status instead.
    setMsgSeverity(L_SEVERITY_NONE);
    tesseract::TessBaseAPI api;
    // Only the language asked for: adding English makes Tesseract read Greek capitals as their
    // Latin look-alikes. Missing trained data is the "language not installed" case, not a failure.
    // Tesseract's own messages, from the loading on, go to its debug file.
    const std::vector<std::string> names{"debug_file"};
    const std::vector<std::string> values{"/dev/null"};
    if (api.Init(nullptr, language, tesseract::OEM_DEFAULT, nullptr, 0, &names, &values, false) != 0) {
        return KORVEL_OCR_NO_LANGUAGE;
    }

    std::unique_ptr<Pix, PixDeleter> image(pixRead(path));
    if (!image) {
        return KORVEL_OCR_BAD_IMAGE;
    }
    // A PNG without a stored resolution: the helper's renderings are 144 dots per inch.
    if (pixGetXRes(image.get()) <= 0) {
        pixSetResolution(image.get(), 144, 144);
    }
    // Tesseract's Greek model misreads the small print of a declaration (digits above all) below
    // about 300 dots per inch, most of all on pages that were scanned and then rendered again: the
    // image is enlarged to that resolution first.
    const l_int32 resolution = pixGetXRes(image.get());
    const float factor = static_cast<float>(MIN_RESOLUTION) / static_cast<float>(resolution);
    const double enlarged_pixels = static_cast<double>(pixGetWidth(image.get())) * pixGetHeight(image.get()) *
                                   static_cast<double>(factor) * static_cast<double>(factor);
    if (resolution < MIN_RESOLUTION && enlarged_pixels <= MAX_ENLARGED_PIXELS) {
        std::unique_ptr<Pix, PixDeleter> enlarged(pixScale(image.get(), factor, factor));
        if (enlarged) {
            pixSetResolution(enlarged.get(), MIN_RESOLUTION, MIN_RESOLUTION);
            image = std::move(enlarged);
        }
    }
    api.SetImage(image.get());
    if (api.Recognize(nullptr) != 0) {
        api.End();
        return KORVEL_OCR_FAILED;
    }
    const std::unique_ptr<char[]> text(api.GetUTF8Text());
    api.End();
    const std::string recognised = text ? text.get() : "";
    sink(context, recognised.data(), recognised.size());
    return KORVEL_OCR_TEXT;
}

} // namespace

KORVEL_MODULE_EXPORT int korvel_ocr_recognize_png(const char* path, const char* language, KorvelTextSink* sink,
                                                void* context) {
    // Nothing may unwind into the program through a C interface.
    try {
        return recognize(path, language, sink, context);
    } catch (...) {
        return KORVEL_OCR_FAILED;
    }
}

