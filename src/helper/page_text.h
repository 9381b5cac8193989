#pragma once

// Small helpers for the page automation: the form in which page texts are compared, and the
// displayed subset of a list of elements.

#include <string>
#include <string_view>
#include <vector>

namespace korvel::webdriver {
class Element;
}

namespace korvel::helper {

// Canonical decomposition, combining marks removed, upper case, white space collapsed and trimmed:
// "Προσθήκη  αρχείου" and "ΠΡΟΣΘΗΚΗ ΑΡΧΕΙΟΥ" fold to the same text.
std::string fold_text(std::string_view text);

// fold_text, then every character that is not a letter or a digit dropped.
std::string compact_text(std::string_view text);

// What a service's notice says about `mark` (matched as fold_text matches), for a place of a few
// lines: the sentences that hold the mark, white space collapsed. A notice can be the whole dialog
// it appears in, with every label of the dialog; its lines without the mark are left out. A
// sentence longer than `limit` characters keeps the words closest to the mark, with "…" where it
// was cut. The notice collapsed whole when no sentence holds the mark.
std::string notice_point(std::string_view notice, std::string_view mark, std::size_t limit);

// The elements that the browser reports as displayed, in their order; an element that left the
// page during the check is dropped.
std::vector<webdriver::Element> visible(const std::vector<webdriver::Element>& elements);

} // namespace korvel::helper
