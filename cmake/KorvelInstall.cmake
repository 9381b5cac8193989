# The installed layout and the Debian package.
#
#   bin/                     korvel, kyvra-basic, kyvra-pro, korvel-cli
#   lib/korvel/              the private MuPDF library, found by the programs through their RPATH,
#                            and the modules loaded on demand (recognition, HTTP, korvel-cli's helper
#                            commands)
#   share/korvel/            categories.json (the programs look in <program folder>/../share/korvel)
#   share/korvel/guide/      the user guide, HTML pages and pictures (installed by docs/guide)
#   share/applications/      one desktop entry per window program
#   share/icons/hicolor/     one scalable icon per window program
#   share/metainfo/          AppStream metainfo of the lesson book
#
# Targets are referred to by name, so this file only needs them to exist when it is included.

include(GNUInstallDirs)

set(KORVEL_PROGRAMS korvel kyvra-basic kyvra-pro korvel-cli)
set(KORVEL_PRIVATE_LIBDIR ${CMAKE_INSTALL_LIBDIR}/korvel)
if(NOT WIN32)
    # Debian's GNUInstallDirs gives lib/<multiarch> under /usr; a private library belongs in
    # lib/<package> whatever the architecture.
    set(KORVEL_PRIVATE_LIBDIR lib/korvel)
endif()

if(NOT WIN32)
    # Relative to the program, so the tree works wherever it is unpacked (a package root, a
    # temporary folder in the tests) and never reaches back into the build tree.
    file(RELATIVE_PATH _korvel_bin_to_lib /${CMAKE_INSTALL_BINDIR} /${KORVEL_PRIVATE_LIBDIR})
    set_target_properties(${KORVEL_PROGRAMS} PROPERTIES INSTALL_RPATH "$ORIGIN/${_korvel_bin_to_lib}")
endif()

if(WIN32)
    # The window programs start without a console window; korvel-cli stays a console program.
    set_target_properties(korvel kyvra-basic kyvra-pro PROPERTIES WIN32_EXECUTABLE ON)
endif()
install(TARGETS ${KORVEL_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Whichever of our libraries are built shared (MuPDF's always is, off Windows) go beside each other
# in the private folder; static ones are inside the programs already.
set(KORVEL_SHARED_LIBRARY_DIRS)
foreach(library korvel_mupdf korvel_core korvel_dee korvel_storage korvel_exporter korvel_platform korvel_helper
                korvel_ui)
    if(TARGET ${library})
        get_target_property(_type ${library} TYPE)
        if(_type STREQUAL "SHARED_LIBRARY")
            install(TARGETS ${library} LIBRARY DESTINATION ${KORVEL_PRIVATE_LIBDIR}
                RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
            if(NOT WIN32)
                set_target_properties(${library} PROPERTIES INSTALL_RPATH "$ORIGIN")
            endif()
            get_target_property(_dir ${library} BINARY_DIR)
            list(APPEND KORVEL_SHARED_LIBRARY_DIRS ${_dir})
        endif()
    endif()
endforeach()
# The private modules (loaded when an action needs them) and korvel-cli's helper module.
get_property(_korvel_modules GLOBAL PROPERTY KORVEL_PRIVATE_MODULES)
# A module is a library artifact even on Windows, where korvel-cli looks for its own beside itself.
set(_korvel_module_dir ${KORVEL_PRIVATE_LIBDIR})
if(WIN32)
    set(_korvel_module_dir ${CMAKE_INSTALL_BINDIR})
endif()
foreach(module ${_korvel_modules} korvel_cli_helper korvel_cli_project)
    install(TARGETS ${module} LIBRARY DESTINATION ${_korvel_module_dir})
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/data/categories.json DESTINATION ${CMAKE_INSTALL_DATADIR}/korvel)

if(NOT WIN32)
    set(_desktop ${PROJECT_SOURCE_DIR}/data/desktop)
    foreach(id gr.korvel.Korvel gr.korvel.KyvraBasic gr.korvel.KyvraPro)
        install(FILES ${_desktop}/${id}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
        install(FILES ${_desktop}/${id}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
    endforeach()
    install(FILES ${_desktop}/gr.korvel.Korvel.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()

# --- Debian package ----------------------------------------------------------------------------

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvel)
set(CPACK_PACKAGE_VENDOR "Korvel")
set(CPACK_PACKAGE_CONTACT "Korvel <korvel@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Βιβλίο μαθημάτων και βοηθός πιστοποίησης για σχολές οδηγών")
set(CPACK_PACKAGE_DESCRIPTION
    "Korvel Vazaro Dazav: the lesson book of a Greek driving school (DEE cards, theory and practice\nprograms, signed declarations) and the certification helper for the declarations.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# gzip: the package is built by every test run, and xz costs far more time than the few
# megabytes it saves here.
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
# The shared libraries the programs link (Qt, libcurl, HarfBuzz, libxlsxwriter, libsodium,
# Tesseract, ...) become dependencies through dpkg-shlibdeps; the private MuPDF library is ours.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${KORVEL_SHARED_LIBRARY_DIRS})
# Greek recognition needs the trained data, which no library pulls in; the helper drives a
# browser through its WebDriver, and either of these brings one with its driver.
# The declarations embed a system font that covers Greek, and the windows need Qt's platform
# plugins, which Qt's own libraries only recommend.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "tesseract-ocr-ell, tesseract-ocr-eng, qt6-qpa-plugins, fonts-dejavu-core | fonts-liberation2")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "chromium-driver | firefox-esr, fonts-symbola")

include(CPack)
