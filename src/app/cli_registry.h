#pragma once

// korvel-cli commands register themselves by name from their own source file, so adding a
// command touches no shared list.

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace korvel::cli {

// Arguments after the command name. Returns the process exit status.
using Command = std::function<int(const std::vector<std::string>& args)>;

std::map<std::string, Command>& commands();

struct Registration {
    Registration(const std::string& name, Command command) { commands()[name] = std::move(command); }
};

// Writes a UTF-8 line to stdout / stderr.
void print_line(const std::string& text);
void print_error(const std::string& text);

} // namespace korvel::cli
