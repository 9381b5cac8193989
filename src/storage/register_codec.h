#pragma once

// The register index's compact column texts. A re-open of a large folder decodes every row, so
// the lists are plain separated text rather than JSON: fields end with U+001F, items with
// U+001E (characters no typed text holds; any that do are turned into blanks when written).

#include "storage/register_index.h"

#include <string>
#include <string_view>
#include <vector>

namespace korvel {

std::string encode_protocols(const std::vector<RegisterProtocol>& protocols);
std::vector<RegisterProtocol> decode_protocols(std::string_view text);

std::string encode_declarations(const std::vector<RegisterDeclaration>& declarations);
std::vector<RegisterDeclaration> decode_declarations(std::string_view text);

// Source and candidate are the file's and are not written.
std::string encode_bookings(const std::vector<Booking>& bookings);
std::vector<Booking> decode_bookings(std::string_view text, const std::string& source, const std::string& candidate);
// How many lessons an encoded text holds, without decoding them.
std::size_t encoded_booking_count(std::string_view text);
// The same, appended to `out`.
void decode_bookings_into(std::string_view text, const std::string& source, const std::string& candidate,
                          std::vector<Booking>& out);
// Only the lessons from `first_day` to `last_day` (Julian days, both included), appended to `out`:
// the others are passed over without building their texts, so a week of a school's years of
// lessons is read in a few milliseconds.
void decode_bookings_between(std::string_view text, const std::string& source, const std::string& candidate,
                             qint64 first_day, qint64 last_day, std::vector<Booking>& out);

// Surname and first name of the file's summary, else its file name.
std::string file_candidate_name(const RegisterFile& file);

} // namespace korvel
