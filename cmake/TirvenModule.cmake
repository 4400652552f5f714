# tirven_module(<name> SOURCES ... [DEPS ...]) makes the static library tirven_<name>. Its headers are
# included as "<name>/<file>.h" through an include root of its own (see tirven_include_root), which
# travels with target_link_libraries: a module sees its own headers and those of the modules it links,
# never the rest of src/.
set(TIRVEN_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wconversion -Wno-sign-conversion)

# tirven_include_root(<module> <variable>) sets <variable> to the folder build/include/<module>, which
# holds only the link <module> → src/<module>.
function(tirven_include_root module variable)
  set(root ${PROJECT_BINARY_DIR}/include/${module})
  set(target ${PROJECT_SOURCE_DIR}/src/${module})
  set(link ${root}/${module})
  if(IS_SYMLINK ${link})
    file(READ_SYMLINK ${link} current)
  endif()
  if(NOT current STREQUAL target)
    file(MAKE_DIRECTORY ${root})
    file(REMOVE ${link})
    file(CREATE_LINK ${target} ${link} SYMBOLIC)
  endif()
  set(${variable} ${root} PARENT_SCOPE)
endfunction()

function(tirven_module name)
  cmake_parse_arguments(M "" "" "SOURCES;DEPS" ${ARGN})
  add_library(tirven_${name} STATIC ${M_SOURCES})
  tirven_include_root(${name} root)
  target_include_directories(tirven_${name} PUBLIC ${root})
  target_compile_options(tirven_${name} PRIVATE ${TIRVEN_WARNINGS})
  target_link_libraries(tirven_${name} PUBLIC ${M_DEPS})
  add_library(tirven::${name} ALIAS tirven_${name})
endfunction()

# tirven_test(<name> SOURCES ... [DEPS ...] [LABELS ...] [XVFB] [OWN_MAIN]) makes a GoogleTest
# executable registered with CTest; XVFB tests need an X display and run each on a private one;
# OWN_MAIN tests bring their own main() (to make a Qt application first). A test sees the headers of
# the modules it links and the test helpers under tests/ ("support/<file>.h", "<module>/<file>.h").
# Tests run in the build folder, with the checkout in the environment variable TIRVEN_SOURCE_DIR.
function(tirven_test name)
  cmake_parse_arguments(T "XVFB;OWN_MAIN" "" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_compile_options(${name} PRIVATE ${TIRVEN_WARNINGS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${T_DEPS} GTest::gtest GTest::gmock)
  if(NOT T_OWN_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  include(GoogleTest)
  set(labels unit ${T_LABELS})
  if(T_XVFB)
    list(APPEND labels xvfb)
    set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR $<TARGET_FILE:test_own_display>)
    add_dependencies(${name} test_own_display)
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
    PROPERTIES ENVIRONMENT "TIRVEN_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
    DISCOVERY_TIMEOUT 60)
  # The discovery's PROPERTIES would split a list of labels into key-value pairs, so the labels
  # are set on the discovered tests afterwards.
  set(label_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
  file(WRITE ${label_file} "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${labels}\")\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${label_file})
endfunction()
