# A program on the platform's process entry, started by the entry tests.
add_executable(win32_entry_probe ${CMAKE_CURRENT_LIST_DIR}/probe/entry_probe.cpp)
target_include_directories(win32_entry_probe PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(win32_entry_probe PRIVATE platform_main platform)
set_target_properties(win32_entry_probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/win32_probe)
add_dependencies(test_platform_win32 win32_entry_probe)
