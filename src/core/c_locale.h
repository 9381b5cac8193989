#pragma once

// Qt's application object sets the C library's locale from the environment on Unix. Under a
// Greek locale printf, strtod and every library that uses them would then write and read a
// decimal comma: libxlsxwriter, for one, writes page margins as left="0,7", which spreadsheet
// programs refuse. Our own code formats numbers without the locale (core/numbers.h); these keep
// the libraries on the C locale's numbers too.

#include <string>

namespace korvel {

// Sets the process's numeric locale to "C". Every program calls it once, right after making its
// application object (whose constructor sets the locale) and before starting any thread.
void use_c_numeric_locale();

// Holds the calling thread on the C locale's numbers while it lives, whatever the process locale
// is: for writing files through libraries that format numbers with printf, so that a library
// user that never called use_c_numeric_locale still gets valid files.
class ScopedCNumericLocale {
public:
    ScopedCNumericLocale();
    ~ScopedCNumericLocale();
    ScopedCNumericLocale(const ScopedCNumericLocale&) = delete;
    ScopedCNumericLocale& operator=(const ScopedCNumericLocale&) = delete;

private:
#ifdef _WIN32
    std::string previous_numeric_;
    int previous_mode_ = 0;
#else
    void* previous_ = nullptr;
    void* numeric_ = nullptr;
#endif
};

} // namespace korvel
