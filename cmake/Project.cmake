# Compiler settings shared by every target of the project.
add_library(project_options INTERFACE)
target_compile_options(project_options INTERFACE -Wall -Wextra -Wpedantic
                       $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local> -Wno-unused-parameter)
# GCC 12's -Wrestrict misfires on libstdc++'s own string concatenation once it is inlined at
# -O3 (a Release build: "literal" + std::string), reporting overlaps of 2^63 bytes.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(project_options INTERFACE -Wno-restrict)
endif()
if(JUMPGAME_WERROR)
  target_compile_options(project_options INTERFACE -Werror)
endif()
target_compile_definitions(project_options INTERFACE
  JUMPGAME_VERSION="${PROJECT_VERSION}"
  JUMPGAME_ASSET_DIR="${JUMPGAME_ASSET_DIR}"
  JUMPGAME_SOURCE_ASSET_DIR="${CMAKE_SOURCE_DIR}/assets"
  JUMPGAME_SOURCE_DIR="${CMAKE_SOURCE_DIR}")

# Sanitizer builds check programmer errors whatever their build type.
if(NOT JUMPGAME_SANITIZE STREQUAL "")
  target_compile_definitions(project_options INTERFACE ENG_ASSERTS)
endif()
if(JUMPGAME_SANITIZE STREQUAL "address")
  target_compile_options(project_options INTERFACE -fsanitize=address,undefined
                         -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(project_options INTERFACE -fsanitize=address,undefined)
  if(JUMPGAME_FUZZ)
    target_compile_options(project_options INTERFACE -fsanitize=fuzzer-no-link)
  endif()
elseif(JUMPGAME_SANITIZE STREQUAL "thread")
  target_compile_options(project_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(project_options INTERFACE -fsanitize=thread)
elseif(NOT JUMPGAME_SANITIZE STREQUAL "")
  message(FATAL_ERROR "JUMPGAME_SANITIZE must be empty, 'address' or 'thread'")
endif()

# Sources of a folder tree, picked up as files are added.
function(jumpgame_sources out dir)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.h")
  set(${out} ${found} PARENT_SCOPE)
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/Layers.cmake)
