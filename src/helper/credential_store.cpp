/*
 * Stores one username and password as an encrypted file and reads them back. Saving goes from JSON
 * through platform::protect to an atomic write; loading takes the same steps in reverse and checks
 * the document before it hands out Credentials. Plaintext is overwritten once the next step has
 * its own copy, so the order of the steps matters. Failed encryption, decryption or validation
 * surfaces as CredentialStoreError with a Greek message.
 */
#include "helper/credential_store.h"

#include "core/json_file.h"
#include "core/records.h"
#include "helper/atomic_file.h"
#include "helper/helper_errors.h"
#include "helper/helper_settings.h"
#include "platform/data_protection.h"

#include <fstream>
#include <iterator>
#include <vector>

namespace korvel::helper {

namespace {

constexpr const char* DESCRIPTION = "KyvraPdfHelper Taxisnet credentials";
#ifdef _WIN32
constexpr const char* ENCRYPT_FAILED = "Τα Windows δεν μπόρεσαν να κρυπτογραφήσουν τους κωδικούς.";
#else
// Elsewhere the key is the user account's own key file, not a service of the system.
constexpr const char* ENCRYPT_FAILED = "Ο λογαριασμός χρήστη δεν μπόρεσε να κρυπτογραφήσει τους κωδικούς.";
#endif
constexpr const char* DECRYPT_FAILED = "Οι αποθηκευμένοι κωδικοί δεν μπόρεσαν να αποκρυπτογραφηθούν.";
constexpr const char* INVALID = "Οι αποθηκευμένοι κωδικοί είναι κατεστραμμένοι ή μη έγκυροι.";
constexpr const char* DELETE_FAILED = "Δεν ήταν δυνατή η διαγραφή των αποθηκευμένων κωδικών.";

// clear() alone would leave the characters in the buffer, and it resets the size that the zeroing
// needs, so it comes second.
void wipe(std::string& text) {
    if (!text.empty()) {
        platform::secure_zero(text.data(), text.size());
    }
    text.clear();
}

// Wipes a JSON tree's string values; the parsed password lives in one of them.
void wipe(Json& value) {
    // get_ref reaches the string inside the tree; a copy from get would leave the original
    // untouched. Object keys are not wiped.
    if (value.is_string()) {
        wipe(value.get_ref<std::string&>());
    } else if (value.is_structured()) {
        for (auto& item : value) {
            wipe(item);
        }
    }
}

} // namespace

void Credentials::clear() {
    wipe(username);
    wipe(password);
}

// Text that is not valid UTF-8 makes the strict dump throw: replacing a byte would store a
// different password.
void save_credentials(const std::string& username, const std::string& password) {
    Json document = Json::object();
    document["version"] = 1;
    document["username"] = username;
    document["password"] = password;
    // Non-ASCII characters are written as they are.
    std::string plaintext = document.dump(-1, ' ', false, Json::error_handler_t::strict);
    wipe(document);
    std::vector<unsigned char> blob;
    try {
        blob = platform::protect(std::span(reinterpret_cast<const unsigned char*>(plaintext.data()), plaintext.size()),
                                 DESCRIPTION);
    } catch (const platform::DataProtectionError&) {
        // The throw skips the wipe below, so this path needs its own.
        wipe(plaintext);
        throw CredentialStoreError(ENCRYPT_FAILED);
    }
    wipe(plaintext);
    // Comes last, so a failed encryption leaves the earlier file in place.
    write_file_atomically(credentials_path(), blob, true);
}

std::optional<Credentials> load_credentials() {
    const auto path = credentials_path();
    std::error_code ec;
    // No file means nothing stored and is no error; a file that exists but cannot be used throws.
    if (!std::filesystem::is_regular_file(path, ec)) {
        return std::nullopt;
    }
    // A blob holds a name and a password: anything near the bound is not one of ours.
    const FileBytes file = read_bounded_file(path, 1024 * 1024);
    if (file.problem != JsonFileRead::NONE) {
        throw CredentialStoreError(INVALID);
    }
    const std::vector<unsigned char> blob(file.bytes.begin(), file.bytes.end());
    platform::SecretBytes plaintext;
    try {
        plaintext = platform::unprotect(blob);
    } catch (const platform::DataProtectionError&) {
        throw CredentialStoreError(DECRYPT_FAILED);
    }
    // The parser rejects bytes that are not UTF-8.
    Json document =
        parse_json_text(std::string_view(reinterpret_cast<const char*>(plaintext.data()), plaintext.size())).value;
    // The parsed document holds its own strings, so the decrypted bytes can go.
    plaintext.wipe();
    // The order matters: operator[] on a non-const object would insert a missing key, so
    // contains() is asked first.
    const bool valid = document.is_object() && document.contains("version") && document.contains("username") &&
                       document.contains("password") && document["username"].is_string() &&
                       document["password"].is_string() && document["version"].is_number() && document["version"] == 1;
    if (!valid) {
        wipe(document);
        throw CredentialStoreError(INVALID);
    }
    // get makes copies, which lets the document be wiped before returning.
    Credentials credentials(document["username"].get<std::string>(), document["password"].get<std::string>());
    wipe(document);
    return credentials;
}

void delete_credentials() {
    std::error_code ec;
    // Removing a file that does not exist sets no error, so deleting twice succeeds.
    std::filesystem::remove(credentials_path(), ec);
    if (ec) {
        throw CredentialStoreError(DELETE_FAILED);
    }
}

} // namespace korvel::helper
