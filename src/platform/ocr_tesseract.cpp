// Recognition: Tesseract on every system, so that a page reads the same everywhere. On Linux it
// lives in a module of its own that is loaded when the first page is read (Tesseract and Leptonica
// bring some forty libraries with them); Windows links it.

#include "core/native_module.h"
#include "platform/modules/ocr_module.h"
#include "platform/ocr.h"

#include <cstdlib>

namespace korvel::platform {

namespace {

// Tesseract names its data by ISO 639-2 codes; the callers speak BCP-47 as Windows does, several
// languages joined by '+' as Tesseract joins them.
std::string tesseract_language(const std::string& language) {
    std::string codes;
    std::size_t start = 0;
    for (;;) {
        const std::size_t plus = language.find('+', start);
        const std::string one = language.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
        codes += one == "el" ? "ell" : one == "en" ? "eng" : one;
        if (plus == std::string::npos) {
            return codes;
        }
        codes += '+';
        start = plus + 1;
    }
}

void append_text(void* context, const char* text, size_t size) {
    static_cast<std::string*>(context)->append(text, size);
}

} // namespace

void limit_recognition_threads() {
#ifndef _WIN32
    // The OpenMP runtime reads its limit once, when the recognition module first loads it.
    setenv("OMP_THREAD_LIMIT", "1", 0);
#endif
}

std::string recognize_png(const std::filesystem::path& path, const std::string& language) {
#ifdef _WIN32
    KorvelOcrRecognizePng* recognize = korvel_ocr_recognize_png;
    const std::u8string encoded = path.u8string();
    const char* native = reinterpret_cast<const char*>(encoded.c_str());
#else
    KorvelOcrRecognizePng* recognize = nullptr;
    try {
        recognize = native_module_function<KorvelOcrRecognizePng>(KORVEL_OCR_MODULE_FILE, KORVEL_OCR_RECOGNIZE_PNG);
    } catch (const NativeModuleError& error) {
        throw OcrError(error.what());
    }
    const char* native = path.c_str();
#endif
    std::string text;
    switch (recognize(native, tesseract_language(language).c_str(), append_text, &text)) {
    case KORVEL_OCR_TEXT:
        return monotonic_greek(text);
    case KORVEL_OCR_NO_LANGUAGE:
        return {};
    case KORVEL_OCR_BAD_IMAGE:
        throw OcrError("Δεν ήταν δυνατή η ανάγνωση της εικόνας για αναγνώριση κειμένου: " + path.filename().string());
    default:
        throw OcrError("Η αναγνώριση κειμένου απέτυχε: " + path.filename().string());
    }
}

} // namespace korvel::platform
