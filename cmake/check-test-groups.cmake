# Fails when a test suite of PROGRAM is in none of the comma-separated SUITES
# (it would never run), or SUITES names one the program no longer has.
# Run by ctest: cmake -DPROGRAM=… -DSUITES=a,b -P check-test-groups.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${PROGRAM} --gtest_list_tests
                OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${result}):\n${errors}")
endif()
string(REPLACE "," ";" grouped "${SUITES}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites)
foreach(line ${lines})
  # A suite is a line that doesn't start with a space, e.g. "Suite." or
  # "Prefix/Suite.  # TypeParam = int".
  if(line MATCHES "^([^ #][^ ]*)\\.")
    list(APPEND suites "${CMAKE_MATCH_1}")
  endif()
endforeach()
if(NOT suites)
  message(FATAL_ERROR "${PROGRAM} listed no test suites:\n${listing}")
endif()
set(missing ${suites})
set(stale ${grouped})
if(grouped)
  list(REMOVE_ITEM missing ${grouped})
endif()
list(REMOVE_ITEM stale ${suites})
if(missing OR stale)
  list(JOIN missing " " missing)
  list(JOIN stale " " stale)
  message(FATAL_ERROR "test groups of ${PROGRAM} are out of date:\n"
                      "  in no group, never run: ${missing}\n"
                      "  in a group, not in the program: ${stale}")
endif()
list(LENGTH suites count)
message(STATUS "each of the ${count} test suites is in one group")
