#pragma once

// The helper's fixed settings, the same in both editions, and the places of its files.

#include "helper/product_config.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace korvel::helper {

// Paths from and to UTF-8 text, the same on every platform.
inline std::filesystem::path utf8_path(std::string_view text) {
    return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

inline std::string path_utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

inline constexpr std::string_view DEFAULT_BROWSER = "Firefox";
// Also the order of the browser list in the helper window.
inline constexpr std::array<std::string_view, 3> SUPPORTED_BROWSERS = {"Firefox", "Chrome", "Microsoft Edge"};

inline constexpr int DEFAULT_TIMEOUT_SECONDS = 45;
inline constexpr int MANUAL_LOGIN_TIMEOUT_SECONDS = 300;
inline constexpr int OTP_TIMEOUT_SECONDS = 900;
inline constexpr int DOWNLOAD_TIMEOUT_SECONDS = 120;

// Decimal megabytes on the certification service, binary ones on the driving-school portal.
inline constexpr std::uintmax_t MAX_PDF_BYTES = 5000000;
inline constexpr std::uintmax_t DRIVING_SCHOOL_MAX_PDF_BYTES = 3145728;

// The path pieces of the portal; the services' origins come from services.json.
inline constexpr std::string_view START_PATH = "/start/";
inline constexpr std::string_view DRIVING_SCHOOL_LOGIN_PATH = "/driving-school-login";
inline constexpr std::string_view DRIVING_SCHOOL_CANDIDATES_PATH = "/driving-school/candidates";

// The folder of the helper's own files, shared by both editions: %APPDATA%\KyvraPdfHelper. Where
// APPDATA is not set, the home folder on Windows and the XDG configuration folder
// ($XDG_CONFIG_HOME, else ~/.config) elsewhere.
std::filesystem::path helper_folder();
std::filesystem::path credentials_path();
std::filesystem::path browser_preferences_path();
std::filesystem::path services_path();

// The user's home folder: HOME, or on Windows USERPROFILE (HOME only when USERPROFILE is not set).
std::filesystem::path home_folder();

// ~/Downloads/<the edition's download folder name>.
std::filesystem::path download_directory(const EditionConfig& edition);

} // namespace korvel::helper
