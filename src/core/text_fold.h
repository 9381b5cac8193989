#pragma once

// The forms in which texts typed by people are compared: the page texts the helper looks for,
// the register's search, the instructors and vehicles of two candidates' lessons.

#include <string>
#include <string_view>

namespace korvel {

// Canonical decomposition, combining marks removed, upper case, white space collapsed and trimmed:
// "Προσθήκη  αρχείου" and "ΠΡΟΣΘΗΚΗ ΑΡΧΕΙΟΥ" fold to the same text.
std::string fold_text(std::string_view text);

// Trimmed and case-folded (Greek final sigma and all), accents kept: two lessons name the same
// instructor or vehicle when these are equal. Empty text stays empty.
std::string case_fold_key(std::string_view text);

} // namespace korvel
