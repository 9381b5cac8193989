#pragma once

// Text recognition of a page image in one language. On Windows this is the system's own
// recognition (Windows.Media.Ocr); elsewhere Tesseract with its trained data for the language.
// A system without recognition for the language answers empty text, as Windows does when the
// user has not installed the Greek language features: the caller then simply has less to read.

#include <filesystem>
#include <stdexcept>
#include <string>

namespace korvel::platform {

class OcrError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The text recognised in a PNG image, UTF-8, lines separated by line feeds. `language` is a
// BCP-47 tag ("el"). Throws OcrError when the image cannot be read or recognition fails.
std::string recognize_png(const std::filesystem::path& path, const std::string& language = "el");

// Monotonic Greek with the Greek small mu: Tesseract's Greek data reads accents as polytonic
// marks now and then, and µ (the micro sign) for μ. Callers compare against monotonic labels.
std::string monotonic_greek(const std::string& text);

} // namespace korvel::platform
