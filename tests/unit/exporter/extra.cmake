# The declarations are read back with MuPDF's own text extraction.
list(APPEND UNIT_EXTRA_LIBS korvel_mupdf)

# Workbooks are read back from their zip container and their sheet XML. libzip's CMake
# package is broken on this platform, so it comes through pkg-config.
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
find_package(pugixml REQUIRED)
list(APPEND UNIT_EXTRA_LIBS PkgConfig::LIBZIP pugixml::pugixml)

# The calendar files are read back with libical itself.
list(APPEND UNIT_EXTRA_LIBS PkgConfig::LIBICAL)
