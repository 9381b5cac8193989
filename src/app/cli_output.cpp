/*
 * Holds the command table that registrations fill, runs commands and writes their output lines.
 */
#include "app/cli_registry.h"

#include <cstdio>
#include <exception>

namespace korvel::cli {

// Built on first call, so a registration made during static initialisation of another source file
// finds it ready.
std::map<std::string, Command>& commands() {
    static std::map<std::string, Command> registry;
    return registry;
}

int run_command(const std::string& name, const std::vector<std::string>& args) {
    try {
        // An unregistered name makes at() throw, which ends as EXIT_FAILED.
        return commands().at(name)(args);
    } catch (const InputError& error) {
        print_error(error.what());
        return EXIT_BAD_INPUT;
    } catch (const std::exception& error) {
        print_error(error.what());
        return EXIT_FAILED;
    }
}

void print_line(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void print_error(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

} // namespace korvel::cli
