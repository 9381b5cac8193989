#pragma once

// The interface of the HTTP module (libkorvel_http.so, libcurl): plain C, so that the module and
// the programs share no C++ types, exceptions or allocations.

#include "platform/modules/module_abi.h"

#define KORVEL_HTTP_MODULE_FILE "libkorvel_http.so"
#define KORVEL_HTTP_OPEN "korvel_http_open"
#define KORVEL_HTTP_CLOSE "korvel_http_close"
#define KORVEL_HTTP_PERFORM "korvel_http_perform"

// A connection kept open between requests; null when none could be made.
typedef void* KorvelHttpOpen(void);
typedef void KorvelHttpClose(void* connection);

// One request with a JSON body (`body` null: none). Answers 0 with the HTTP status in `*status`
// and the reply's body given to `reply`; otherwise non-zero with the reason given to `failure`.
typedef int KorvelHttpPerform(void* connection, const char* method, const char* url, const char* body,
                              size_t body_size, long timeout_ms, long* status, KorvelTextSink* reply,
                              void* reply_context, KorvelTextSink* failure, void* failure_context);

#ifdef _WIN32
// Compiled into the programs on Windows.
KORVEL_MODULE_EXPORT void* korvel_http_open(void);
KORVEL_MODULE_EXPORT void korvel_http_close(void* connection);
KORVEL_MODULE_EXPORT int korvel_http_perform(void* connection, const char* method, const char* url, const char* body,
                                             size_t body_size, long timeout_ms, long* status, KorvelTextSink* reply,
                                             void* reply_context, KorvelTextSink* failure, void* failure_context);
#endif
