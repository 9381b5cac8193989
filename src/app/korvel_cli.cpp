// korvel-cli: one command per run. read-dee is linked in; the other commands come from the module
// that holds them (the certification helper's, the project commands'), loaded only when one of
// them is asked for. No QCoreApplication: no command needs an event loop, and its start-up
// (locale, plugin paths) would be paid by every run.
#include "app/cli_registry.h"
#include "core/c_locale.h"

#include <cstdlib>
#include <filesystem>
#include <map>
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

// The modules' commands; named here so that the usage lists them and a command finds its module.
struct Module {
    const char* file;
    const char* purpose; // for the message when the module is missing
};
const Module HELPER_MODULE{KORVEL_CLI_HELPER_FILE, "τη μονάδα του βοηθού πιστοποίησης"};
const Module PROJECT_MODULE{KORVEL_CLI_PROJECT_FILE, "τη μονάδα των εντολών έργου"};
const std::map<std::string, const Module*> MODULE_COMMANDS = {
    {"certify", &HELPER_MODULE},        {"identity", &HELPER_MODULE},
    {"validate", &PROJECT_MODULE},      {"fingerprint", &PROJECT_MODULE},
    {"export-theory", &PROJECT_MODULE}, {"export-practice", &PROJECT_MODULE},
    {"export-xlsx", &PROJECT_MODULE},   {"export-practice-xlsx", &PROJECT_MODULE},
    {"register", &PROJECT_MODULE},      {"conflicts", &PROJECT_MODULE},
    {"agenda", &PROJECT_MODULE},
};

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
std::vector<fs::path> module_candidates(const fs::path& file) {
    const fs::path folder = program_folder();
    return {folder / file, folder / KORVEL_CLI_MODULES_INSTALLED_DIR / file};
}

int run_module_command(const Module& owner, const std::string& name, int argc, char** argv) {
    std::string failures;
    for (const fs::path& candidate : module_candidates(owner.file)) {
        std::error_code error;
        if (!fs::is_regular_file(candidate, error)) {
            continue;
        }
#ifdef _WIN32
        HMODULE module = LoadLibraryW(candidate.wstring().c_str());
        auto* entry = module != nullptr
                          // Through void (*)(): FARPROC names no real signature.
                          ? reinterpret_cast<KorvelCliModuleEntry*>(
                                reinterpret_cast<void (*)()>(GetProcAddress(module, KORVEL_CLI_MODULE_ENTRY)))
                          : nullptr;
        if (entry == nullptr) {
            failures += "\n" + candidate.string() + ": σφάλμα " + std::to_string(GetLastError());
            continue;
        }
#else
        void* module = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        auto* entry = module != nullptr
                          ? reinterpret_cast<KorvelCliModuleEntry*>(dlsym(module, KORVEL_CLI_MODULE_ENTRY))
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
    print_error("Η εντολή " + name + " χρειάζεται " + owner.purpose + " (" + std::string(owner.file) +
                "), που δεν βρέθηκε ή δεν φορτώθηκε δίπλα στο korvel-cli." + failures);
    return 1;
}

// Qt, which the modules' commands use, compiles every regular expression to machine code before
// its first match. A command runs each of its few patterns over one small text, where compiling
// costs more than it saves.
void interpret_regular_expressions() {
    if (std::getenv("QT_ENABLE_REGEXP_JIT") == nullptr) {
#ifdef _WIN32
        _putenv_s("QT_ENABLE_REGEXP_JIT", "0");
#else
        setenv("QT_ENABLE_REGEXP_JIT", "0", 0);
#endif
    }
}

// The identity command may read a scanned page with Debian's Tesseract, whose OpenMP threads spin
// for work: on two cores a page took three times as long as on one thread. Set before any thread
// starts, as the programs do through platform::limit_recognition_threads (which korvel-cli does
// not link); a limit the user set is kept.
void recognise_on_one_thread() {
#ifndef _WIN32
    setenv("OMP_THREAD_LIMIT", "1", 0);
#endif
}

} // namespace

int main(int argc, char** argv) {
    using namespace korvel::cli;
    recognise_on_one_thread();
    // Numbers read and written stay C whatever the user's locale (libraries below us use printf).
    korvel::use_c_numeric_locale();
    const std::string name = argc >= 2 ? argv[1] : "";
    interpret_regular_expressions();
    if (const auto module = MODULE_COMMANDS.find(name); module != MODULE_COMMANDS.end()) {
        return run_module_command(*module->second, name, argc, argv);
    }
    if (argc < 2 || !commands().contains(name)) {
        std::set<std::string> names;
        for (const auto& [command, owner] : MODULE_COMMANDS) {
            names.insert(command);
        }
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
    return run_command(name, std::vector<std::string>(argv + 2, argv + argc));
}
