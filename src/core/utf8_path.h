#pragma once

// Paths cross the program as UTF-8 text; std::filesystem spells UTF-8 as char8_t in C++20.

#include <filesystem>
#include <string>
#include <string_view>

namespace korvel {

inline std::string utf8_of(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

inline std::filesystem::path path_of_utf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

} // namespace korvel
