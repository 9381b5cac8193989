// The loading half of MuPDF's stand-ins; the other half (one small function per name in
// lazy_symbols.txt) is generated at configure time, see cmake/KorvelLazyLibrary.cmake.
#include "core/native_module.h"
#include "mupdf/mupdf_library.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

constexpr const char* LIBRARY = "libkorvel_mupdf.so";

const char* const SYMBOLS[] = {
#include "lazy_mupdf_names.inc"
};
constexpr unsigned SYMBOL_COUNT = sizeof(SYMBOLS) / sizeof(SYMBOLS[0]);

} // namespace

// Where each stand-in jumps once the library is loaded; empty until then.
extern "C" {
__attribute__((visibility("hidden"))) void* korvel_mupdf_slots[SYMBOL_COUNT] = {};
}

namespace {

std::once_flag loaded;
std::string load_error; // empty once every address is known

void load() {
    std::call_once(loaded, [] {
        try {
            // Each address is looked up first and published after: a stand-in that finds its slot
            // filled can jump at once, from any thread.
            void* addresses[SYMBOL_COUNT];
            for (unsigned i = 0; i < SYMBOL_COUNT; ++i) {
                addresses[i] = korvel::native_module_symbol(LIBRARY, SYMBOLS[i]);
            }
            for (unsigned i = 0; i < SYMBOL_COUNT; ++i) {
                __atomic_store_n(&korvel_mupdf_slots[i], addresses[i], __ATOMIC_RELEASE);
            }
        } catch (const std::exception& error) {
            load_error = error.what();
        }
    });
}

} // namespace

// Called by a stand-in whose slot is still empty, with its index; returns the address to jump to.
// A stand-in cannot carry an exception back through its caller, so a library that cannot be
// loaded here ends the program with the reason; the documented road is load_mupdf_library() first.
extern "C" __attribute__((visibility("hidden"))) void* korvel_mupdf_bind(unsigned index) noexcept {
    load();
    if (!load_error.empty() || index >= SYMBOL_COUNT) {
        std::fprintf(stderr, "%s\n", load_error.empty() ? "korvel: unknown MuPDF stand-in" : load_error.c_str());
        std::abort();
    }
    return __atomic_load_n(&korvel_mupdf_slots[index], __ATOMIC_ACQUIRE);
}

namespace korvel {

void load_mupdf_library() {
    load();
    if (!load_error.empty()) {
        throw NativeModuleError(load_error);
    }
}

} // namespace korvel
