# Translation runs from the main window: start and stop, lines, the second region, area picking
# and console mode.
tirven_test(ui_run_control_test
  SOURCES run_control_main.cpp run_control_test.cpp
  DEPS tirven::ui test_xvfb test_subtitle_window Qt6::Test
  XVFB OWN_MAIN)

# The history page on its own, in both themes.
tirven_test(ui_history_page_test
  SOURCES widget_main.cpp history_page_test.cpp
  DEPS tirven::ui test_xvfb test_subtitle_window Qt6::Test
  XVFB OWN_MAIN)
tirven_dark_tests(ui_history_page_test)

# Picking on a screen scaled by 1.5: logical and physical rectangles.
tirven_test(ui_area_pick_scaled_test
  SOURCES run_control_main.cpp area_pick_scaled_test.cpp
  DEPS tirven::ui test_xvfb test_subtitle_window Qt6::Test
  XVFB OWN_MAIN)
target_compile_definitions(ui_area_pick_scaled_test PRIVATE RUN_CONTROL_SCALE=1.5)

# The whole road of a line from the screen to the overlay, under openbox, with the real grabber
# and OCR and a generated translation model.
tirven_test(ui_run_e2e_test
  SOURCES run_e2e_main.cpp run_e2e_test.cpp
  DEPS tirven::ui test_openbox test_xvfb test_subtitle_window Qt6::Test
  XVFB OWN_MAIN)
target_compile_definitions(ui_run_e2e_test PRIVATE TIRVEN_SOURCE_DIR_DEFAULT="${PROJECT_SOURCE_DIR}")

# Our own windows over the strip are never read: under openbox, with xcompmgr, and the fallback
# without composition.
foreach(variant plain composited fallback)
  set(suite CaptureEndToEnd)
  if(variant STREQUAL "composited")
    set(suite CaptureEndToEndComposited)
  elseif(variant STREQUAL "fallback")
    set(suite CaptureEndToEndFallback)
  endif()
  tirven_test(ui_capture_e2e_${variant}_test
    SOURCES capture_e2e_main.cpp capture_e2e_test.cpp
    DEPS tirven::ui test_openbox test_xvfb test_subtitle_window Qt6::Test
    XVFB OWN_MAIN)
  target_compile_definitions(ui_capture_e2e_${variant}_test PRIVATE TIRVEN_SOURCE_DIR_DEFAULT="${PROJECT_SOURCE_DIR}"
    CAPTURE_COMPOSITOR=$<STREQUAL:${variant},composited> CAPTURE_FALLBACK=$<STREQUAL:${variant},fallback>
    CAPTURE_SUITE=${suite})
endforeach()
