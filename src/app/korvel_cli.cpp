#include "app/cli_registry.h"
#include "core/c_locale.h"

#include <QCoreApplication>

#include <cstdio>
#include <exception>

namespace korvel::cli {

std::map<std::string, Command>& commands() {
    static std::map<std::string, Command> registry;
    return registry;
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

int main(int argc, char** argv) {
    using namespace korvel::cli;
    QCoreApplication app(argc, argv);
    // The application object has just set the locale from the environment; numbers stay C.
    korvel::use_c_numeric_locale();
    if (argc < 2 || commands().find(argv[1]) == commands().end()) {
        std::string usage = "Χρήση: korvel-cli ΕΝΤΟΛΗ [ορίσματα]\nΕντολές:";
        for (const auto& [name, command] : commands()) {
            usage += " " + name;
        }
        if (argc >= 2) {
            print_error(std::string("Άγνωστη εντολή: ") + argv[1]);
        }
        print_error(usage);
        return 2;
    }
    const std::vector<std::string> args(argv + 2, argv + argc);
    try {
        return commands()[argv[1]](args);
    } catch (const std::exception& error) {
        print_error(error.what());
        return 1;
    }
}
