#pragma once

// korvel-cli commands register themselves by name from their own source file, so adding a
// command touches no shared list.
//
// One exit status rule for every command: 0 when it did its work, 1 when an export failed or a
// check found messages, 2 when an input cannot be read or is not valid, or the command line is
// wrong. (`identity` answers an unreadable PDF with the empty identity and 0, as the helper treats
// it; `certify` ends every failed run with 1.)
//
// Only read-dee is linked into korvel-cli itself, which needs neither Qt nor the writers. The
// other commands live in two modules that korvel-cli loads when one of their commands is asked
// for: the certification helper's (certify, identity: browser automation over HTTP, OCR) and the
// project commands (validate, fingerprint, the exports: Qt, the PDF and workbook writers). Every
// command would otherwise pay for loading all of these at each start.

#include "core/records.h"

#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::cli {

inline constexpr int EXIT_DONE = 0;
inline constexpr int EXIT_FAILED = 1;
inline constexpr int EXIT_BAD_INPUT = 2;

// An input that cannot be read or used: the command ends with EXIT_BAD_INPUT and the message.
class InputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The project file named on the command line. Throws InputError with the Greek message.
Project read_project_argument(const std::string& path);

// The output file named on the command line, with `extension` (".pdf") added when the name has
// none. Throws InputError with the Greek message for an empty path or a folder.
std::filesystem::path output_path_argument(const std::string& path, std::string_view extension);

// Arguments after the command name. Returns the process exit status.
using Command = std::function<int(const std::vector<std::string>& args)>;

// The commands linked into this binary (the program's own, or a module's).
std::map<std::string, Command>& commands();

struct Registration {
    Registration(const std::string& name, Command command) { commands()[name] = std::move(command); }
};

// Runs a registered command: an exception that escapes it prints its message on stderr and gives
// EXIT_BAD_INPUT for an InputError, EXIT_FAILED for any other.
int run_command(const std::string& name, const std::vector<std::string>& args);

// Writes a UTF-8 line to stdout / stderr.
void print_line(const std::string& text);
void print_error(const std::string& text);

} // namespace korvel::cli

// A module's one entry point, looked up by name after loading it.
#define KORVEL_CLI_MODULE_ENTRY "korvel_cli_module_run"
extern "C" typedef int KorvelCliModuleEntry(const char* command, int argc, const char* const* argv);
