#pragma once

// The protected store of the school's TAXISnet user name and password: one data-protection blob in
// credentials.dat holding the UTF-8 JSON {"version": 1, "username": …, "password": …}. The password
// is never logged, shown or written in clear.

#include <optional>
#include <string>

namespace korvel::helper {

struct Credentials {
    std::string username;
    std::string password;

    Credentials() = default;
    Credentials(std::string username, std::string password)
        : username(std::move(username)), password(std::move(password)) {}
    Credentials(const Credentials&) = default;
    Credentials(Credentials&&) = default;
    Credentials& operator=(const Credentials&) = default;
    Credentials& operator=(Credentials&&) = default;
    ~Credentials() { clear(); }
    // Overwrites both texts before emptying them.
    void clear();
};

// Protects and writes credentials.dat. CredentialStoreError when the secret cannot be protected;
// a failure to write the file passes up as an operating-system error (std::system_error).
void save_credentials(const std::string& username, const std::string& password);

// The stored credentials, or nothing when no file exists. CredentialStoreError otherwise.
std::optional<Credentials> load_credentials();

// Removes credentials.dat; a missing file is no error. CredentialStoreError when removal fails.
void delete_credentials();

} // namespace korvel::helper
