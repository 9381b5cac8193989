// Whole files through read_dee_pdf, exactly as the main window reads them.

#include "fuzz_messages.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <unistd.h>

namespace {

const std::string& input_path() {
    // Built once per process; the process id keeps parallel fuzzers off each other's file, e.g.
    // /tmp/fuzz_dee_pdf.4242.pdf without TMPDIR.
    static const std::string path = [] {
        const char* folder = std::getenv("TMPDIR");
        return std::string(folder != nullptr ? folder : "/tmp") + "/fuzz_dee_pdf." + std::to_string(getpid()) + ".pdf";
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        // Truncation drops a longer previous input's tail, and the enclosing block closes the
        // stream so the reader finds every byte on disk.
        std::ofstream out(input_path(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    try {
        korvel::fuzz::check(korvel::read_dee_pdf(input_path()));
    } catch (const korvel::DeeReadError& error) {
        // Other exception types stay uncaught, so the fuzzer reports them as crashes.
        korvel::fuzz::check(error);
    }
    return 0;
}
