# Runs a desktop-integration validator on a source file and fails when it
# complains. Usage:
#   cmake -DTOOL=<program> -DPACKAGE=<debian package> -P RunValidator.cmake -- <args>...
# The program is looked up here, when the test runs, not at configure time, so
# installing it later is enough and a stale cache entry cannot hide it. A
# missing validator is a failure, not a skip: an unchecked file would pass
# silently.

find_program(tool_path "${TOOL}" NO_CACHE)
if(NOT tool_path)
  message(FATAL_ERROR "${TOOL} is not installed; install the Debian package "
                      "'${PACKAGE}' (scripts/setup.sh test does this).")
endif()

set(args "")
set(after_separator FALSE)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE ${last})
  if(after_separator)
    list(APPEND args "${CMAKE_ARGV${i}}")
  elseif(CMAKE_ARGV${i} STREQUAL "--")
    set(after_separator TRUE)
  endif()
endforeach()

execute_process(COMMAND "${tool_path}" ${args} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${TOOL} rejected the file (exit status ${result}).")
endif()
