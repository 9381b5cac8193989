#pragma once

// The programs' private modules: libraries with heavy dependency trees (Tesseract with
// Leptonica, libcurl with its TLS and authentication libraries) that only a few actions need.
// Linking them would make every start of every program load them; instead the action that
// needs one loads it the first time, and it stays loaded.
//
// A module is looked up by file name along the calling program's library search path (its
// RUNPATH: the private library folder once installed, the build tree's library folder while
// developing), exactly as the libraries it links are.

#include <stdexcept>
#include <string>
#include <type_traits>

namespace korvel {

class NativeModuleError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The address of `symbol` in the module `file` ("libkorvel_ocr.so"), loading the module on the
// first call. Throws NativeModuleError, with a Greek message naming the file, when the module is
// missing, cannot be loaded or lacks the symbol.
void* native_module_symbol(const char* file, const char* symbol);

// Typed form for the modules' entry points.
template <typename Function>
Function* native_module_function(const char* file, const char* symbol) {
    return reinterpret_cast<Function*>(native_module_symbol(file, symbol));
}

// Sets `pointer` to `symbol` of the module `file`, typed by the pointer itself, which is declared
// with decltype of the library's own declaration, so a changed signature fails to compile.
template <typename Pointer>
void native_module_bind(Pointer& pointer, const char* file, const char* symbol) {
    pointer = native_module_function<std::remove_pointer_t<Pointer>>(file, symbol);
}

} // namespace korvel
