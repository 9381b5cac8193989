#pragma once

// Text recognition of a page image: Tesseract with its trained data for the language, on every
// system (the Windows installer carries the Greek and English data). Where the data for the
// language is missing the answer is empty text: the caller then simply has less to read.

#include <filesystem>
#include <stdexcept>
#include <string>

namespace korvel::platform {

class OcrError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The text recognised in a PNG image, UTF-8, lines separated by line feeds. `language` is a
// BCP-47 tag ("el"), or several joined by '+' ("el+en"); the data of every one must be there.
// Throws OcrError when the image cannot be read or recognition fails.
std::string recognize_png(const std::filesystem::path& path, const std::string& language = "el");

// Called first in main(), before any thread starts: Debian's Tesseract runs its recognition on
// OpenMP threads that spin for work, which on a PC of two cores made a page three times slower
// than on one thread (the Windows build has no OpenMP). Keeps a limit the user set.
void limit_recognition_threads();

// Monotonic Greek with the Greek small mu: Tesseract's Greek data reads accents as polytonic
// marks now and then, and µ (the micro sign) for μ. Callers compare against monotonic labels.
std::string monotonic_greek(const std::string& text);

} // namespace korvel::platform
