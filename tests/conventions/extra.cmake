# The include-direction test scans the source tree itself.
target_compile_definitions(test_conventions PRIVATE CM_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
