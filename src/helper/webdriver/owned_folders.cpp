#include "helper/webdriver/owned_folders.h"

#include "storage/this_computer.h"

#include <charconv>
#include <chrono>
#include <fstream>
#include <string>
#include <system_error>

namespace korvel::webdriver {

namespace {

constexpr const char* OWNER_FILE = ".korvel-owner";
// A folder is marked right after it is made; one without a mark that has stood this long is from a
// run that never got as far.
constexpr auto UNMARKED_AGE = std::chrono::hours(1);

bool abandoned(const std::filesystem::path& folder) {
    std::ifstream file(folder / OWNER_FILE);
    std::string text;
    if (file && std::getline(file, text)) {
        long long pid = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), pid);
        if (error == std::errc() && pid > 0) {
            return !korvel::process_running(pid);
        }
    }
    std::error_code ec;
    const auto changed = std::filesystem::last_write_time(folder, ec);
    return !ec && std::filesystem::file_time_type::clock::now() - changed > UNMARKED_AGE;
}

} // namespace

void mark_folder_owner(const std::filesystem::path& folder) {
    std::ofstream(folder / OWNER_FILE) << current_process_id() << '\n';
}

void remove_abandoned_folders(const std::filesystem::path& parent, std::string_view prefix) {
    // Compared in the system's own form: other folders' names (Greek ones, say) need no conversion.
    const std::filesystem::path::string_type wanted = std::filesystem::path(prefix).native();
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(parent, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
        const std::filesystem::path& folder = it->path();
        std::error_code type_error;
        if (folder.filename().native().rfind(wanted, 0) != 0 || !it->is_directory(type_error) ||
            it->is_symlink(type_error)) {
            continue;
        }
        if (abandoned(folder)) {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    }
}

} // namespace korvel::webdriver
