// The text stage over any bytes: a record or one of the reader's messages, nothing else.

#include "fuzz_messages.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        korvel::fuzz::check(korvel::parse_dee_text(text, "/fuzz/card.pdf"));
    } catch (const korvel::DeeReadError& error) {
        korvel::fuzz::check(error);
    }
    return 0;
}
