#pragma once

// Who and where this program runs, as a lock beside a shared project file names it: the
// account, the computer and the process. Texts are UTF-8 on every system.

#include <chrono>
#include <cstdint>
#include <string>

namespace korvel {

// The account's login name; empty when the system names none.
std::string current_user_name();
// The computer's name on the network; empty when the system names none.
std::string computer_name();
std::int64_t current_process_id();

// Whether a process with this id runs on this computer. A process that exists but may not be
// examined (another account's) counts as running.
bool process_running(std::int64_t pid);

// When this computer last started, by the system clock; the epoch when unknown. Process ids
// begin again after a restart, so an id written before then names some other process.
std::chrono::system_clock::time_point boot_time();

} // namespace korvel
