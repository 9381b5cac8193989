# Debian ships MuPDF only as static archives with a stale pkg-config file, so the
# libraries MuPDF itself needs are listed here by hand. The Windows prefix (scripts/windows-deps)
# has the same archives, built without gumbo (only HTML and EPUB need it); a library it lacks
# is simply left out.
find_path(MuPDF_INCLUDE_DIR NAMES mupdf/fitz.h)
find_library(MuPDF_LIBRARY NAMES libmupdf.a mupdf)
find_library(MuPDF_THIRD_LIBRARY NAMES libmupdf-third.a mupdf-third)

set(_mupdf_deps mujs gumbo openjp2 jbig2dec jpeg freetype harfbuzz z)
if(NOT WIN32)
    list(APPEND _mupdf_deps m)
endif()
set(MuPDF_DEPENDENCIES)
foreach(_dep IN LISTS _mupdf_deps)
    find_library(MuPDF_DEP_${_dep} NAMES ${_dep})
    if(MuPDF_DEP_${_dep})
        list(APPEND MuPDF_DEPENDENCIES ${MuPDF_DEP_${_dep}})
    else()
        set(MuPDF_MISSING_DEP ${_dep})
    endif()
endforeach()

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(MuPDF REQUIRED_VARS MuPDF_INCLUDE_DIR MuPDF_LIBRARY MuPDF_THIRD_LIBRARY)

if(MuPDF_FOUND AND NOT TARGET MuPDF::static)
    add_library(MuPDF::static INTERFACE IMPORTED)
    set_target_properties(MuPDF::static PROPERTIES
        INTERFACE_INCLUDE_DIRECTORIES "${MuPDF_INCLUDE_DIR}"
        INTERFACE_LINK_LIBRARIES "-Wl,--whole-archive;${MuPDF_LIBRARY};${MuPDF_THIRD_LIBRARY};-Wl,--no-whole-archive;${MuPDF_DEPENDENCIES}")
endif()
mark_as_advanced(MuPDF_INCLUDE_DIR MuPDF_LIBRARY MuPDF_THIRD_LIBRARY)
