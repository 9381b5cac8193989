#pragma once

// The reader's messages to the user, word for word.

namespace korvel::dee_detail {

inline constexpr const char* FILE_NOT_FOUND = "Δεν βρέθηκε το αρχείο: ";
inline constexpr const char* NO_PAGES = "Το PDF δεν περιέχει σελίδες.";
inline constexpr const char* CANNOT_OPEN = "Δεν ήταν δυνατό να ανοιχτεί το PDF: ";
// After CANNOT_OPEN, for a file that MuPDF cannot read (its own reason is English and stays out).
inline constexpr const char* DAMAGED = "το αρχείο είναι κατεστραμμένο ή δεν είναι έγκυρο PDF.";
// After CANNOT_OPEN, for a file that unpacks to more than any card holds.
inline constexpr const char* TOO_LARGE = "το περιεχόμενό του ξεπερνά τα όρια ανάγνωσης ενός ΔΕΕ.";
inline constexpr const char* NO_TEXT = "Το PDF δεν περιέχει αναγνώσιμο κείμενο. Η παρούσα έκδοση διαβάζει τα "
                                       "πιστοποιημένα ψηφιακά PDF του Kyvra, όχι σαρωμένες φωτογραφίες.";
inline constexpr const char* NOT_RECOGNISED = "Το αρχείο δεν αναγνωρίστηκε ως «Δελτίο Εκπαίδευσης Υποψηφίου Οδηγού».";
inline constexpr const char* TOO_FEW_FIELDS = "Το PDF αναγνωρίστηκε, αλλά δεν διαβάστηκαν αρκετά πεδία. Ελέγξτε ότι "
                                              "είναι το πρωτότυπο ψηφιακό PDF και όχι εικόνα/σάρωση.";

} // namespace korvel::dee_detail
