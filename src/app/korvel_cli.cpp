// korvel-cli: one command per run. The light commands (read-dee, validate, fingerprint, the
// exports) are linked in; the certification helper's commands come from the helper module,
// loaded only when one of them is asked for. No QCoreApplication: no command needs an event loop,
// and its start-up (locale, plugin paths) would be paid by every run.
#include "app/cli_registry.h"
#include "core/c_locale.h"

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

namespace fs = std::filesystem;
using korvel::cli::print_error;

// The helper module's commands; named here so that the usage lists them.
const std::set<std::string> HELPER_COMMANDS = {"certify", "identity"};

fs::path program_folder() {
#ifdef _WIN32
    std::wstring buffer(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    buffer.resize(length);
    return fs::path(buffer).parent_path();
#else
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : self.parent_path();
#endif
}

// Beside the program in the build tree and on Windows; in the private library folder once
// installed on Linux.
std::vector<fs::path> helper_module_candidates() {
    const fs::path folder = program_folder();
    const fs::path file = KORVEL_CLI_HELPER_FILE;
    return {folder / file, folder / KORVEL_CLI_HELPER_INSTALLED_DIR / file};
}

int run_helper_command(const std::string& name, int argc, char** argv) {
    std::string failures;
    for (const fs::path& candidate : helper_module_candidates()) {
        std::error_code error;
        if (!fs::is_regular_file(candidate, error)) {
            continue;
        }
#ifdef _WIN32
        HMODULE module = LoadLibraryW(candidate.wstring().c_str());
        auto* entry = module != nullptr
                          ? reinterpret_cast<KorvelCliHelperEntry*>(GetProcAddress(module, KORVEL_CLI_HELPER_ENTRY))
                          : nullptr;
        if (entry == nullptr) {
            failures += "\n" + candidate.string() + ": σφάλμα " + std::to_string(GetLastError());
            continue;
        }
#else
        void* module = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        auto* entry = module != nullptr
                          ? reinterpret_cast<KorvelCliHelperEntry*>(dlsym(module, KORVEL_CLI_HELPER_ENTRY))
                          : nullptr;
        if (entry == nullptr) {
            failures += "\n" + std::string(dlerror());
            continue;
        }
#endif
        // The module stays loaded until the process ends: what it started may still be running
        // in atexit handlers and thread-local destructors.
        return entry(name.c_str(), argc - 2, argv + 2);
    }
    print_error("Η εντολή " + name + " χρειάζεται τη μονάδα του βοηθού πιστοποίησης (" +
                std::string(KORVEL_CLI_HELPER_FILE) + "), που δεν βρέθηκε ή δεν φορτώθηκε δίπλα στο korvel-cli." +
                failures);
    return 1;
}

// Qt compiles every regular expression to machine code before its first match. A command runs
// each of its few patterns over one small text, where compiling costs more than it saves.
void interpret_regular_expressions() {
    if (std::getenv("QT_ENABLE_REGEXP_JIT") == nullptr) {
#ifdef _WIN32
        _putenv_s("QT_ENABLE_REGEXP_JIT", "0");
#else
        setenv("QT_ENABLE_REGEXP_JIT", "0", 0);
#endif
    }
}

} // namespace

int main(int argc, char** argv) {
    using namespace korvel::cli;
    // Numbers read and written stay C whatever the user's locale (libraries below us use printf).
    korvel::use_c_numeric_locale();
    const std::string name = argc >= 2 ? argv[1] : "";
    if (HELPER_COMMANDS.contains(name)) {
        return run_helper_command(name, argc, argv);
    }
    if (argc < 2 || !commands().contains(name)) {
        std::set<std::string> names = HELPER_COMMANDS;
        for (const auto& [command, run] : commands()) {
            names.insert(command);
        }
        std::string usage = "Χρήση: korvel-cli ΕΝΤΟΛΗ [ορίσματα]\nΕντολές:";
        for (const std::string& command : names) {
            usage += " " + command;
        }
        if (argc >= 2) {
            print_error("Άγνωστη εντολή: " + name);
        }
        print_error(usage);
        return EXIT_BAD_INPUT;
    }
    interpret_regular_expressions();
    return run_command(name, std::vector<std::string>(argv + 2, argv + argc));
}
