#include "core/c_locale.h"

#include <clocale>

#include <locale.h>

namespace korvel {

void use_c_numeric_locale() {
    std::setlocale(LC_NUMERIC, "C");
}

#if defined(_WIN32)

// Windows programs start on the C locale and Qt leaves it there, but a caller may have chosen a
// Greek one: the C runtime's locale becomes this thread's own for the scope.
ScopedCNumericLocale::ScopedCNumericLocale() : previous_mode_(_configthreadlocale(_ENABLE_PER_THREAD_LOCALE)) {
    if (const char* numeric = std::setlocale(LC_NUMERIC, nullptr)) {
        previous_numeric_ = numeric;
    }
    std::setlocale(LC_NUMERIC, "C");
}

ScopedCNumericLocale::~ScopedCNumericLocale() {
    if (!previous_numeric_.empty()) {
        std::setlocale(LC_NUMERIC, previous_numeric_.c_str());
    }
    if (previous_mode_ == _DISABLE_PER_THREAD_LOCALE) {
        _configthreadlocale(_DISABLE_PER_THREAD_LOCALE);
    }
}

#else

ScopedCNumericLocale::ScopedCNumericLocale() {
    // The thread's present locale with only its numbers replaced: texts keep their encoding.
    const locale_t current = uselocale(static_cast<locale_t>(nullptr));
    const locale_t base = duplocale(current);
    if (base == static_cast<locale_t>(nullptr)) {
        return;
    }
    const locale_t numeric = newlocale(LC_NUMERIC_MASK, "C", base);
    if (numeric == static_cast<locale_t>(nullptr)) {
        freelocale(base);
        return;
    }
    numeric_ = numeric;
    previous_ = uselocale(numeric);
}

ScopedCNumericLocale::~ScopedCNumericLocale() {
    if (numeric_ != nullptr) {
        uselocale(static_cast<locale_t>(previous_));
        freelocale(static_cast<locale_t>(numeric_));
    }
}

#endif

} // namespace korvel
