/*
 * Turns a secret into a blob that the same account can open again, and back, with one
 * implementation for Windows and one for other systems. On Windows both directions hand the bytes
 * to the system's data-protection calls, which look after the key. Elsewhere protect() and
 * unprotect() bind the cipher functions at run time, take the key from a per-user file, which only
 * protect() may create, and lay out or parse the blob themselves. Keys and decrypted text travel
 * in SecretBytes, whose wiping on resize, move assignment and destruction both halves rely on.
 * Failures of the calls and of the key file surface as DataProtectionError.
 */
#include "platform/data_protection.h"

#include <cstring>
#include <system_error>

#ifdef _WIN32
// dpapi.h needs the types that windows.h declares.
// clang-format off
#include <windows.h>
#include <dpapi.h>
// clang-format on
#else
#include "core/native_module.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sodium.h>
#include <string.h> // explicit_bzero
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace korvel::platform {

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept {
    if (this != &other) {
        // The old bytes are zeroed first, because the vector's move assignment would free their
        // buffer as it is.
        wipe();
        bytes_ = std::move(other.bytes_);
    }
    return *this;
}

void SecretBytes::resize(std::size_t size) {
    // Shrinking keeps the allocation, so the cut tail is zeroed while it still counts as content:
    // going from 48 to 32 bytes clears the 16 from offset 32, which a later wipe() would no longer
    // reach.
    if (size < bytes_.size()) {
        secure_zero(bytes_.data() + size, bytes_.size() - size);
        bytes_.resize(size);
        return;
    }
    // Growing may move the buffer: copy into a fresh one and wipe the old.
    std::vector<unsigned char> grown(size);
    if (!bytes_.empty()) {
        std::memcpy(grown.data(), bytes_.data(), bytes_.size());
    }
    wipe();
    bytes_ = std::move(grown);
}

void SecretBytes::wipe() {
    // An empty vector may hand out a null pointer, so nothing is passed on for it. clear() comes
    // after the zeroing, since it sets the size to 0.
    if (!bytes_.empty()) {
        secure_zero(bytes_.data(), bytes_.size());
    }
    bytes_.clear();
}

#ifdef _WIN32

void secure_zero(void* data, std::size_t size) {
    SecureZeroMemory(data, size);
}

std::vector<unsigned char> protect(std::span<const unsigned char> plaintext, const std::string& description) {
    // The input is copied into a buffer of its own so that it can be wiped whatever happens.
    SecretBytes input(plaintext.size());
    if (!plaintext.empty()) {
        std::memcpy(input.data(), plaintext.data(), plaintext.size());
    }
    DATA_BLOB in{static_cast<DWORD>(input.size()), input.data()};
    DATA_BLOB out{0, nullptr};
    // The length -1 makes the count include the terminating null, so "abc" needs 4 wide
    // characters. If the conversion fails the count is 0 and the buffer holds a single null, an
    // empty description.
    const int wide_size = MultiByteToWideChar(CP_UTF8, 0, description.c_str(), -1, nullptr, 0);
    std::wstring wide_description(wide_size > 0 ? wide_size : 1, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, description.c_str(), -1, wide_description.data(), wide_size);
    const BOOL ok =
        CryptProtectData(&in, wide_description.c_str(), nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out);
    std::vector<unsigned char> blob;
    if (ok) {
        // The result is copied out because the system allocated its buffer, which has to go back
        // through LocalFree.
        blob.assign(out.pbData, out.pbData + out.cbData);
    }
    input.wipe();
    if (out.pbData != nullptr) {
        LocalFree(out.pbData);
    }
    if (!ok) {
        throw DataProtectionError("CryptProtectData failed: " + std::to_string(GetLastError()));
    }
    return blob;
}

SecretBytes unprotect(std::span<const unsigned char> blob) {
    // DATA_BLOB takes a pointer to non-const bytes, hence a copy of the caller's read-only view.
    std::vector<unsigned char> input(blob.begin(), blob.end());
    DATA_BLOB in{static_cast<DWORD>(input.size()), input.data()};
    DATA_BLOB out{0, nullptr};
    const BOOL ok = CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out);
    SecretBytes plaintext;
    if (ok) {
        plaintext.resize(out.cbData);
        if (out.cbData != 0) {
            std::memcpy(plaintext.data(), out.pbData, out.cbData);
        }
    }
    secure_zero(input.data(), input.size());
    if (out.pbData != nullptr) {
        // This buffer holds the decrypted secret, and LocalFree does not clear what it releases.
        secure_zero(out.pbData, out.cbData);
        LocalFree(out.pbData);
    }
    if (!ok) {
        throw DataProtectionError("CryptUnprotectData failed: " + std::to_string(GetLastError()));
    }
    return plaintext;
}

