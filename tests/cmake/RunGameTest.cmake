# Runs the game once and checks its exit code and what it says on stderr.
#
#   cmake -DGAME=exe -DARGS="--a;b" [-DUNSET="VAR;VAR"] -DEXPECT_RC=1 -DEXPECT_STDERR=regex -P RunGameTest.cmake
cmake_minimum_required(VERSION 3.20)

set(unset_args)
foreach(var ${UNSET})
  list(APPEND unset_args "--unset=${var}")
endforeach()
execute_process(COMMAND "${CMAKE_COMMAND}" -E env ${unset_args} "${GAME}" ${ARGS}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
message(STATUS "exit ${rc}; stderr:\n${err}")
if(NOT rc STREQUAL "${EXPECT_RC}")
  message(FATAL_ERROR "expected exit code ${EXPECT_RC}, got ${rc}\nstdout:\n${out}")
endif()
if(NOT err MATCHES "${EXPECT_STDERR}")
  message(FATAL_ERROR "stderr does not say what it should (${EXPECT_STDERR})")
endif()
