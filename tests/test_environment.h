#pragma once

// Environment variables set and cleared by tests, on Linux and on Windows (which has no setenv).

#include <cstdlib>
#include <string>

namespace korvel::test {

inline void set_env(const char* name, const std::string& value) {
#ifdef _WIN32
    _putenv_s(name, value.c_str());
#else
    ::setenv(name, value.c_str(), 1);
#endif
}

inline void unset_env(const char* name) {
#ifdef _WIN32
    // An empty value removes the variable on Windows.
    _putenv_s(name, "");
#else
    ::unsetenv(name);
#endif
}

} // namespace korvel::test
