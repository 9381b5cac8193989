#pragma once

// What the private modules' C interfaces share.

#include <stddef.h>

#ifdef _WIN32
// On Windows the module sources are compiled into the programs themselves.
#define KORVEL_MODULE_EXPORT extern "C"
#else
#define KORVEL_MODULE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// Receives text that is only valid during the call.
typedef void KorvelTextSink(void* context, const char* text, size_t size);
