# The layers of the code base, as the build enforces them.
#
# Every library publishes its headers into an include folder of its own in the build tree
# (links to the headers, under the spelling the code uses: "engine/core/Node.h", "core/Global.h",
# "host/DesktopHost.h"). A library compiles with its own folder and the folders of the
# libraries below it, and nothing else: the repository root is no include root, so a header
# of a layer above, or of a backend that is not linked, is not found. A check run by the build
# (cmake/CheckIncludes.cmake) catches what include paths cannot: relative includes, which the
# compiler resolves from the including file's own folder, backend headers, SDL/GL headers
# outside backend folders, and the module order inside the engine (cmake/LayerRules.cmake).

set(JUMPGAME_INCLUDE_DIR "${CMAKE_BINARY_DIR}/include")

# Links the headers among `files` (relative to `root`, then under `prefix`) into the target's
# include folder and makes that folder the target's public include root.
function(jumpgame_publish_headers target root prefix)
  set(dir "${JUMPGAME_INCLUDE_DIR}/${target}")
  file(REMOVE_RECURSE "${dir}")
  file(MAKE_DIRECTORY "${dir}")
  foreach(file ${ARGN})
    if(NOT file MATCHES "\\.h$")
      continue()
    endif()
    file(RELATIVE_PATH rel "${root}" "${file}")
    set(link "${dir}/${prefix}${rel}")
    get_filename_component(folder "${link}" DIRECTORY)
    file(MAKE_DIRECTORY "${folder}")
    file(CREATE_LINK "${file}" "${link}" SYMBOLIC)
  endforeach()
  target_include_directories(${target} PUBLIC "${dir}")
endfunction()

# jumpgame_layer(<target> ROOT <folder> [PREFIX <p>] SOURCES <files> [BELOW <targets>]
#                [LINK <libraries>] [PRIVATE_LINK <libraries>] [EXECUTABLE | MODULE] [BACKEND])
# A library (or the executable) of one layer. BELOW names the layers it builds on: their
# include folders are the only others it sees. BACKEND lets its files include SDL and GL.
# MODULE: a library the executable loads at run time. It sees the layers below but links none
# of them: it takes their code from the executable (which exports it), so both share one copy
# of every object the engine keeps; LINK and PRIVATE_LINK name what it links itself.
function(jumpgame_layer target)
  cmake_parse_arguments(L "EXECUTABLE;MODULE;BACKEND" "ROOT;PREFIX" "SOURCES;BELOW;LINK;PRIVATE_LINK" ${ARGN})
  set(stamp "${CMAKE_CURRENT_BINARY_DIR}/${target}.includes-checked")
  if(L_EXECUTABLE)
    add_executable(${target} ${L_SOURCES} "${stamp}")
  elseif(L_MODULE)
    add_library(${target} MODULE ${L_SOURCES} "${stamp}")
  else()
    add_library(${target} STATIC ${L_SOURCES} "${stamp}")
  endif()
  if(L_MODULE)
    target_link_libraries(${target} PRIVATE project_options ${L_LINK} ${L_PRIVATE_LINK})
  else()
    target_link_libraries(${target} PUBLIC project_options ${L_BELOW} ${L_LINK} PRIVATE ${L_PRIVATE_LINK})
  endif()
  jumpgame_publish_headers(${target} "${L_ROOT}" "${L_PREFIX}" ${L_SOURCES})

  set(roots "${JUMPGAME_INCLUDE_DIR}/${target}")
  foreach(below ${L_BELOW})
    get_property(below_roots TARGET ${below} PROPERTY JUMPGAME_INCLUDE_ROOTS)
    list(APPEND roots ${below_roots})
  endforeach()
  list(REMOVE_DUPLICATES roots)
  set_property(TARGET ${target} PROPERTY JUMPGAME_INCLUDE_ROOTS "${roots}")
  if(L_MODULE)
    target_include_directories(${target} PRIVATE ${roots})
  endif()

  set(sources)
  foreach(file ${L_SOURCES})
    if(file MATCHES "\\.(h|cpp)$")
      list(APPEND sources "${file}")
    endif()
  endforeach()
  set(config "${CMAKE_CURRENT_BINARY_DIR}/${target}.includes.cmake")
  file(WRITE "${config}"
    "set(CHECK_TARGET \"${target}\")\n"
    "set(CHECK_SOURCE_DIR \"${CMAKE_SOURCE_DIR}\")\n"
    "set(CHECK_ROOTS \"${roots}\")\n"
    "set(CHECK_BACKEND ${L_BACKEND})\n"
    "set(CHECK_FILES \"${sources}\")\n")
  add_custom_command(
    OUTPUT "${stamp}"
    COMMAND ${CMAKE_COMMAND} -DCONFIG=${config} -P "${CMAKE_SOURCE_DIR}/cmake/CheckIncludes.cmake"
    COMMAND ${CMAKE_COMMAND} -E touch "${stamp}"
    DEPENDS ${sources} "${config}" "${CMAKE_SOURCE_DIR}/cmake/CheckIncludes.cmake"
            "${CMAKE_SOURCE_DIR}/cmake/LayerRules.cmake"
    COMMENT "Checking the includes of ${target}"
    VERBATIM)
endfunction()
