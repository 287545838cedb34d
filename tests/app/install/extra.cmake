# The install is tried on the built game with its data and its icon; the test
# runs `cmake --install` on this build.
add_dependencies(test_app_install courtmarch sample_data desktop_icon)
target_compile_definitions(test_app_install PRIVATE CM_CMAKE_COMMAND="${CMAKE_COMMAND}" CM_BUILD_DIR="${CMAKE_BINARY_DIR}")
