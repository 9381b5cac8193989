#include "helper/helper_settings.h"

#include <cstdlib>

namespace korvel::helper {

namespace {

std::filesystem::path env_path(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] == '\0') {
        return {};
    }
    return utf8_path(value);
}

} // namespace

std::filesystem::path home_folder() {
    auto home = env_path("HOME");
#ifdef _WIN32
    if (home.empty()) {
        home = env_path("USERPROFILE");
    }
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
