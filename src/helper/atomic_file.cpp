#include "helper/atomic_file.h"

#include <cerrno>
#include <system_error>

#ifdef _WIN32
#include <fstream>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace korvel::helper {

namespace {

#ifdef _WIN32
void write_temp(const std::filesystem::path& temp, std::span<const unsigned char> bytes, bool) {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        throw std::system_error(std::make_error_code(std::errc::io_error), temp.string());
    }
}
#else
void write_temp(const std::filesystem::path& temp, std::span<const unsigned char> bytes, bool owner_only) {
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, owner_only ? 0600 : 0644);
    if (fd < 0) {
        throw std::system_error(errno, std::generic_category(), temp.string());
    }
    if (owner_only) {
        ::fchmod(fd, 0600); // an older .tmp file may have been made with a wider mode
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            const int saved = errno;
            ::close(fd);
            throw std::system_error(saved, std::generic_category(), temp.string());
        }
        done += static_cast<std::size_t>(put);
    }
    // The rename must not become visible before the data is on disk.
    if (::fsync(fd) != 0) {
        const int saved = errno;
        ::close(fd);
        throw std::system_error(saved, std::generic_category(), temp.string());
    }
    if (::close(fd) != 0) {
        throw std::system_error(errno, std::generic_category(), temp.string());
    }
}
#endif

} // namespace

void write_file_atomically(const std::filesystem::path& target, std::span<const unsigned char> bytes, bool owner_only) {
    if (target.has_parent_path()) {
        std::filesystem::create_directories(target.parent_path());
    }
    auto temp = target;
    temp.replace_extension(".tmp");
    try {
        write_temp(temp, bytes, owner_only);
        std::filesystem::rename(temp, target);
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove(temp, ignored);
        throw;
    }
}

} // namespace korvel::helper
