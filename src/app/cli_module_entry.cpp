// The entry point of each of korvel-cli's modules (the helper's commands, the project commands):
// korvel-cli loads the module that holds the command asked for and calls this with the command's
// name and the arguments after it.
#include "app/cli_registry.h"

#ifdef _WIN32
#define KORVEL_CLI_MODULE_EXPORT __declspec(dllexport)
#else
#define KORVEL_CLI_MODULE_EXPORT __attribute__((visibility("default")))
#endif

extern "C" KORVEL_CLI_MODULE_EXPORT int korvel_cli_module_run(const char* command, int argc, const char* const* argv) {
    using namespace korvel::cli;
    if (!commands().contains(command)) {
        print_error(std::string("Άγνωστη εντολή: ") + command);
        return 2;
    }
    return run_command(command, std::vector<std::string>(argv, argv + argc));
}
