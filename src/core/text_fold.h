#pragma once

// The forms in which texts typed by people are compared: the page texts the helper looks for,
// the register's search, the instructors and vehicles of two candidates' lessons, and the
// papers that tell one candidate in two files.

#include <string>
#include <string_view>

namespace korvel {

// Canonical decomposition, combining marks removed, upper case, white space collapsed and trimmed:
// "Προσθήκη  αρχείου" and "ΠΡΟΣΘΗΚΗ ΑΡΧΕΙΟΥ" fold to the same text.
std::string fold_text(std::string_view text);

// Codes that people type both ways: vehicle plates and the numbers of identity documents. Folded
// as above, without separators (white space and dashes), with the Latin capitals that look like
// Greek ones (A B E Z H I K M N O P T X Y) read as those Greek letters: plates are typed in
// either alphabet, so "IPX-1234", "ιρχ 1234" and "ΙΡΧ1234" are one plate. Empty for blank text.
std::string code_key(std::string_view text);

} // namespace korvel
