# Installs the build into a temporary prefix, puts the build folder out of the installed game's
# sight and plays a level's solution replay with the installed game: it must find its assets
# beside itself, and end the level exactly as the game of the build tree does; asked for a window
# with no display, it must load its window library from the installed tree and say that there is
# no display.
#
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -P InstallTest.cmake
cmake_minimum_required(VERSION 3.20)

string(RANDOM LENGTH 10 tag)
set(temp "/tmp")
if(DEFINED ENV{TMPDIR} AND IS_DIRECTORY "$ENV{TMPDIR}")
  set(temp "$ENV{TMPDIR}")
endif()
set(work "${temp}/jumpgame-install-test-${tag}")
set(prefix "${work}/prefix")
set(replay "${SOURCE_DIR}/tests/levels/level1.replay")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}")

function(run_game data out_var)  # the command (the game, after what it runs under) follows
  execute_process(COMMAND ${ARGN} --headless --data-dir "${data}" --seed 7 --replay "${replay}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
  if(NOT rc EQUAL 0)
    set(${out_var} "FAILED (${rc}): ${err}" PARENT_SCOPE)
  else()
    set(${out_var} "${out}" PARENT_SCOPE)
  endif()
endfunction()

# What the build tree's game says.
run_game("${work}/data-build" expected "${BUILD_DIR}/app/jumpgame")
if(expected MATCHES "^FAILED")
  message(FATAL_ERROR "the game of the build tree does not play the replay: ${expected}")
endif()

execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}"
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${err}")
endif()
foreach(file bin/jumpgame share/jumpgame/asset-manifest.txt share/jumpgame/map/level1.tmx
             share/jumpgame/font/HKYuanMini.ttf share/man/man6/jumpgame.6)
  if(NOT EXISTS "${prefix}/${file}")
    message(FATAL_ERROR "the installed tree lacks ${file}")
  endif()
endforeach()
# The libraries the executable loads when a run needs them, in LIBDIR/jumpgame.
foreach(module jumpgame-window.so jumpgame-text.so)
  file(GLOB_RECURSE found "${prefix}/*/jumpgame/${module}")
  if(NOT found)
    message(FATAL_ERROR "the installed tree lacks ${module}")
  endif()
endforeach()

# The installed game must not need the build folder. Where the system lets a user have a mount
# namespace, the game runs in one of its own with an empty folder mounted over the build folder:
# the sanitizer builds read this build's assets, and a test suite of theirs running meanwhile
# must not see them vanish. Elsewhere the folder is moved away for the moment, and back in any
# case.
set(hidden)
find_program(unshare_exe unshare)
if(unshare_exe)
  set(hide ${unshare_exe} --user --map-root-user --mount
           sh -c "mount -t tmpfs jumpgame-install-test \"$0\" && exec \"$@\"" "${BUILD_DIR}")
  execute_process(COMMAND ${hide} test ! -e "${BUILD_DIR}/CMakeCache.txt"
                  RESULT_VARIABLE hide_rc OUTPUT_QUIET ERROR_QUIET)
  if(hide_rc EQUAL 0)
    set(hidden ${hide})
  endif()
endif()
if(NOT hidden)
  set(away "${BUILD_DIR}.moved-away-${tag}")
  file(RENAME "${BUILD_DIR}" "${away}" RESULT moved)
  if(NOT moved EQUAL 0)
    message(FATAL_ERROR "cannot move the build folder away: ${moved}")
  endif()
endif()
run_game("${work}/data-installed" installed ${hidden} "${prefix}/bin/jumpgame")
# A run that shows text (the splash, the main menu) loads the text library from the installed tree.
execute_process(COMMAND ${hidden} "${prefix}/bin/jumpgame" --headless --data-dir "${work}/data-text"
                        --replay "${SOURCE_DIR}/tests/levels/from_splash.replay"
                RESULT_VARIABLE text_rc OUTPUT_VARIABLE text_out ERROR_VARIABLE text_err TIMEOUT 120)
# Asked for a window where there is no display, it gets as far as its window library (from the
# installed tree) telling that there is no display.
execute_process(COMMAND ${hidden} "${CMAKE_COMMAND}" -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
                        --unset=SDL_VIDEODRIVER "${prefix}/bin/jumpgame" --data-dir "${work}/data-window" --frames 1
                RESULT_VARIABLE window_rc OUTPUT_QUIET ERROR_VARIABLE window_err TIMEOUT 60)
if(NOT hidden)
  file(RENAME "${away}" "${BUILD_DIR}")
endif()

if(EXISTS "${work}/data-text/jumpgame.log")
  file(READ "${work}/data-text/jumpgame.log" text_log)
endif()
file(REMOVE_RECURSE "${work}")
if(NOT text_rc EQUAL 0 OR NOT text_out MATCHES "result won stars 3" OR text_log MATCHES "text backend cannot be made")
  message(FATAL_ERROR "the installed game does not lay text out (exit ${text_rc}):\n${text_out}${text_err}\n${text_log}")
endif()
if(NOT installed STREQUAL expected)
  message(FATAL_ERROR "the installed game played the replay differently:\n${installed}\nthe build tree's:\n${expected}")
endif()
if(NOT window_err MATCHES "cannot open a window: there is no display")
  message(FATAL_ERROR "the installed game does not reach its window library (exit ${window_rc}):\n${window_err}")
endif()
if(hidden)
  message(STATUS "installed game, build folder hidden in a mount namespace:\n${installed}")
else()
  message(STATUS "installed game, build folder moved away:\n${installed}")
endif()
