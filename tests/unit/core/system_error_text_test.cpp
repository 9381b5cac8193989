#include "core/system_error_text.h"

#include <cerrno>
#include <gtest/gtest.h>

using namespace korvel;

TEST(SystemErrorText, WriteFailuresReadInGreek) {
    const struct {
        int error_number;
        const char* text;
    } cases[] = {
        {ENOSPC, "δεν υπάρχει χώρος στον δίσκο"},
#ifdef EDQUOT
        {EDQUOT, "δεν υπάρχει χώρος στον δίσκο"},
#endif
        {EFBIG, "το αρχείο ξεπερνά το μέγιστο μέγεθος που επιτρέπεται"},
        {EROFS, "ο δίσκος δέχεται μόνο ανάγνωση"},
        {EACCES, "δεν υπάρχει δικαίωμα πρόσβασης"},
        {EPERM, "δεν υπάρχει δικαίωμα πρόσβασης"},
        {ENOENT, "δεν υπάρχει τέτοιο αρχείο ή φάκελος"},
        {ENOTDIR, "μέρος της διαδρομής δεν είναι φάκελος"},
        {EISDIR, "η διαδρομή είναι φάκελος"},
        {ENOMEM, "δεν υπάρχει αρκετή μνήμη"},
        {EIO, "σφάλμα εισόδου/εξόδου του δίσκου"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(errno_text(c.error_number), c.text) << c.error_number;
#ifndef _WIN32
        // The system's own category, as std::filesystem and std::system_error report it.
        EXPECT_EQ(system_error_text(std::error_code(c.error_number, std::system_category())), c.text);
#endif
    }
#ifdef _WIN32
    // Windows' own error numbers, as std::filesystem reports them there.
    const struct {
        int error_number;
        const char* text;
    } windows_cases[] = {
        {112, "δεν υπάρχει χώρος στον δίσκο"},    // ERROR_DISK_FULL
        {39, "δεν υπάρχει χώρος στον δίσκο"},     // ERROR_HANDLE_DISK_FULL
        {5, "δεν υπάρχει δικαίωμα πρόσβασης"},    // ERROR_ACCESS_DENIED
        {3, "δεν υπάρχει τέτοιο αρχείο ή φάκελος"}, // ERROR_PATH_NOT_FOUND
        {19, "ο δίσκος δέχεται μόνο ανάγνωση"},    // ERROR_WRITE_PROTECT
    };
    for (const auto& c : windows_cases) {
        EXPECT_EQ(system_error_text(std::error_code(c.error_number, std::system_category())), c.text) << c.error_number;
    }
#endif
    // Anything else still gives no English: its number, for whoever has to look it up.
    EXPECT_EQ(errno_text(EPROTO), "σφάλμα συστήματος (κωδικός " + std::to_string(EPROTO) + ")");
}
