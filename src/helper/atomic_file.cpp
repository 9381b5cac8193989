/*
 * Replaces a file whole: a write that throws never reaches publish(), so the target keeps its
 * content.
 */
#include "helper/atomic_file.h"

#include "core/temporary_file.h"

#include <string_view>

namespace korvel::helper {

void write_file_atomically(const std::filesystem::path& target, std::span<const unsigned char> bytes, bool owner_only) {
    // A bare file name has no parent folder to create.
    if (target.has_parent_path()) {
        std::filesystem::create_directories(target.parent_path());
    }
    TemporaryFile temporary(target, owner_only);
    temporary.write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    temporary.publish();
}

} // namespace korvel::helper
