// The key-file protection of systems without DPAPI; Windows' DPAPI is tested under Wine by
// tests/windows.
#ifndef _WIN32

#include "platform/data_protection.h"

#include <QTemporaryDir>

#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace korvel::platform;

namespace {

// The span only points into `text`. Passing a temporary is fine within a single call such as
// protect(bytes_of("x"), "d"), but a stored span would outlive its string.
std::span<const unsigned char> bytes_of(const std::string& text) {
    return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

std::string text_of(const SecretBytes& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

} // namespace

TEST(DataProtection, roundTripWithAPrivateKeyCreatedOnFirstUse) {
    // The key's location follows XDG_CONFIG_HOME, so the variable is set before the first call. A
    // new folder guarantees that no key exists yet, and each test sets its own.
    QTemporaryDir dir;
    ::setenv("XDG_CONFIG_HOME", dir.path().toStdString().c_str(), 1);
    ASSERT_FALSE(std::filesystem::exists(data_protection_key_path()));

    const std::string secret = "κωδικός 1234";
    const auto first = protect(bytes_of(secret), "description");
    const auto second = protect(bytes_of(secret), "description");
    EXPECT_NE(first, second); // a fresh nonce each time
    EXPECT_EQ(text_of(unprotect(first)), secret);
    EXPECT_EQ(text_of(unprotect(second)), secret);
    // An empty secret is valid and comes back empty rather than as an error.
    EXPECT_EQ(text_of(unprotect(protect(bytes_of(""), "empty"))), "");

    struct stat info {};
    ASSERT_EQ(::stat(data_protection_key_path().c_str(), &info), 0);
    // The mask leaves out the file type bits of st_mode, so only the permissions are compared:
    // read and write for the owner, nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0600);
    EXPECT_EQ(info.st_size, 32);
    // No temporary key files are left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(data_protection_key_path().parent_path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(DataProtection, foreignAlteredOrTruncatedBlobsAreRefused) {
    QTemporaryDir dir;
    ::setenv("XDG_CONFIG_HOME", dir.path().toStdString().c_str(), 1);
    const auto blob = protect(bytes_of("secret"), "d");
    // Samples bytes 0, 7, 14 and so on, flipping one bit in a fresh copy each time, so `blob`
    // stays intact for the checks that follow.
    for (std::size_t i = 0; i < blob.size(); i += 7) {
        auto altered = blob;
        altered[i] ^= 0x40;
        EXPECT_THROW(unprotect(altered), DataProtectionError) << "byte " << i;
    }
    EXPECT_THROW(unprotect(std::span(blob).first(blob.size() - 1)), DataProtectionError);
    EXPECT_THROW(unprotect(std::span(blob).first(10)), DataProtectionError);

    QTemporaryDir other;
    ::setenv("XDG_CONFIG_HOME", other.path().toStdString().c_str(), 1);
    EXPECT_THROW(unprotect(blob), DataProtectionError); // no key for this "user" yet
    // Called only for its side effect of creating a key in the second folder, so the last refusal
    // comes from a wrong key and not from a missing one.
    protect(bytes_of("x"), "d");                        // now another key exists
    EXPECT_THROW(unprotect(blob), DataProtectionError);
}

#endif
