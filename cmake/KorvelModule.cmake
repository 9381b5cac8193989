# One library per src/ folder. Sources are globbed so that new files need no edit here;
# the folder name gives the target name korvel_<folder> and the alias korvel::<folder>.
function(korvel_module name)
    cmake_parse_arguments(ARG "" "" "PUBLIC_DEPS;PRIVATE_DEPS;EXCLUDE" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    foreach(pattern IN LISTS ARG_EXCLUDE)
        list(FILTER sources EXCLUDE REGEX "${pattern}")
    endforeach()
    if(NOT sources)
        # A folder whose first file has not landed yet still gives a linkable target.
        set(sources ${CMAKE_CURRENT_BINARY_DIR}/empty_${name}.cpp)
        file(WRITE ${sources} "// placeholder until the folder has sources\n")
    endif()
    add_library(korvel_${name} STATIC ${sources})
    add_library(korvel::${name} ALIAS korvel_${name})
    target_include_directories(korvel_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(korvel_${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# A GoogleTest executable whose cases are registered with CTest one by one. CUSTOM_MAIN: the
# sources bring their own main (GUI tests create a QApplication first).
function(korvel_test name)
    cmake_parse_arguments(ARG "CUSTOM_MAIN" "" "SOURCES;LIBS;ENV" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock Qt6::Core)
    if(NOT ARG_CUSTOM_MAIN)
        target_link_libraries(${name} PRIVATE GTest::gtest_main)
    endif()
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
    target_compile_definitions(${name} PRIVATE
        KORVEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}" KORVEL_BINARY_DIR="${PROJECT_BINARY_DIR}"
        KORVEL_DATA_DIR="${KORVEL_DATA_DIR}")
    if(CMAKE_CROSSCOMPILING)
        # Listing the cases would start Wine once per binary; scripts/test-windows runs each whole.
        add_test(NAME ${name} COMMAND ${name})
        set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${ARG_ENV}")
    else()
        gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
            PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${ARG_ENV}")
    endif()
endfunction()

# A private module (Linux): a library loaded with dlopen by the action that needs it, never linked,
# so that its dependency tree costs nothing at start-up. Modules are built into one folder that
# every target's build RPATH names and installed into the private library folder that the
# programs' RPATH names, so platform/native_module finds them by file name in both.
set(KORVEL_MODULE_DIR ${PROJECT_BINARY_DIR}/src)
list(APPEND CMAKE_BUILD_RPATH ${KORVEL_MODULE_DIR})
#
# LINKS_ONLY: a module with no code of its own that only links LIBS; the programs take those
# libraries' functions from it (a lookup through a module's handle also searches what it links).
function(korvel_private_module target)
    cmake_parse_arguments(ARG "LINKS_ONLY" "OUTPUT_NAME" "SOURCES;LIBS" ${ARGN})
    if(ARG_LINKS_ONLY)
        set(ARG_SOURCES ${PROJECT_SOURCE_DIR}/src/core/modules/links_only_module.cpp)
    endif()
    add_library(${target} MODULE ${ARG_SOURCES})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} PRIVATE ${ARG_LIBS})
    # Only the C entry points are exported; the static libraries' symbols stay inside.
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${ARG_OUTPUT_NAME}
        LIBRARY_OUTPUT_DIRECTORY ${KORVEL_MODULE_DIR}
        CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON INSTALL_RPATH "$ORIGIN")
    if(ARG_LINKS_ONLY)
        target_link_options(${target} PRIVATE -Wl,--no-as-needed)
    else()
        target_link_options(${target} PRIVATE -Wl,--exclude-libs,ALL -Wl,--as-needed)
    endif()
    set_property(GLOBAL APPEND PROPERTY KORVEL_PRIVATE_MODULES ${target})
endfunction()
