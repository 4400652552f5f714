# Compiles one-line probes with the very command that builds a module's sources (taken from
# compile_commands.json): a probe that includes a header of a module it links must compile, one that
# includes a header of a module above it or beside it must fail because the header is not found.

# module, module whose header the probe includes, seen or refused
set(cases
  "overlay overlay seen"
  "overlay engine seen"
  "engine text seen"
  "ui watcher seen"
  "app ui seen"
  "worker loop seen"
  "watcher loop seen"
  "overlay watcher seen"
  "config platform refused"
  "platform engine refused"
  "text worker refused"
  "text engine refused"
  "loop worker refused"
  "loop config refused"
  "watcher worker refused"
  "overlay worker refused"
  "engine worker refused"
  "worker overlay refused"
  "worker watcher refused"
  "overlay ui refused"
  "watcher ui refused"
  "remote worker refused"
  "psmode ui refused"
  "splash ui refused")

file(READ ${COMPILE_COMMANDS} commands)
string(JSON count LENGTH "${commands}")
math(EXPR last "${count} - 1")

# The compile command of the first source file under src/<module>/, and the folder it runs in.
function(module_command module out_args out_dir)
  foreach(i RANGE ${last})
    string(JSON file GET "${commands}" ${i} file)
    if(file MATCHES "^${SOURCE_DIR}/src/${module}/[^/]+\\.cpp$")
      string(JSON command GET "${commands}" ${i} command)
      string(JSON dir GET "${commands}" ${i} directory)
      separate_arguments(args UNIX_COMMAND "${command}")
      set(${out_args} "${args}" PARENT_SCOPE)
      set(${out_dir} "${dir}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "no source of the module ${module} in ${COMPILE_COMMANDS}")
endfunction()

# The command with the probe in place of the source, checked only: no launcher, object or depfile.
function(probe_command args probe out)
  set(result)
  set(skip FALSE)
  foreach(arg ${args})
    if(skip)
      set(skip FALSE)
    elseif(arg MATCHES "ccache$" AND NOT result)
    elseif(arg STREQUAL "-o" OR arg STREQUAL "-c" OR arg STREQUAL "-MT" OR arg STREQUAL "-MF")
      set(skip TRUE)
    elseif(arg STREQUAL "-MD")
    else()
      list(APPEND result "${arg}")
    endif()
  endforeach()
  list(APPEND result -fsyntax-only ${probe})
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${PROBE_DIR})
set(failures)
foreach(case ${cases})
  separate_arguments(case)
  list(GET case 0 module)
  list(GET case 1 other)
  list(GET case 2 expected)
  file(GLOB headers RELATIVE ${SOURCE_DIR}/src ${SOURCE_DIR}/src/${other}/*.h)
  list(SORT headers)
  list(GET headers 0 header)
  # A folder of its own per probe: a quoted include looks first beside the including file.
  set(probe ${PROBE_DIR}/${module}_${other}/probe.cpp)
  file(WRITE ${probe} "#include \"${header}\"\n")
  module_command(${module} args dir)
  probe_command("${args}" ${probe} command)
  execute_process(COMMAND ${command} WORKING_DIRECTORY ${dir} RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET)
  string(REGEX MATCH "fatal error: ${header}: No such file or directory" not_found "${err}")
  if(expected STREQUAL "seen" AND rc EQUAL 0)
    message(STATUS "${module} sees ${header}")
  elseif(expected STREQUAL "refused" AND NOT rc EQUAL 0 AND not_found)
    message(STATUS "${module} does not see ${header}")
  else()
    list(APPEND failures "${module} including ${header}: expected ${expected}, compiler exit ${rc}:\n${err}")
  endif()
endforeach()
if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
