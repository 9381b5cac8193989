// Recognition where Windows.Media.Ocr is absent: Tesseract with the language's trained data.

#ifndef _WIN32

#include "platform/ocr.h"

#include <leptonica/allheaders.h>
#include <memory>
#include <string>
#include <tesseract/baseapi.h>
#include <vector>

namespace korvel::platform {

namespace {

// Tesseract names its data by ISO 639-2 codes; the callers speak BCP-47 as Windows does.
std::string tesseract_language(const std::string& language) {
    if (language == "el") {
        return "ell";
    }
    if (language == "en") {
        return "eng";
    }
    return language;
}

constexpr l_int32 MIN_RESOLUTION = 288;
// Pixels of the enlarged image at the most: an A2 sheet at 288 dots per inch. A larger image
// is read as it is.
constexpr double MAX_ENLARGED_PIXELS = 34e6;

struct PixDeleter {
    void operator()(Pix* pix) const { pixDestroy(&pix); }
};

} // namespace

std::string recognize_png(const std::filesystem::path& path, const std::string& language) {
    // A fresh engine per image: recognition runs rarely (a page or two per certified PDF) and an
    // engine shared between helper threads would need a lock for no gain.
    // Leptonica writes its complaints about odd images to stderr; the caller gets a result or an
    // OcrError instead.
    setMsgSeverity(L_SEVERITY_NONE);
    tesseract::TessBaseAPI api;
    // Only the language asked for: adding English makes Tesseract read Greek capitals as their
    // Latin look-alikes. Missing trained data is the "language not installed" case, not a failure.
    // Tesseract's own messages, from the loading on, go to its debug file.
    const std::vector<std::string> names{"debug_file"};
    const std::vector<std::string> values{"/dev/null"};
    if (api.Init(nullptr, tesseract_language(language).c_str(), tesseract::OEM_DEFAULT, nullptr, 0, &names, &values,
                 false) != 0) {
        return {};
    }

    std::unique_ptr<Pix, PixDeleter> image(pixRead(path.string().c_str()));
    if (!image) {
        throw OcrError("Δεν ήταν δυνατή η ανάγνωση της εικόνας για αναγνώριση κειμένου: " + path.filename().string());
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
        throw OcrError("Η αναγνώριση κειμένου απέτυχε: " + path.filename().string());
    }
    const std::unique_ptr<char[]> text(api.GetUTF8Text());
    api.End();
    return text ? monotonic_greek(text.get()) : std::string();
}

} // namespace korvel::platform

#endif
