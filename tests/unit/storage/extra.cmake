# The crash test runs a helper program that rewrites the settings and a project file until it
# is killed.
add_executable(storage_crash_writer ${CMAKE_CURRENT_LIST_DIR}/crash_writer/crash_writer.cpp)
target_link_libraries(storage_crash_writer PRIVATE korvel::storage)
set_target_properties(storage_crash_writer PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
list(APPEND UNIT_EXTRA_LIBS korvel::core)
