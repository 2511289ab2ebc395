# The include check of cmake/CheckIncludes.cmake on the files of tests/fixtures/layers, laid
# out like the source tree, against the real include folders of the build. Run as
# cmake -DSOURCE_DIR=... -DINCLUDE_DIR=... -DWORK_DIR=... -P CheckIncludesTest.cmake
set(fixtures "${SOURCE_DIR}/tests/fixtures/layers")
set(failures 0)

# check(<name> <file> <roots> <expect: pass|fail> [messages that must appear...])
function(check name file roots expect)
  set(config "${WORK_DIR}/${name}.cmake")
  file(WRITE "${config}"
    "set(CHECK_TARGET \"${name}\")\nset(CHECK_SOURCE_DIR \"${fixtures}\")\n"
    "set(CHECK_ROOTS \"${roots}\")\nset(CHECK_BACKEND FALSE)\n"
    "set(CHECK_FILES \"${fixtures}/${file}\")\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DCONFIG=${config} -P "${SOURCE_DIR}/cmake/CheckIncludes.cmake"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(ok TRUE)
  if(expect STREQUAL "pass" AND NOT rc EQUAL 0)
    set(ok FALSE)
  elseif(expect STREQUAL "fail" AND rc EQUAL 0)
    set(ok FALSE)
  endif()
  foreach(message ${ARGN})
    string(FIND "${out}" "${message}" at)
    if(at EQUAL -1)
      message("${name}: missing \"${message}\"")
      set(ok FALSE)
    endif()
  endforeach()
  if(NOT ok)
    message("${name}: expected ${expect}, exit code ${rc}:\n${out}")
    math(EXPR failures "${failures} + 1")
    set(failures ${failures} PARENT_SCOPE)
  endif()
endfunction()

set(core "${INCLUDE_DIR}/engine_core")
check(io_back_includes engine/io/BackInclude.cpp "${core}" fail
      "\"engine/ui/Button.h\": engine/io/ may include only"
      "<GLES2/gl2.h>: SDL and GL headers belong in a backend folder"
      "\"../core/Node.h\": relative include"
      "\"engine/render/gles2/GLES2Renderer.h\": not a header of io_back_includes"
      "4 include(s) step out")
check(io_allowed engine/io/Allowed.cpp "${core}" pass)
check(game_back_includes Classes/game/BackInclude.cpp "${INCLUDE_DIR}/game;${core}" fail
      "\"host/DesktopHost.h\": not a header of game_back_includes"
      "\"engine/audio/null/NullAudioEngine.h\": backend headers are for backends and app/ only"
      "<SDL.h>: SDL and GL headers belong in a backend folder"
      "3 include(s) step out")
check(backend engine/render/gles2/Backend.cpp "${INCLUDE_DIR}/engine_render_gles2;${core}" pass)

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} include check case(s) failed")
endif()
message("4 passed, 0 failed")
