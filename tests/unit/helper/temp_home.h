#pragma once

// Points HOME, APPDATA and XDG_CONFIG_HOME at a fresh temporary folder for one test, so the helper's
// files (credentials, key, preference, services) are written there and nowhere else. On Windows the
// helper's folder is in APPDATA and the downloads in USERPROFILE: APPDATA is the same "config"
// folder and USERPROFILE the temporary folder.

#include "test_environment.h"

#include <QTemporaryDir>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace korvel::test {

class TempHome {
public:
    TempHome() {
        for (const char* name : {"HOME", "APPDATA", "XDG_CONFIG_HOME", "USERPROFILE"}) {
            const char* value = std::getenv(name);
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        set_env("HOME", dir_.path().toStdString());
#ifdef _WIN32
        set_env("APPDATA", dir_.path().toStdString() + "/config");
        set_env("USERPROFILE", dir_.path().toStdString());
#else
        unset_env("APPDATA");
#endif
        set_env("XDG_CONFIG_HOME", dir_.path().toStdString() + "/config");
    }
    ~TempHome() {
        for (const auto& [name, value] : saved_) {
            if (value) {
                set_env(name.c_str(), *value);
            } else {
                unset_env(name.c_str());
            }
        }
    }
    std::filesystem::path path() const {
        return dir_.path().toStdString();
    }

    static void write(const std::filesystem::path& file, const std::string& bytes) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
    }
    static std::string read(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    QTemporaryDir dir_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

} // namespace korvel::test
