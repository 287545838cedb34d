# The game's entry built as a helper program, started by the instance tests
# as a second copy of the game.
add_executable(framework_instance_probe ${CMAKE_SOURCE_DIR}/app/main.cpp)
target_include_directories(framework_instance_probe PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(framework_instance_probe PRIVATE platform_main app)
set_target_properties(framework_instance_probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
add_dependencies(test_app_framework framework_instance_probe)
