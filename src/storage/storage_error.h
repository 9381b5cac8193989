#pragma once

#include <stdexcept>

namespace korvel {

// A failure of the local store. The message is Greek and shown to the user unchanged; where
// the system refused (disk full, access denied) it carries the system's own text.
class StorageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace korvel