#else

namespace {

// A blob is MAGIC, a random nonce, then the ciphertext with its authentication tag. The magic is
// also the associated data, so a blob of another format or version never decrypts.
constexpr unsigned char MAGIC[8] = {'K', 'V', 'D', 'P', 'R', 'O', 'T', '1'};
constexpr std::size_t KEY_BYTES = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
constexpr std::size_t NONCE_BYTES = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t TAG_BYTES = crypto_aead_xchacha20poly1305_ietf_ABYTES;

// libsodium is loaded with the first credential protected or read, through a module that links
// it, not with every program that could.
struct Sodium {
    // The types come from sodium.h through decltype, so calls through these pointers are checked
    // against the library's own declarations.
    decltype(&::sodium_init) init = nullptr;
    decltype(&::randombytes_buf) random_bytes = nullptr;
    decltype(&::crypto_aead_xchacha20poly1305_ietf_encrypt) encrypt = nullptr;
    decltype(&::crypto_aead_xchacha20poly1305_ietf_decrypt) decrypt = nullptr;
};

// Loaded and initialised once; a failure is tried again by the next call.
const Sodium& sodium() {
    try {
        // An exception leaves a local static uninitialised, which is what lets the next call try
        // again; threads arriving during the first attempt wait for it.
        static const Sodium library = [] {
            constexpr const char* MODULE = "libkorvel_sodium.so";
            Sodium bound;
            native_module_bind(bound.init, MODULE, "sodium_init");
            native_module_bind(bound.random_bytes, MODULE, "randombytes_buf");
            native_module_bind(bound.encrypt, MODULE, "crypto_aead_xchacha20poly1305_ietf_encrypt");
            native_module_bind(bound.decrypt, MODULE, "crypto_aead_xchacha20poly1305_ietf_decrypt");
            // sodium_init returns 1 when the library was already initialised, so only a negative
            // result is a failure.
            if (bound.init() < 0) {
                throw DataProtectionError("libsodium could not be initialised");
            }
            return bound;
        }();
        return library;
    } catch (const NativeModuleError& error) {
        throw DataProtectionError(error.what());
    }
}

std::filesystem::path config_home() {
    // A relative XDG_CONFIG_HOME is ignored, as the key's place would then depend on the working
    // directory.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') {
        return xdg;
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') {
        throw DataProtectionError("HOME is not set");
    }
    return std::filesystem::path(home) / ".config";
}

// Reads errno itself, so call it before anything else can change that value.
[[noreturn]] void throw_errno(const std::string& what) {
    throw DataProtectionError(what + ": " + std::generic_category().message(errno));
}

// Reads the key file; false when it does not exist.
bool read_key(const std::filesystem::path& path, SecretBytes& key) {
    // With O_NOFOLLOW a symbolic link in the key's place makes the open fail.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        // Only a missing file counts as "no key yet". Any other error, such as a denied
        // permission, throws, so that user_key() does not go on to create a key.
        if (errno == ENOENT) {
            return false;
        }
        throw_errno("cannot open the data-protection key");
    }
    struct stat info {};
    // The checks use the open descriptor, so they describe the very file that is read below.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size != static_cast<off_t>(KEY_BYTES)) {
        ::close(fd);
        throw DataProtectionError("the data-protection key file is invalid");
    }
    key.resize(KEY_BYTES);
    std::size_t done = 0;
    while (done < KEY_BYTES) {
        const ssize_t got = ::read(fd, key.data() + done, KEY_BYTES - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // A result of 0 means the file ended before the whole key was read.
        if (got <= 0) {
            ::close(fd);
            throw DataProtectionError("the data-protection key file cannot be read");
        }
        done += static_cast<std::size_t>(got);
    }
    ::close(fd);
    return true;
}

