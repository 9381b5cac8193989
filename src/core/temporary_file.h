#pragma once

// The temporary file through which every file that must never be seen half-written is made:
// "<target name>.<six letters>.tmp" in the target's own folder (so the final move is one step on
// one file system), created exclusively, so two writers of one target never share a temporary.
// Publishing flushes it to disk, moves it over the target and then removes the temporaries of
// the same target that earlier writers left when they were killed before their move. A living
// writer keeps a lock on its temporary, so only the orphans are removed.

#include <filesystem>
#include <string_view>

namespace korvel {

class TemporaryFile {
public:
    // Creates the temporary beside `target`. `owner_only` makes it readable by its owner alone
    // (POSIX). Throws std::system_error with the system's reason.
    explicit TemporaryFile(std::filesystem::path target, bool owner_only = false);
    ~TemporaryFile(); // removes the temporary unless it was published
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Appends bytes. A writer that opens path() itself must write to the same file, not replace it.
    void write(std::string_view bytes);

    // Flushes to disk, moves over the target and removes stale temporaries of the target.
    // Throws std::system_error; the target is then as it was.
    void publish();
    // The same, except that an existing target is left alone: false (the temporary removed) when
    // the target was already there. The check and the move are one step where the file system
    // allows it, so of two writers racing for one new name exactly one wins.
    bool publish_if_absent();

private:
    void flush_to_disk();

    std::filesystem::path target_;
    std::filesystem::path path_;
    int fd_ = -1;
    bool published_ = false;
};

// Whether `name` is the name of a temporary of the file named `target_name`: this writer's form,
// or the fixed "<target name>.tmp" that earlier versions used.
bool is_temporary_name_of(std::string_view name, std::string_view target_name);

// Removes the temporaries of `target` that no living writer holds. Never throws.
void remove_stale_temporaries(const std::filesystem::path& target);

} // namespace korvel
