# Fails when a test in BUILD_DIR is not named as a reader would name it: words of letters,
# digits and underscores joined by "/" or ".". Catches printed parameters (byte dumps, which
# also change from build to build) creeping into the names of parameterised cases.

execute_process(COMMAND "${CMAKE_CTEST_COMMAND}" --show-only=json-v1
                WORKING_DIRECTORY "${BUILD_DIR}"
                OUTPUT_VARIABLE listing RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "ctest could not list the tests of ${BUILD_DIR} (exit status ${result}).")
endif()

string(JSON count LENGTH "${listing}" tests)
if(count EQUAL 0)
  message(FATAL_ERROR "ctest lists no tests in ${BUILD_DIR}.")
endif()
math(EXPR last "${count} - 1")
set(unreadable "")
foreach(i RANGE ${last})
  string(JSON name GET "${listing}" tests ${i} name)
  if(NOT name MATCHES "^[A-Za-z0-9_]+([./][A-Za-z0-9_]+)*$")
    string(SUBSTRING "${name}" 0 160 shown)
    list(APPEND unreadable "${shown}")
  endif()
endforeach()
if(unreadable)
  string(REPLACE ";" "\n  " unreadable "${unreadable}")
  message(FATAL_ERROR "Tests whose names are not readable case names:\n  ${unreadable}")
endif()