// Creates the key file once. The key is written to a private temporary file that is then linked to
// the final name: link() never replaces, so two processes racing here agree on whichever key came
// first and no reader ever sees a partial key.
void create_key(const std::filesystem::path& path) {
    const auto folder = path.parent_path();
    std::error_code ec;
    // Only a folder made here gets mode 0700; an existing one keeps its permissions.
    if (!std::filesystem::exists(folder, ec)) {
        std::filesystem::create_directories(folder, ec);
        if (ec) {
            throw DataProtectionError("cannot create " + folder.string() + ": " + ec.message());
        }
        ::chmod(folder.c_str(), 0700);
    }
    // The temporary file sits in the same folder because link() cannot cross file systems. mkstemp
    // writes the name it chose into this string.
    std::string temp = (folder / ".data_protection.key.XXXXXX").string();
    const int fd = ::mkstemp(temp.data()); // mode 0600
    if (fd < 0) {
        throw_errno("cannot create the data-protection key");
    }
    SecretBytes key(KEY_BYTES);
    sodium().random_bytes(key.data(), key.size());
    bool written = ::fchmod(fd, 0600) == 0;
    std::size_t done = 0;
    while (written && done < key.size()) {
        const ssize_t put = ::write(fd, key.data() + done, key.size() - done);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        written = put > 0;
        done += put > 0 ? static_cast<std::size_t>(put) : 0;
    }
    // The key is flushed to storage before the final name can point at it.
    written = written && ::fsync(fd) == 0;
    ::close(fd);
    if (!written) {
        ::unlink(temp.c_str());
        throw DataProtectionError("cannot write the data-protection key");
    }
    // EEXIST means another process stored its key first: this one is dropped along with the
    // temporary file.
    if (::link(temp.c_str(), path.c_str()) != 0 && errno != EEXIST) {
        // unlink() may overwrite errno, which throw_errno() reads.
        const int saved = errno;
        ::unlink(temp.c_str());
        errno = saved;
        throw_errno("cannot store the data-protection key");
    }
    ::unlink(temp.c_str());
}

// protect() passes true and unprotect() false: a newly made key could not open an existing blob.
SecretBytes user_key(bool create) {
    const auto path = data_protection_key_path();
    SecretBytes key;
    if (read_key(path, key)) {
        return key;
    }
    if (!create) {
        throw DataProtectionError("no data-protection key exists for this user");
    }
    create_key(path);
    // The key is read back from the file, since the one that was stored may be another process's.
    if (!read_key(path, key)) {
        throw DataProtectionError("the data-protection key vanished");
    }
    return key;
}

} // namespace

void secure_zero(void* data, std::size_t size) {
    explicit_bzero(data, size); // never left out as a dead store, unlike memset
}

std::filesystem::path data_protection_key_path() {
    return config_home() / "KyvraPdfHelper" / "data_protection.key";
}

std::vector<unsigned char> protect(std::span<const unsigned char> plaintext, const std::string& /*description*/) {
    // Loading the library comes first, so that a failure there leaves no new key file behind.
    const Sodium& library = sodium();
    const SecretBytes key = user_key(true);
    // Ten bytes of plaintext give 8 + 24 + 10 + 16 = 58 bytes.
    std::vector<unsigned char> blob(sizeof(MAGIC) + NONCE_BYTES + plaintext.size() + TAG_BYTES);
    std::memcpy(blob.data(), MAGIC, sizeof(MAGIC));
    unsigned char* nonce = blob.data() + sizeof(MAGIC);
    // Each call draws a new nonce, as one must not be used twice with the same key. It is not
    // secret and travels in the blob.
    library.random_bytes(nonce, NONCE_BYTES);
    unsigned long long cipher_size = 0;
    library.encrypt(nonce + NONCE_BYTES, &cipher_size, plaintext.data(), plaintext.size(), MAGIC, sizeof(MAGIC),
                    nullptr, nonce, key.data());
    blob.resize(sizeof(MAGIC) + NONCE_BYTES + cipher_size);
    return blob;
}

SecretBytes unprotect(std::span<const unsigned char> blob) {
    const Sodium& library = sodium();
    // The size check keeps the subtractions below from wrapping. The shortest valid blob, 48
    // bytes, holds an empty secret.
    if (blob.size() < sizeof(MAGIC) + NONCE_BYTES + TAG_BYTES || std::memcmp(blob.data(), MAGIC, sizeof(MAGIC)) != 0) {
        throw DataProtectionError("not a protected blob");
    }
    const SecretBytes key = user_key(false);
    const unsigned char* nonce = blob.data() + sizeof(MAGIC);
    const unsigned char* cipher = nonce + NONCE_BYTES;
    const std::size_t cipher_size = blob.size() - sizeof(MAGIC) - NONCE_BYTES;
    // For a 58-byte blob cipher_size is 26, which leaves 10 bytes of plaintext.
    SecretBytes plaintext(cipher_size - TAG_BYTES);
    unsigned long long plain_size = 0;
    // A nonzero result means the tag did not match the key, nonce, magic and ciphertext taken
    // together.
    if (library.decrypt(plaintext.data(), &plain_size, nullptr, cipher, cipher_size, MAGIC, sizeof(MAGIC), nonce,
                        key.data()) != 0) {
        throw DataProtectionError("the blob does not decrypt with this user's key");
    }
    plaintext.resize(plain_size);
    return plaintext;
}

#endif

} // namespace korvel::platform
