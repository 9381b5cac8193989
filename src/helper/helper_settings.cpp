#include "helper/helper_settings.h"

#include <cstdlib>
#include <string>

namespace korvel::helper {

namespace {

#ifdef _WIN32
// Windows keeps the environment in UTF-16; getenv() would give it in the ANSI code page, which
// cannot hold an account name such as Γιάννης on most systems and is not UTF-8 on any.
std::filesystem::path env_path(const char* name) {
    const std::wstring wide_name(name, name + std::char_traits<char>::length(name));
    const wchar_t* value = ::_wgetenv(wide_name.c_str());
    if (value == nullptr || value[0] == L'\0') {
        return {};
    }
    return std::filesystem::path(value);
}
#else
std::filesystem::path env_path(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] == '\0') {
        return {};
    }
    return utf8_path(value);
}
#endif

} // namespace

std::filesystem::path home_folder() {
#ifdef _WIN32
    // USERPROFILE first: a HOME on Windows is usually left by Unix tools (Git, MSYS) and need not
    // be the user's profile folder.
    auto home = env_path("USERPROFILE");
    if (home.empty()) {
        home = env_path("HOME");
    }
#else
    auto home = env_path("HOME");
#endif
    return home.empty() ? std::filesystem::current_path() : home;
}

std::filesystem::path helper_folder() {
    auto base = env_path("APPDATA");
    if (base.empty()) {
#ifdef _WIN32
        base = home_folder();
#else
        base = env_path("XDG_CONFIG_HOME");
        if (base.empty() || !base.is_absolute()) {
            base = home_folder() / ".config";
        }
#endif
    }
    return base / "KyvraPdfHelper";
}

std::filesystem::path credentials_path() {
    return helper_folder() / "credentials.dat";
}

std::filesystem::path browser_preferences_path() {
    return helper_folder() / "browser_preferences.json";
}

std::filesystem::path services_path() {
    return helper_folder() / "services.json";
}

std::filesystem::path download_directory(const EditionConfig& edition) {
    return home_folder() / "Downloads" / utf8_path(edition.download_folder_name);
}

} // namespace korvel::helper
