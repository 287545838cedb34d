# A helper that shows the start-up and controller set-up dialogs on a real
# display (the screenshot test starts it under Xvfb) and saves what the
# windows show.
add_executable(dialog_screenshot ${CMAKE_CURRENT_LIST_DIR}/screenshot/dialog_screenshot.cpp)
target_include_directories(dialog_screenshot PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(dialog_screenshot PRIVATE app test_support)
set_target_properties(dialog_screenshot PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
add_dependencies(test_app_dialogs dialog_screenshot)
