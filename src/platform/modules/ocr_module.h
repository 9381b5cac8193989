#pragma once

// The interface of the recognition module (libkorvel_ocr.so): plain C, so that the module and
// the programs share no C++ types, exceptions or allocations.

#include "platform/modules/module_abi.h"

#define KORVEL_OCR_MODULE_FILE "libkorvel_ocr.so"
#define KORVEL_OCR_RECOGNIZE_PNG "korvel_ocr_recognize_png"

enum KorvelOcrStatus {
    KORVEL_OCR_TEXT = 0,        // the sink received the recognised text (possibly empty)
    KORVEL_OCR_NO_LANGUAGE = 1, // no trained data for the language: nothing to read with
    KORVEL_OCR_BAD_IMAGE = 2,   // the image could not be read
    KORVEL_OCR_FAILED = 3,      // recognition ran and failed
};

// Recognises the PNG at `path` (a file-system path; UTF-8 on Windows) in `language`, a Tesseract language name
// ("ell"); UTF-8 text, lines separated by line feeds, goes to `sink`.
typedef int KorvelOcrRecognizePng(const char* path, const char* language, KorvelTextSink* sink, void* context);

#ifdef _WIN32
// Compiled into the programs on Windows.
KORVEL_MODULE_EXPORT int korvel_ocr_recognize_png(const char* path, const char* language, KorvelTextSink* sink,
                                                  void* context);
#endif
