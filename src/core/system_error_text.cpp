#include "core/system_error_text.h"

#include <cerrno>

namespace korvel {

std::string system_error_text(const std::error_code& error) {
#ifdef EDQUOT
    // A full quota reads to the user as a full disk; it has no portable condition of its own.
    if (error.category() == std::generic_category() || error.category() == std::system_category()) {
        if (error.value() == EDQUOT) {
            return "δεν υπάρχει χώρος στον δίσκο";
        }
    }
#endif
    const std::error_condition condition = error.default_error_condition();
    if (condition.category() == std::generic_category()) {
        switch (static_cast<std::errc>(condition.value())) {
        case std::errc::no_space_on_device:
            return "δεν υπάρχει χώρος στον δίσκο";
        case std::errc::file_too_large:
            return "το αρχείο ξεπερνά το μέγιστο μέγεθος που επιτρέπεται";
        case std::errc::read_only_file_system:
            return "ο δίσκος δέχεται μόνο ανάγνωση";
        case std::errc::permission_denied:
        case std::errc::operation_not_permitted:
            return "δεν υπάρχει δικαίωμα πρόσβασης";
        case std::errc::no_such_file_or_directory:
            return "δεν υπάρχει τέτοιο αρχείο ή φάκελος";
        case std::errc::not_a_directory:
        case std::errc::file_exists:
            return "μέρος της διαδρομής δεν είναι φάκελος";
        case std::errc::is_a_directory:
            return "η διαδρομή είναι φάκελος";
        case std::errc::filename_too_long:
            return "το όνομα του αρχείου είναι πολύ μεγάλο";
        case std::errc::not_enough_memory:
            return "δεν υπάρχει αρκετή μνήμη";
        case std::errc::io_error:
            return "σφάλμα εισόδου/εξόδου του δίσκου";
        case std::errc::device_or_resource_busy:
        case std::errc::text_file_busy:
            return "το αρχείο χρησιμοποιείται από άλλο πρόγραμμα";
        default:
            break;
        }
    }
    return "σφάλμα συστήματος (κωδικός " + std::to_string(error.value()) + ")";
}

std::string errno_text(int error_number) {
    return system_error_text(std::error_code(error_number, std::generic_category()));
}

} // namespace korvel
