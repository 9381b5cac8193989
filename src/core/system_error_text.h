#pragma once

// The reason a file could not be read, made or written, in Greek, from the system's error number:
// the user reads "δεν υπάρχει χώρος στον δίσκο", never the system's or a library's English text.

#include <string>
#include <system_error>

namespace korvel {

// For an error code of the system (errno on POSIX, the Win32 code on Windows) or the generic one.
std::string system_error_text(const std::error_code& error);
// For an errno value.
std::string errno_text(int error_number);

} // namespace korvel
