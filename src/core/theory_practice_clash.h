#pragma once

// One person cannot sit two lessons at once. The practice rules already keep two practice lessons
// apart; this rule keeps a practice lesson off the hours of the candidate's theory lessons, of
// any protocol, since both are the same candidate's time.

#include "core/records.h"

#include <string>
#include <vector>

namespace korvel {

// One Greek message per practice lesson and theory program that meet on the same date and whose
// times overlap (lessons that only touch do not), naming both lessons' protocol, the date and the
// times: the practice lesson's own and, for the theory program, from the first to the last of its
// lessons that the practice lesson overlaps. In the order of the practice rows, then the theory
// programs; a repeated text appears once.
//
// Practice rows are those the practice check keeps: a readable date, readable times with the end
// after the start, and, with `require_complete`, none of the six fields blank. Theory lessons
// count when their date and both times read and the end is after the start, whatever else the
// row holds.
std::vector<std::string> theory_practice_clash_messages(const Project& project, bool require_complete = true);

} // namespace korvel
