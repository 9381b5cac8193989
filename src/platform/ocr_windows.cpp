// Recognition with the Windows Runtime (Windows.Media.Ocr), fed through the storage and imaging
// services: the image is opened as a storage file, decoded to a software bitmap and recognised.

#ifdef _WIN32

#include "platform/ocr.h"

#include <winrt/Windows.Foundation.h>
#include <winrt/Windows.Globalization.h>
#include <winrt/Windows.Graphics.Imaging.h>
#include <winrt/Windows.Media.Ocr.h>
#include <winrt/Windows.Storage.Streams.h>
#include <winrt/Windows.Storage.h>

namespace korvel::platform {

namespace {

// The worker thread that calls us may not have joined an apartment yet; a thread that already
// did (in either model) is left as it is.
void ensure_apartment() {
    try {
        winrt::init_apartment(winrt::apartment_type::multi_threaded);
    } catch (const winrt::hresult_error&) {
    }
}

} // namespace

std::string recognize_png(const std::filesystem::path& path, const std::string& language) {
    using namespace winrt::Windows;
    ensure_apartment();
    Media::Ocr::OcrEngine engine{nullptr};
    try {
        engine = Media::Ocr::OcrEngine::TryCreateFromLanguage(Globalization::Language(winrt::to_hstring(language)));
    } catch (const winrt::hresult_error&) {
        return {};
    }
    if (!engine) {
        // Windows without the language's recognition installed.
        return {};
    }

    Storage::Streams::IRandomAccessStream stream{nullptr};
    try {
        const auto file = Storage::StorageFile::GetFileFromPathAsync(std::filesystem::absolute(path).wstring()).get();
        stream = file.OpenAsync(Storage::FileAccessMode::Read).get();
        const auto decoder = Graphics::Imaging::BitmapDecoder::CreateAsync(stream).get();
        const auto bitmap = decoder.GetSoftwareBitmapAsync().get();
        const auto result = engine.RecognizeAsync(bitmap).get();
        stream.Close();
        // Lines joined by line feeds: the label readers rely on line starts, and the result's own
        // flat Text is not documented to keep them.
        std::string text;
        for (const auto& line : result.Lines()) {
            if (!text.empty()) {
                text += '\n';
            }
            text += winrt::to_string(line.Text());
        }
        return monotonic_greek(text);
    } catch (const winrt::hresult_error& error) {
        if (stream) {
            stream.Close();
        }
        throw OcrError("Η αναγνώριση κειμένου απέτυχε: " + winrt::to_string(error.message()));
    }
}

} // namespace korvel::platform

#endif
