// The recognition module: Tesseract with the language's trained data. Loaded by the programs only
// when a page has to be read; compiled into them on Windows, which ships the Greek and English
// data beside the programs so that recognition does not depend on the languages installed.

#include "core/utf8_path.h"
#include "platform/modules/ocr_module.h"

#include <leptonica/allheaders.h>
#include <memory>
#include <string>
#include <tesseract/baseapi.h>
#include <vector>

#ifdef _WIN32
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <windows.h>
#endif

namespace {

constexpr l_int32 MIN_RESOLUTION = 288;
// Pixels of the enlarged image at the most: an A2 sheet at 288 dots per inch. A larger image
// is read as it is.
constexpr double MAX_ENLARGED_PIXELS = 34e6;

struct PixDeleter {
    void operator()(Pix* pix) const { pixDestroy(&pix); }
};

#ifdef _WIN32

// Tesseract and Leptonica open files through the ANSI code page, which cannot name a folder under
// a Greek-named account on an English Windows: both the trained data and the image are read here,
// from UTF-16 paths, and handed over in memory.
bool read_file(const std::filesystem::path& path, std::vector<char>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

std::filesystem::path program_folder() {
    std::wstring buffer(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    buffer.resize(length);
    return std::filesystem::path(buffer).parent_path();
}

// TESSDATA_PREFIX as Tesseract itself honours it, else the tessdata folder the installer puts
// beside the programs.
std::filesystem::path trained_data_folder() {
    if (const wchar_t* prefix = _wgetenv(L"TESSDATA_PREFIX"); prefix != nullptr && *prefix != L'\0') {
        return prefix;
    }
    return program_folder() / "tessdata";
}

// Tesseract names each language's data file by joining the folder it was given (UTF-8 here) and
// the language; one reader serves every language of a combination such as "ell+eng".
bool read_trained_data(const char* file, std::vector<char>* bytes) {
    return read_file(korvel::path_of_utf8(file), *bytes) && !bytes->empty();
}

#endif

int recognize(const char* path, const char* language, KorvelTextSink* sink, void* context) {
    // A fresh engine per image: recognition runs rarely (a page or two per certified PDF) and an
    // engine shared between helper threads would need a lock for no gain.
    // Leptonica writes its complaints about odd images to stderr; the caller gets a status instead.
    setMsgSeverity(L_SEVERITY_NONE);
    tesseract::TessBaseAPI api;
    // Only the languages asked for ("ell", or "ell+eng"). Missing trained data is the "language
    // not installed" case, not a failure. Tesseract's own messages, from the loading on, go to its
    // debug file.
    const std::vector<std::string> names{"debug_file"};
#ifdef _WIN32
    const std::vector<std::string> values{"NUL"};
    const std::string folder = korvel::utf8_of(trained_data_folder());
    if (api.Init(folder.c_str(), 0, language, tesseract::OEM_DEFAULT, nullptr, 0, &names, &values, false,
                 read_trained_data) != 0) {
        return KORVEL_OCR_NO_LANGUAGE;
    }
    std::vector<char> encoded;
    std::unique_ptr<Pix, PixDeleter> image(
        read_file(korvel::path_of_utf8(path), encoded)
            ? pixReadMem(reinterpret_cast<const l_uint8*>(encoded.data()), encoded.size())
            : nullptr);
#else
    const std::vector<std::string> values{"/dev/null"};
    if (api.Init(nullptr, language, tesseract::OEM_DEFAULT, nullptr, 0, &names, &values, false) != 0) {
        return KORVEL_OCR_NO_LANGUAGE;
    }

    std::unique_ptr<Pix, PixDeleter> image(pixRead(path));
#endif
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
