#pragma once

// Every answer the reader may give for a bad input: a record, or one of its own messages.

#include "dee/dee_reader.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace korvel::fuzz {

inline bool is_reader_message(const std::string& message) {
    static const char* const whole[] = {
        "Το PDF δεν περιέχει σελίδες.",
        "Το PDF δεν περιέχει αναγνώσιμο κείμενο. Η παρούσα έκδοση διαβάζει τα πιστοποιημένα ψηφιακά PDF του Kyvra, "
        "όχι σαρωμένες φωτογραφίες.",
        "Το αρχείο δεν αναγνωρίστηκε ως «Δελτίο Εκπαίδευσης Υποψηφίου Οδηγού».",
        "Το PDF αναγνωρίστηκε, αλλά δεν διαβάστηκαν αρκετά πεδία. Ελέγξτε ότι είναι το πρωτότυπο ψηφιακό PDF και όχι "
        "εικόνα/σάρωση.",
    };
    for (const char* text : whole) {
        if (message == text) {
            return true;
        }
    }
    // MuPDF's English reasons never follow: a damaged file and one past the bounds have their own.
    return message == "Δεν ήταν δυνατό να ανοιχτεί το PDF: το αρχείο είναι κατεστραμμένο ή δεν είναι έγκυρο PDF." ||
           message == "Δεν ήταν δυνατό να ανοιχτεί το PDF: το περιεχόμενό του ξεπερνά τα όρια ανάγνωσης ενός ΔΕΕ." ||
           message.starts_with("Δεν βρέθηκε το αρχείο: ");
}

// A record must always turn into JSON; a message must be one of the reader's.
inline void check(const DeeData& data) {
    const std::string json = data.to_dict().dump();
    if (data.last_name.empty() + data.first_name.empty() + data.expiry_date.empty() + data.protocol_raw.empty() > 1) {
        std::fprintf(stderr, "accepted with fewer than three fields: %s\n", json.c_str());
        std::abort();
    }
}

inline void check(const DeeReadError& error) {
    if (!is_reader_message(error.what())) {
        std::fprintf(stderr, "unexpected message: %s\n", error.what());
        std::abort();
    }
}

} // namespace korvel::fuzz
