#include "core/c_locale.h"

#include <clocale>

#if !defined(_WIN32)
#include <locale.h>
#endif

namespace korvel {

void use_c_numeric_locale() {
    std::setlocale(LC_NUMERIC, "C");
}

#if defined(_WIN32)

// Windows programs start on the C locale and Qt leaves it there; nothing to hold.
ScopedCNumericLocale::ScopedCNumericLocale() = default;
ScopedCNumericLocale::~ScopedCNumericLocale() = default;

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
