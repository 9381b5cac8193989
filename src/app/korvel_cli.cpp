#include "app/cli_registry.h"
#include "core/project_file.h"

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

Project read_project_argument(const std::string& path) {
    try {
        return load_project(QString::fromStdString(path));
    } catch (const ProjectFileError& error) {
        throw InputError(std::string("Δεν ήταν δυνατό να ανοίξει το έργο: ") + error.what());
    }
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
    if (argc < 2 || commands().find(argv[1]) == commands().end()) {
        std::string usage = "Χρήση: korvel-cli ΕΝΤΟΛΗ [ορίσματα]\nΕντολές:";
        for (const auto& [name, command] : commands()) {
            usage += " " + name;
        }
        if (argc >= 2) {
            print_error(std::string("Άγνωστη εντολή: ") + argv[1]);
        }
        print_error(usage);
        return EXIT_BAD_INPUT;
    }
    const std::vector<std::string> args(argv + 2, argv + argc);
    try {
        return commands()[argv[1]](args);
    } catch (const InputError& error) {
        print_error(error.what());
        return EXIT_BAD_INPUT;
    } catch (const std::exception& error) {
        print_error(error.what());
        return EXIT_FAILED;
    }
}
