// The helper's own files (browser preference, service addresses, credentials) against files no
// program of ours writes: each is refused at once, the way the file's reader refuses any damaged
// file, with no crash and no wait.

#include "helper/browser_preference.h"
#include "helper/credential_store.h"
#include "helper/helper_errors.h"
#include "helper/helper_settings.h"
#include "helper/service_settings.h"
#include "platform/data_protection.h"
#include "unit/helper/temp_home.h"
#include "unit/hostile_json_files.h"

#include <gtest/gtest.h>

using namespace korvel::helper;
using korvel::test::hostile_json_files;
using korvel::test::HostileJsonFile;
using korvel::test::TempHome;

TEST(HelperFiles, HostileBrowserPreferenceFilesGiveTheDefaultBrowser) {
    TempHome home;
    // The loop puts its files directly at this path, so the folder around it is made first.
    std::filesystem::create_directories(browser_preferences_path().parent_path());
    for (const HostileJsonFile& file : hostile_json_files()) {
        korvel::test::place(file, browser_preferences_path());
        // The load runs inside finishes_in_time because a reader that hangs on such a file is as
        // wrong as one that returns another browser.
        korvel::test::finishes_in_time(
            file.name, [&] { EXPECT_EQ(load_default_browser("korvel-school-suite"), "Firefox") << file.name; });
    }
}

TEST(HelperFiles, HostileServiceFilesAreRefusedWithTheirGreekMessage) {
    TempHome home;
    // The expected messages quote the full path, so it is taken from the same function the
    // loader's file is placed with.
    const std::string path = services_path().string();
    std::filesystem::create_directories(services_path().parent_path());
    for (const HostileJsonFile& file : hostile_json_files()) {
        korvel::test::place(file, services_path());
        korvel::test::finishes_in_time(file.name, [&] {
            try {
                (void)load_service_settings();
                // Reached only when nothing was thrown. It records the failure without throwing,
                // so the loop goes on to the remaining files.
                ADD_FAILURE() << file.name << " was accepted";
            } catch (const AutomationError& error) {
                const std::string message = error.what();
                // What is no regular file counts as missing, like the reader has always treated it.
                const std::string start = file.kind == HostileJsonFile::TEXT || file.kind == HostileJsonFile::OVERSIZED
                                              ? "Το αρχείο ρυθμίσεων υπηρεσιών «" + path + "» δεν είναι έγκυρο: "
                                              : "Λείπει το αρχείο ρυθμίσεων υπηρεσιών «" + path + "»";
                // rfind with position 0 matches only at the very start. What follows the prefix
                // differs from file to file and is left open.
                EXPECT_EQ(message.rfind(start, 0), 0u) << file.name << ": " << message;
            }
        });
    }
}

TEST(HelperFiles, HostileCredentialsAreDamagedOrAbsent) {
    TempHome home;
    std::filesystem::create_directories(credentials_path().parent_path());
    for (const HostileJsonFile& file : hostile_json_files()) {
        // Placed as they are, these bytes would already fail to decrypt and the JSON reader would
        // never see them. Protecting them first takes the hostile text past decryption to the
        // reader that this test is about.
        if (file.kind == HostileJsonFile::TEXT) {
            // The protected plaintext itself is hostile.
            const auto blob = korvel::platform::protect(
                std::span(reinterpret_cast<const unsigned char*>(file.bytes.data()), file.bytes.size()), "test");
            TempHome::write(credentials_path(), std::string(blob.begin(), blob.end()));
        } else {
            // The other kinds concern the file itself, such as its size or not being a regular
            // file, so they are put in place unprotected.
            korvel::test::place(file, credentials_path());
        }
        korvel::test::finishes_in_time(file.name, [&] {
            try {
                // Two outcomes are accepted: no credentials, as if the file were absent, or the
                // message for damaged ones. Credentials actually loaded from such a file are a
                // failure.
                const auto loaded = load_credentials();
                EXPECT_FALSE(loaded.has_value()) << file.name;
                // Hostile text must end in the exception below; returning nothing would hide the
                // damage from the user.
                EXPECT_NE(file.kind, HostileJsonFile::TEXT) << file.name;
            } catch (const CredentialStoreError& error) {
                // The decryption message is not accepted here, so an error at that earlier stage
                // would also be noticed.
                EXPECT_STREQ(error.what(), "Οι αποθηκευμένοι κωδικοί είναι κατεστραμμένοι ή μη έγκυροι.") << file.name;
            }
        });
    }
}
