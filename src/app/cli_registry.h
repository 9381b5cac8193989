#pragma once

// korvel-cli commands register themselves by name from their own source file, so adding a
// command touches no shared list.
//
// The commands of the certification helper (certify, identity) live in a module of their own that
// korvel-cli loads only when one of them is asked for: the helper's libraries (browser
// automation over HTTP, OCR) are large, and every other command would otherwise pay for loading
// them at each start.

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace korvel::cli {

// Arguments after the command name. Returns the process exit status.
using Command = std::function<int(const std::vector<std::string>& args)>;

// The commands linked into this binary (the program's own, or the helper module's).
std::map<std::string, Command>& commands();

struct Registration {
    Registration(const std::string& name, Command command) { commands()[name] = std::move(command); }
};

// Runs a registered command: an exception that escapes it prints its message on stderr and gives
// exit status 1.
int run_command(const std::string& name, const std::vector<std::string>& args);

// Writes a UTF-8 line to stdout / stderr.
void print_line(const std::string& text);
void print_error(const std::string& text);

} // namespace korvel::cli

// The helper module's one entry point, looked up by name after loading it.
#define KORVEL_CLI_HELPER_ENTRY "korvel_cli_helper_run"
extern "C" typedef int KorvelCliHelperEntry(const char* command, int argc, const char* const* argv);
