/*
 * Turns lists of protocols, declarations and bookings into flat text and back. The encoders write
 * through the two `put` overloads, and the decoders read through `for_each_item`, which hands each
 * item's fields to a lambda. The whole-text booking decoders all end in `decode_bookings_between`.
 * Fields are known by position alone, so an encoder and its decoder must change together, and rows
 * already stored keep their old layout until the schema version changes.
 */
#include "storage/register_codec.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace korvel {

namespace {

constexpr char FIELD = '\x1f';
constexpr char ITEM = '\x1e';

// A separator inside the text becomes one blank, so it cannot split a field or an item; such a
// text does not come back exactly as it was.
void put(std::string& out, std::string_view text) {
    for (const char c : text) {
        out.push_back(c == FIELD || c == ITEM ? ' ' : c);
    }
    out.push_back(FIELD);
}

void put(std::string& out, long long value) {
    // The longest value, -9223372036854775808, takes 20 characters, so the conversion always fits;
    // no terminating zero is written, hence the append up to `end`.
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    out.append(buffer, end);
    out.push_back(FIELD);
}

// The fields of every item, without copying the text.
template <typename Visit>
void for_each_item(std::string_view text, Visit visit) {
    // One vector serves all items to save allocations. Its views point into `text` and the vector
    // is cleared for the next item, so a visitor must copy what it keeps.
    std::vector<std::string_view> fields;
    while (!text.empty()) {
        const std::size_t end = text.find(ITEM);
        std::string_view item = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        fields.clear();
        // The mark ends a field rather than standing between two: "a", FIELD, FIELD gives "a" and
        // an empty text, with no third field after the last mark.
        while (!item.empty()) {
            const std::size_t stop = item.find(FIELD);
            fields.push_back(item.substr(0, stop));
            item = stop == std::string_view::npos ? std::string_view() : item.substr(stop + 1);
        }
        visit(fields);
    }
}

// Never throws: empty, non-numeric or out-of-range text gives 0, and "12x" gives 12.
long long number(std::string_view text) {
    long long value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

} // namespace

std::string encode_protocols(const std::vector<RegisterProtocol>& protocols) {
    std::string out;
    for (const RegisterProtocol& protocol : protocols) {
        put(out, protocol.protocol_number);
        put(out, protocol.requested_category);
        out.push_back(ITEM);
    }
    return out;
}

std::vector<RegisterProtocol> decode_protocols(std::string_view text) {
    std::vector<RegisterProtocol> protocols;
    for_each_item(text, [&](const std::vector<std::string_view>& f) {
        // An item with too few fields is dropped whole; extra fields are ignored.
        if (f.size() >= 2) {
            protocols.push_back({std::string(f[0]), std::string(f[1])});
        }
    });
    return protocols;
}

std::string encode_declarations(const std::vector<RegisterDeclaration>& declarations) {
    std::string out;
    for (const RegisterDeclaration& declaration : declarations) {
        put(out, declaration.document_type);
        put(out, declaration.category);
        put(out, declaration.state);
        out.push_back(ITEM);
    }
    return out;
}

std::vector<RegisterDeclaration> decode_declarations(std::string_view text) {
    std::vector<RegisterDeclaration> declarations;
    for_each_item(text, [&](const std::vector<std::string_view>& f) {
        if (f.size() >= 3) {
            declarations.push_back({std::string(f[0]), std::string(f[1]), std::string(f[2])});
        }
    });
    return declarations;
}

std::string encode_bookings(const std::vector<Booking>& bookings) {
    std::string out;
    // A size guess that only spares regrowth; longer texts still fit.
    out.reserve(bookings.size() * 120);
    for (const Booking& booking : bookings) {
        put(out, booking.label);
        put(out, static_cast<long long>(booking.row));
        put(out, static_cast<long long>(booking.day));
        put(out, static_cast<long long>(booking.start));
        put(out, static_cast<long long>(booking.end));
        put(out, booking.instructor);
        put(out, booking.vehicle);
        put(out, booking.instructor_key);
        put(out, booking.vehicle_key);
        put(out, booking.protocol_number);
        put(out, booking.category);
        out.push_back(ITEM);
    }
    return out;
}

std::vector<Booking> decode_bookings(std::string_view text, const std::string& source, const std::string& candidate) {
    std::vector<Booking> bookings;
    decode_bookings_into(text, source, candidate, bookings);
    return bookings;
}

// Matches the number of bookings written because `put` lets no ITEM mark into a field.
std::size_t encoded_booking_count(std::string_view text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), ITEM));
}

void decode_bookings_into(std::string_view text, const std::string& source, const std::string& candidate,
                          std::vector<Booking>& bookings) {
    // The widest possible range lets every day through.
    decode_bookings_between(text, source, candidate, std::numeric_limits<qint64>::min(),
                            std::numeric_limits<qint64>::max(), bookings);
}

void decode_bookings_between(std::string_view text, const std::string& source, const std::string& candidate,
                             qint64 first_day, qint64 last_day, std::vector<Booking>& bookings) {
    for_each_item(text, [&](const std::vector<std::string_view>& f) {
        if (f.size() < 11) {
            return;
        }
        const qint64 day = number(f[2]);
        // With a range of 100 to 106, day 106 is kept and 107 skipped; a first day after the last
        // keeps nothing.
        if (day < first_day || day > last_day) {
            return;
        }
        Booking booking;
        booking.source = source;
        booking.candidate = candidate;
        booking.label = std::string(f[0]);
        booking.row = static_cast<int>(number(f[1]));
        booking.day = day;
        booking.start = static_cast<int>(number(f[3]));
        booking.end = static_cast<int>(number(f[4]));
        booking.instructor = std::string(f[5]);
        booking.vehicle = std::string(f[6]);
        booking.instructor_key = std::string(f[7]);
        booking.vehicle_key = std::string(f[8]);
        booking.protocol_number = std::string(f[9]);
        booking.category = std::string(f[10]);
        bookings.push_back(std::move(booking));
    });
}

std::string file_candidate_name(const RegisterFile& file) {
    std::string name = file.summary.last_name;
    // The blank goes in only between two names, so a lone first name gets no leading blank.
    if (!name.empty() && !file.summary.first_name.empty()) {
        name += " ";
    }
    name += file.summary.first_name;
    if (!name.empty()) {
        return name;
    }
    // Either kind of slash ends the folder part: "a/b.x" gives "b.x", and a path with no slash is
    // returned whole.
    const std::size_t slash = file.path.find_last_of("/\\");
    return slash == std::string::npos ? file.path : file.path.substr(slash + 1);
}

} // namespace korvel
