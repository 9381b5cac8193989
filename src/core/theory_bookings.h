#pragma once

// A project's theory lessons as the register keeps them for the school's week: the same record
// as a practice booking, without a vehicle. Theory lessons are group lessons: they are laid out
// and merged by the agenda, never checked for double bookings.

#include "core/booking_conflicts.h"

#include <string_view>
#include <vector>

namespace korvel {

// The project's theory rows whose date and both times read and whose end is after the start, in
// the order of the programs (an older file without programs: its flat lessons, under the
// student's protocol). `row` counts from 1 across all programs, undated rows included, as the
// lesson table shows them.
std::vector<Booking> theory_bookings(const Project& project, std::string_view source,
                                     std::string_view fallback_name = {});

} // namespace korvel
