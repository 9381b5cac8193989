# Cross-compiling for 64-bit Windows with Debian's mingw-w64. The -posix compilers are the ones
# whose libstdc++ has std::thread and std::mutex (the -win32 ones lack them).
#
# KORVEL_WINDOWS_PREFIX: the dependency prefix of scripts/windows-deps (Qt, MuPDF, Tesseract, ...).
# Its libraries, headers, CMake packages and pkg-config files are searched; Qt's build tools
# (moc, uic, rcc) are the build machine's own (QT_HOST_PATH).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${_mingw}-windres)

# Passed on to the try_compile projects CMake configures on its own.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KORVEL_WINDOWS_PREFIX)

# Windows libraries and headers only from the cross sysroot and the prefix, never from the build
# machine.
set(CMAKE_FIND_ROOT_PATH /usr/${_mingw})
if(KORVEL_WINDOWS_PREFIX)
    list(APPEND CMAKE_FIND_ROOT_PATH ${KORVEL_WINDOWS_PREFIX})
    list(APPEND CMAKE_PREFIX_PATH ${KORVEL_WINDOWS_PREFIX})
    set(QT_HOST_PATH /usr CACHE PATH "")
    set(QT_HOST_PATH_CMAKE_DIR /usr/lib/${CMAKE_HOST_SYSTEM_PROCESSOR}-linux-gnu/cmake CACHE PATH "")
    # pkg-config answers for the prefix only.
    set(ENV{PKG_CONFIG_LIBDIR} ${KORVEL_WINDOWS_PREFIX}/lib/pkgconfig:${KORVEL_WINDOWS_PREFIX}/share/pkgconfig)
    set(ENV{PKG_CONFIG_PATH} "")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Run the test programs through Wine when CMake or CTest needs to.
find_program(KORVEL_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(KORVEL_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${KORVEL_WINE})
endif()
