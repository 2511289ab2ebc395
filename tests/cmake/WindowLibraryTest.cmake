# The executable without its window library beside it: headless it plays as ever (it loads no
# window library), and asked for a window it says which files it tried and names --headless.
#
#   cmake -DGAME=exe -DWORK_DIR=dir -P WindowLibraryTest.cmake
cmake_minimum_required(VERSION 3.20)

set(lonely "${WORK_DIR}/window-library-test")
file(REMOVE_RECURSE "${lonely}")
file(MAKE_DIRECTORY "${lonely}/bin")
file(COPY "${GAME}" DESTINATION "${lonely}/bin")
set(game "${lonely}/bin/jumpgame")

execute_process(COMMAND "${game}" --headless --frames 30 --data-dir "${lonely}/data"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "headless, the game must not need its window library; exit ${rc}:\n${err}")
endif()

execute_process(COMMAND "${game}" --frames 1 --data-dir "${lonely}/data"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
message(STATUS "exit ${rc}; stderr:\n${err}")
file(REMOVE_RECURSE "${lonely}")
if(NOT rc EQUAL 1)
  message(FATAL_ERROR "expected exit code 1 without the window library, got ${rc}")
endif()
if(NOT err MATCHES "the window library does not load \\(${lonely}/bin/jumpgame-window.so: no such file; .*jumpgame-window.so: no such file\\)")
  message(FATAL_ERROR "stderr does not name the files it tried")
endif()
if(NOT err MATCHES "--headless")
  message(FATAL_ERROR "stderr does not name --headless")
endif()
