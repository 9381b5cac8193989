#pragma once

// The canonical JSON text that fingerprints are computed over. Two equal records must give the
// same bytes on every machine and in every version of this program, so the form is fixed here
// rather than left to a library's defaults:
//   - record members sorted by key in code-point order, at every depth; lists in their order;
//   - no white space at all;
//   - strings with non-ASCII characters as themselves; `"` and `\` escaped by a backslash;
//     backspace, form feed, line feed, carriage return and tab as \b \f \n \r \t; other
//     characters below U+0020 as \u00xx (lower-case hex); nothing else escaped;
//   - integers in plain decimal; other numbers as the shortest text that reads back to the same
//     double, always with a decimal point or an exponent (1.0, 0.75, 1e-05, 1e+16);
//   - true, false, null.

#include "core/records.h"

#include <string>

namespace korvel {

std::string canonical_json(const Json& value);

// The shortest text that reads back to `value`, in plain notation when its decimal exponent is
// between -5 and 16 (always with a ".0" for whole values), otherwise as a mantissa and a signed
// exponent of at least two digits.
std::string canonical_double(double value);

} // namespace korvel
