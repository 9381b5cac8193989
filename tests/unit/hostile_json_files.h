#pragma once

// Files that an attacker or plain bad luck leaves where a JSON file of ours is expected: values
// nested far deeper than any file of ours, numbers no double can hold, a device that never ends,
// a pipe that never answers, a folder, and a file far larger than any project. Every reader of
// such a file must answer at once with its own message (or its defaults), never crash, hang or
// swallow the machine's memory.

#include "core/json_file.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace korvel::test {

struct HostileJsonFile {
    std::string name;
    JsonFileRead::Problem problem; // what the bounded reader makes of it
    std::string bytes;             // the content, for the cases that are plain files
    enum Kind { TEXT, DEVICE, PIPE, FOLDER, OVERSIZED } kind = TEXT;
};

inline std::string nested(int depth, const std::string& inside = "1") {
    return std::string(static_cast<std::size_t>(depth), '[') + inside +
           std::string(static_cast<std::size_t>(depth), ']');
}

inline std::string nested_records(int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) {
        text += "{\"a\":";
    }
    return text + "1" + std::string(static_cast<std::size_t>(depth), '}');
}

inline std::vector<HostileJsonFile> hostile_json_files() {
    return {
        {"deep_lists", JsonFileRead::TOO_DEEP, nested(100000)},
        {"deep_records", JsonFileRead::TOO_DEEP, nested_records(100000)},
        {"deep_in_a_member", JsonFileRead::TOO_DEEP, "{\"student\": {\"last_name\": " + nested(50000) + "}}"},
        {"huge_exponent", JsonFileRead::NOT_JSON, R"({"version": 1e400})"},
        {"huge_negative", JsonFileRead::NOT_JSON, R"({"school_name": "x", "version": -1e400})"},
        {"huge_integer", JsonFileRead::NOT_JSON, "{\"version\": " + std::string(5000, '9') + "}"},
#ifndef _WIN32
        // Windows has no device or pipe a path in a folder can name.
        {"device", JsonFileRead::NOT_A_FILE, {}, HostileJsonFile::DEVICE},
        {"pipe", JsonFileRead::NOT_A_FILE, {}, HostileJsonFile::PIPE},
#endif
        {"folder", JsonFileRead::NOT_A_FILE, {}, HostileJsonFile::FOLDER},
        {"oversized", JsonFileRead::TOO_LARGE, {}, HostileJsonFile::OVERSIZED},
    };
}

// Puts the case at `path` (its folder must exist): a device and a pipe are reached through the
// path as a link to /dev/zero and as a named pipe; the oversized file is sparse, so it costs no
// disk space.
inline void place(const HostileJsonFile& file, const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
    switch (file.kind) {
    case HostileJsonFile::TEXT:
        std::ofstream(path, std::ios::binary) << file.bytes;
        break;
    case HostileJsonFile::DEVICE:
#ifndef _WIN32
        std::filesystem::create_symlink("/dev/zero", path);
#endif
        break;
    case HostileJsonFile::PIPE:
#ifndef _WIN32
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
#endif
        break;
    case HostileJsonFile::FOLDER:
        std::filesystem::create_directories(path / "inside");
        break;
    case HostileJsonFile::OVERSIZED:
        std::ofstream(path, std::ios::binary) << "{}";
        std::filesystem::resize_file(path, MAX_JSON_FILE_BYTES + 1);
        break;
    }
}

// Runs `read` and fails the whole test program when it has not returned within the time: a
// reader that blocks on a pipe or reads a device without end would otherwise hang the suite.
inline void finishes_in_time(const std::string& name, const std::function<void()>& read) {
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    std::thread([read, done] {
        read();
        done->set_value();
    }).detach();
    if (finished.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        std::fprintf(stderr, "%s: the reader did not return within 20 s\n", name.c_str());
        std::_Exit(1);
    }
}

} // namespace korvel::test
