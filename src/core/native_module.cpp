#include "core/native_module.h"

#ifndef _WIN32

#include <dlfcn.h>

namespace korvel {

void* native_module_symbol(const char* file, const char* symbol) {
    // RTLD_LOCAL: the module's libraries stay out of the global namespace, so they cannot
    // stand in for symbols that later loaded libraries look up. dlopen counts references, and a
    // loaded module is found again by its name without a search.
    void* module = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* reason = dlerror();
        throw NativeModuleError("Λείπει ή δεν φορτώνεται το αρχείο " + std::string(file) + " της εφαρμογής (" +
                                (reason != nullptr ? reason : "") + "). Χρειάζεται νέα εγκατάσταση.");
    }
    dlerror();
    void* address = dlsym(module, symbol);
    if (address == nullptr) {
        throw NativeModuleError("Το αρχείο " + std::string(file) + " της εφαρμογής δεν ταιριάζει με το πρόγραμμα (" +
                                symbol + "). Χρειάζεται νέα εγκατάσταση.");
    }
    return address;
}

} // namespace korvel

#endif
