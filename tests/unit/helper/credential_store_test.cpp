/*
 * Checks that a user name and password are stored encrypted, load back unchanged and can be
 * deleted. Saving turns them into a JSON text, protects it and writes the result to
 * credentials_path(); loading goes the other way and can fail at two points, with a message for
 * each: the bytes cannot be decrypted, or the decrypted text is not a valid record. The tests
 * damage one stage at a time to tell these apart. Each test has its own TempHome, which must exist
 * before the first path is used.
 */
#include "helper/credential_store.h"
#include "helper/helper_errors.h"
#include "helper/helper_settings.h"
#include "platform/data_protection.h"
#include "unit/helper/temp_home.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

using namespace korvel::helper;
namespace platform = korvel::platform;
using korvel::test::TempHome;

namespace {

const std::string DECRYPT_FAILED = "Οι αποθηκευμένοι κωδικοί δεν μπόρεσαν να αποκρυπτογραφηθούν.";
const std::string INVALID = "Οι αποθηκευμένοι κωδικοί είναι κατεστραμμένοι ή μη έγκυροι.";

// Returns the message of a CredentialStoreError, or a fixed text when nothing was thrown, so that
// a missing error shows up as a failed comparison. An exception of another type is not caught and
// fails the test.
std::string error_of(const std::function<void()>& action) {
    try {
        action();
    } catch (const CredentialStoreError& error) {
        return error.what();
    }
    return "(no error)";
}

// A credentials file whose protected plaintext is `plaintext`, as another program might leave it.
void write_protected(const std::string& plaintext) {
    // Uses the same protection as the store itself, so decryption succeeds and loading can fail
    // only on the content.
    const auto blob = platform::protect(
        std::span(reinterpret_cast<const unsigned char*>(plaintext.data()), plaintext.size()), "test");
    TempHome::write(credentials_path(), std::string(blob.begin(), blob.end()));
}

} // namespace

#ifndef _WIN32 // the key file of systems without DPAPI; Windows: tests/windows
TEST(CredentialStore, savedCredentialsLoadBackAndNeverAppearInClear) {
    TempHome home;
    const std::string password = "Μυστικό-pass-9131";
    save_credentials("σχολή_user", password);

    const std::string blob = TempHome::read(credentials_path());
    EXPECT_EQ(blob.find(password), std::string::npos);
    // The ASCII tail is searched for separately: it would still be readable if the Greek letters
    // had been written in an escaped form.
    EXPECT_EQ(blob.find("pass-9131"), std::string::npos);
    EXPECT_EQ(blob.find("σχολή_user"), std::string::npos);
    // A member name of the JSON text must not be visible either, which shows that the record is
    // encrypted as a whole and not just its values.
    EXPECT_EQ(blob.find("version"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(home.path() / "config/KyvraPdfHelper/credentials.tmp"));

    struct stat info {};
    ASSERT_EQ(::stat(credentials_path().c_str(), &info), 0);
    // The mask removes the file type bits; 0600 leaves reading and writing to the owner alone. The
    // key file needs the same, because whoever reads it can decrypt the credentials.
    EXPECT_EQ(info.st_mode & 0777, 0600);
    ASSERT_EQ(::stat(platform::data_protection_key_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600);

    const auto loaded = load_credentials();
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->username, "σχολή_user");
    EXPECT_EQ(loaded->password, password);

    // Saving again replaces the whole file.
    save_credentials("other", "x");
    EXPECT_EQ(load_credentials()->username, "other");
}
#endif

TEST(CredentialStore, missingFileLoadsNothingAndDeletesSilently) {
    TempHome home;
    EXPECT_FALSE(load_credentials().has_value());
    // Deleting what is not there counts as done, so callers need not check first.
    EXPECT_NO_THROW(delete_credentials());

    save_credentials("u", "p");
    delete_credentials();
    EXPECT_FALSE(std::filesystem::exists(credentials_path()));
    EXPECT_FALSE(load_credentials().has_value());
}

#ifndef _WIN32 // the key file of systems without DPAPI; Windows: tests/windows
TEST(CredentialStore, blobOfAnotherKeyFailsToDecrypt) {
    TempHome home;
    save_credentials("u", "p");
    const std::string foreign = TempHome::read(credentials_path());
    // Another account has another key: this user's key is replaced by a fresh one.
    std::filesystem::remove(platform::data_protection_key_path());
    // With the key file gone, this save has to create a new key. The first blob, put back
    // afterwards, then belongs to a key that no longer exists.
    save_credentials("mine", "p");
    TempHome::write(credentials_path(), foreign);
    EXPECT_EQ(error_of([] { load_credentials(); }), DECRYPT_FAILED);
}
#endif

TEST(CredentialStore, alteredOrForeignBytesFailToDecrypt) {
    TempHome home;
    save_credentials("u", "p");
    std::string blob = TempHome::read(credentials_path());
    // One flipped bit leaves the length as it was, so the change can be noticed only by checking
    // the content.
    blob[blob.size() - 3] ^= 0x01;
    TempHome::write(credentials_path(), blob);
    EXPECT_EQ(error_of([] { load_credentials(); }), DECRYPT_FAILED);

    // This would be a valid record once decrypted, but it is stored in clear and must not be
    // accepted as a fallback.
    TempHome::write(credentials_path(), R"({"version":1,"username":"u","password":"p"})");
    EXPECT_EQ(error_of([] { load_credentials(); }), DECRYPT_FAILED);
}

TEST(CredentialStore, invalidPlaintextIsReportedAsDamaged) {
    TempHome home;
    // These decrypt correctly but are no valid record: a wrong, textual or absent version, a
    // missing or numeric password, an array, a cut-off text, and a user name that is not UTF-8.
    const char* cases[] = {
        R"({"version":2,"username":"u","password":"p"})",
        R"({"version":"1","username":"u","password":"p"})",
        R"({"version":1,"username":"u"})",
        R"({"version":1,"username":"u","password":5})",
        R"({"username":"u","password":"p"})",
        R"([1,"u","p"])",
        R"({"version":1,"username":"u","password":"p")",
        "{\"version\":1,\"username\":\"\xff\xfe\",\"password\":\"p\"}",
#ifndef _WIN32
        // (Wine's DPAPI refuses to protect nothing at all, so Windows skips the empty one)
        "",
#endif
    };
    for (const char* plaintext : cases) {
        write_protected(plaintext);
        EXPECT_EQ(error_of([] { load_credentials(); }), INVALID) << plaintext;
    }
}

TEST(CredentialStore, fileThatCannotBeRemovedFails) {
    TempHome home;
    // A directory with something in it stands where the file should be, and a plain remove refuses
    // to delete it.
    std::filesystem::create_directories(credentials_path() / "inside");
    EXPECT_EQ(error_of([] { delete_credentials(); }), "Δεν ήταν δυνατή η διαγραφή των αποθηκευμένων κωδικών.");
}

// Off Windows the protection is the user account's own key: a failure says so, not "Windows".
#ifndef _WIN32 // the key file of systems without DPAPI; Windows: tests/windows
TEST(CredentialStore, protectFailureNamesTheUserAccount) {
    TempHome home;
    TempHome::write(platform::data_protection_key_path(), "not a key");
    EXPECT_EQ(error_of([] { save_credentials("school", "secret"); }),
              "Ο λογαριασμός χρήστη δεν μπόρεσε να κρυπτογραφήσει τους κωδικούς.");
    // Protection fails before anything is written, so no partial credentials file appears.
    EXPECT_FALSE(std::filesystem::exists(credentials_path()));
}
#endif
