# The main window's tests, in both themes.
tirven_test(ui_main_window_test
  SOURCES main_window_main.cpp main_window_test.cpp settings_window_test.cpp
  DEPS tirven::ui test_subtitle_window Qt6::Test
  XVFB OWN_MAIN)
tirven_dark_tests(ui_main_window_test)

# The closing with a loop that does not stop in time, in a process of its own.
add_executable(main_window_close_helper close_helper.cpp)
target_compile_options(main_window_close_helper PRIVATE ${TIRVEN_WARNINGS})
target_include_directories(main_window_close_helper PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(main_window_close_helper PRIVATE tirven::ui)
add_dependencies(ui_main_window_test main_window_close_helper)

# Starting and stopping the screen watcher from the main window.
tirven_test(ui_screen_watch_test
  SOURCES widget_main.cpp screen_watch_test.cpp own_window_test.cpp
  DEPS tirven::ui test_xvfb test_subtitle_window Qt6::Test
  XVFB OWN_MAIN)
