# The desktop entry, the AppStream metadata and the man page pass their validators.
#
#   cmake -DMADE_DIR=... -DAPP_ID=... -P DesktopFilesTest.cmake
cmake_minimum_required(VERSION 3.20)

set(failures "")
function(check name)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  message(STATUS "${name}: ${out}${err}")
  if(NOT rc EQUAL 0)
    set(failures "${failures}\n${name} (exit ${rc}): ${out}${err}" PARENT_SCOPE)
  endif()
endfunction()

find_program(desktop_validate desktop-file-validate)
find_program(appstream appstreamcli)
find_program(groff groff)
if(NOT desktop_validate OR NOT appstream OR NOT groff)
  message(STATUS "SKIPPED: needs desktop-file-validate (desktop-file-utils), appstreamcli (appstream) and groff")
  return()
endif()

check(desktop-file-validate "${desktop_validate}" "${MADE_DIR}/${APP_ID}.desktop")
check(appstreamcli "${appstream}" validate --no-net --explain "${MADE_DIR}/${APP_ID}.metainfo.xml")
# groff warns on stderr about requests it does not know and lines it cannot fill.
execute_process(COMMAND "${groff}" -man -ww -z "${MADE_DIR}/jumpgame.6" RESULT_VARIABLE rc ERROR_VARIABLE warnings)
if(NOT rc EQUAL 0 OR NOT warnings STREQUAL "")
  set(failures "${failures}\nman page: ${warnings}")
endif()
file(READ "${MADE_DIR}/jumpgame.6" page)
foreach(option --headless --data-dir --assets --replay --fullscreen)
  string(REPLACE "-" "\\-" spelled "${option}")
  string(FIND "${page}" "${spelled}" at)
  if(at EQUAL -1)
    set(failures "${failures}\nman page does not mention ${option}")
  endif()
endforeach()

if(NOT failures STREQUAL "")
  message(FATAL_ERROR "${failures}")
endif()
