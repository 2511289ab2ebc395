# `cmake --build build --target format` applies .clang-format to every C++ file of the
# repository; `format-check` only lists the files that are not formatted (and fails then).
# tools/test.sh runs `format-check`, so an unformatted file fails the test command and CI.
find_program(JUMPGAME_CLANG_FORMAT clang-format)
if(JUMPGAME_CLANG_FORMAT)
  file(GLOB_RECURSE format_files CONFIGURE_DEPENDS
       "${CMAKE_SOURCE_DIR}/engine/*.cpp" "${CMAKE_SOURCE_DIR}/engine/*.h"
       "${CMAKE_SOURCE_DIR}/Classes/*.cpp" "${CMAKE_SOURCE_DIR}/Classes/*.h"
       "${CMAKE_SOURCE_DIR}/host/*.cpp" "${CMAKE_SOURCE_DIR}/host/*.h"
       "${CMAKE_SOURCE_DIR}/app/*.cpp" "${CMAKE_SOURCE_DIR}/app/*.h"
       "${CMAKE_SOURCE_DIR}/tests/*.cpp" "${CMAKE_SOURCE_DIR}/tests/*.cc" "${CMAKE_SOURCE_DIR}/tests/*.h"
       "${CMAKE_SOURCE_DIR}/bench/*.cpp" "${CMAKE_SOURCE_DIR}/bench/*.h"
       "${CMAKE_SOURCE_DIR}/fuzz/*.cpp" "${CMAKE_SOURCE_DIR}/fuzz/*.h"
       "${CMAKE_SOURCE_DIR}/tools/*.cpp" "${CMAKE_SOURCE_DIR}/tools/*.h")
  add_custom_target(format COMMAND "${JUMPGAME_CLANG_FORMAT}" -i ${format_files}
                    COMMENT "Formatting the C++ files" VERBATIM)
  add_custom_target(format-check COMMAND "${JUMPGAME_CLANG_FORMAT}" --dry-run -Werror ${format_files}
                    COMMENT "Checking the format of the C++ files" VERBATIM)
endif()
