# The main window's tests, in both themes.
tirven_test(ui_main_window_test
  SOURCES main_window_main.cpp main_window_test.cpp
  DEPS tirven::ui test_subtitle_window Qt6::Test
  XVFB OWN_MAIN)
# The same tests once more in the dark theme (the theme is settled once per process).
gtest_discover_tests(ui_main_window_test
  TEST_PREFIX "dark."
  TEST_LIST ui_main_window_test_dark_TESTS
  WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
  # One variable per property here: a list in ENVIRONMENT would be split into two properties.
  PROPERTIES ENVIRONMENT "TIRVEN_THEME=dark" ENVIRONMENT_MODIFICATION "TIRVEN_SOURCE_DIR=set:${PROJECT_SOURCE_DIR}"
  DISCOVERY_TIMEOUT 60)
set(main_window_dark_labels ${CMAKE_CURRENT_BINARY_DIR}/ui_main_window_test_dark_labels.cmake)
file(WRITE ${main_window_dark_labels} "if(ui_main_window_test_dark_TESTS)\n  set_tests_properties(\${ui_main_window_test_dark_TESTS} PROPERTIES LABELS \"unit;xvfb\")\nendif()\n")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${main_window_dark_labels})

# The closing with a loop that does not stop in time, in a process of its own.
add_executable(main_window_close_helper close_helper.cpp)
target_compile_options(main_window_close_helper PRIVATE ${TIRVEN_WARNINGS})
target_include_directories(main_window_close_helper PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(main_window_close_helper PRIVATE tirven::ui)
add_dependencies(ui_main_window_test main_window_close_helper)

# Starting and stopping the screen watcher from the main window.
tirven_test(ui_screen_watch_test
  SOURCES widget_main.cpp screen_watch_test.cpp own_window_test.cpp
  DEPS tirven::ui test_xvfb test_subtitle_window Qt6::Test
  XVFB OWN_MAIN)
