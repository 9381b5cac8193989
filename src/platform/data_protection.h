#pragma once

// Protection of small secrets (the stored TAXISnet credentials) bound to the current user account.
// On Windows this is the data-protection API in user scope; elsewhere an authenticated cipher with a
// random key that only the user's account can read. Callers treat the blob as opaque bytes.

#include <cstddef>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvel::platform {

// The only flag passed to the Windows data-protection calls: never show a prompt.
inline constexpr unsigned long CRYPTPROTECT_UI_FORBIDDEN = 0x1;

class DataProtectionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Plain bytes that are overwritten with zeros when they go away, so that a decrypted secret does
// not linger in freed memory.
class SecretBytes {
public:
    SecretBytes() = default;
    explicit SecretBytes(std::size_t size) : bytes_(size) {}
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;
    SecretBytes(SecretBytes&& other) noexcept : bytes_(std::move(other.bytes_)) {}
    SecretBytes& operator=(SecretBytes&& other) noexcept;
    ~SecretBytes() { wipe(); }

    unsigned char* data() { return bytes_.data(); }
    const unsigned char* data() const { return bytes_.data(); }
    std::size_t size() const { return bytes_.size(); }
    std::span<const unsigned char> view() const { return bytes_; }
    void resize(std::size_t size);
    void wipe();

private:
    std::vector<unsigned char> bytes_;
};

// Overwrites memory with zeros in a way the compiler may not optimise away.
void secure_zero(void* data, std::size_t size);

// Encrypts `plaintext` for the current user. `description` is stored in the blob on Windows.
// Throws DataProtectionError when the secret cannot be protected.
std::vector<unsigned char> protect(std::span<const unsigned char> plaintext, const std::string& description);

// Reverses protect(). Throws DataProtectionError when the blob is not ours, was made by another
// account or key, or has been altered.
SecretBytes unprotect(std::span<const unsigned char> blob);

#ifndef _WIN32
// The per-user key file: $XDG_CONFIG_HOME (or ~/.config) / KyvraPdfHelper / data_protection.key.
std::filesystem::path data_protection_key_path();
#endif

} // namespace korvel::platform
