// The entry point of korvel-cli's helper module (certify, identity): korvel-cli loads the module
// and calls this with the command's name and the arguments after it.
#include "app/cli_registry.h"

#ifdef _WIN32
#define KORVEL_CLI_HELPER_EXPORT __declspec(dllexport)
#else
#define KORVEL_CLI_HELPER_EXPORT __attribute__((visibility("default")))
#endif

extern "C" KORVEL_CLI_HELPER_EXPORT int korvel_cli_helper_run(const char* command, int argc, const char* const* argv) {
    using namespace korvel::cli;
    if (!commands().contains(command)) {
        print_error(std::string("Άγνωστη εντολή: ") + command);
        return 2;
    }
    return run_command(command, std::vector<std::string>(argv, argv + argc));
}
