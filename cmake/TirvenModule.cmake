# tirven_module(<name> SOURCES ... [DEPS ...]) makes the static library tirven_<name>
# with include root src/, so headers are included as "<module>/<file>.h".
set(TIRVEN_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wconversion -Wno-sign-conversion)

function(tirven_module name)
  cmake_parse_arguments(M "" "" "SOURCES;DEPS" ${ARGN})
  add_library(tirven_${name} STATIC ${M_SOURCES})
  target_include_directories(tirven_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(tirven_${name} PRIVATE ${TIRVEN_WARNINGS})
  target_link_libraries(tirven_${name} PUBLIC ${M_DEPS})
  add_library(tirven::${name} ALIAS tirven_${name})
endfunction()

# tirven_test(<name> SOURCES ... [DEPS ...] [LABELS ...] [XVFB]) makes a GoogleTest
# executable registered with CTest; XVFB tests need an X display (scripts/test gives one).
function(tirven_test name)
  cmake_parse_arguments(T "XVFB" "" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_compile_options(${name} PRIVATE ${TIRVEN_WARNINGS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${T_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  include(GoogleTest)
  set(labels ${T_LABELS})
  if(T_XVFB)
    list(APPEND labels xvfb)
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
    PROPERTIES LABELS "${labels}"
               ENVIRONMENT "TIRVEN_SOURCE_DIR=${PROJECT_SOURCE_DIR};TIRVEN_BINARY_DIR=${PROJECT_BINARY_DIR}"
    DISCOVERY_TIMEOUT 60)
endfunction()
