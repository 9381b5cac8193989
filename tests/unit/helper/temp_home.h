#pragma once

// Points HOME, APPDATA and XDG_CONFIG_HOME at a fresh temporary folder for one test, so the helper's
// files (credentials, key, preference, services) are written there and nowhere else.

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
        for (const char* name : {"HOME", "APPDATA", "XDG_CONFIG_HOME"}) {
            const char* value = std::getenv(name);
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        ::setenv("HOME", dir_.path().toStdString().c_str(), 1);
        ::unsetenv("APPDATA");
        ::setenv("XDG_CONFIG_HOME", (dir_.path().toStdString() + "/config").c_str(), 1);
    }
    ~TempHome() {
        for (const auto& [name, value] : saved_) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
    }
    std::filesystem::path path() const { return dir_.path().toStdString(); }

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
