# What `cmake --install` puts where, the files made for it (desktop entry, AppStream metadata,
# man page, the metadata's screenshot) and the Debian package (`cpack -G DEB`).
#
#   PREFIX/bin/jumpgame
#   PREFIX/LIBDIR/jumpgame/jumpgame-window.so   the window's backends, loaded for a window only
#   PREFIX/LIBDIR/jumpgame/jumpgame-text.so     headless text layout, loaded with the first text
#   PREFIX/share/jumpgame/                      generated and committed assets, asset-manifest.txt
#   PREFIX/share/applications/ID.desktop
#   PREFIX/share/icons/hicolor/NxN/apps/ID.png  48, 128, 256
#   PREFIX/share/metainfo/ID.metainfo.xml
#   PREFIX/share/man/man6/jumpgame.6
#
# The installed game finds its assets as ../share/jumpgame beside its executable, so the tree
# can be installed (or unpacked) under any prefix.
include(GNUInstallDirs)

set(JUMPGAME_APP_ID "org.jumpgame.JumpGame" CACHE STRING "Reverse-DNS id of the desktop entry and metadata")
# The window carries the id too, so desktops match it to its entry.
target_compile_definitions(jumpgame PRIVATE JUMPGAME_APP_ID="${JUMPGAME_APP_ID}")
set(JUMPGAME_HOMEPAGE_URL "https://example.org/jumpgame" CACHE STRING
    "Where the game is published; the metadata's screenshot is expected at URL/screenshots/level1.png")
set(JUMPGAME_RELEASE_DATE "2026-12-24" CACHE STRING "Date of this version's release (metadata)")
option(JUMPGAME_SCREENSHOT "Take the metadata's screenshot at build time (needs a display or xvfb-run)" ON)

set(data_dir "${CMAKE_INSTALL_DATADIR}/jumpgame")
set(made "${CMAKE_BINARY_DIR}/share")

configure_file("${CMAKE_SOURCE_DIR}/data/jumpgame.desktop.in" "${made}/${JUMPGAME_APP_ID}.desktop" @ONLY)
configure_file("${CMAKE_SOURCE_DIR}/data/jumpgame.metainfo.xml.in" "${made}/${JUMPGAME_APP_ID}.metainfo.xml" @ONLY)

# The man page is the --help text, laid out by tools/make_manpage.py.
add_custom_command(
  OUTPUT "${made}/jumpgame.6"
  COMMAND ${CMAKE_COMMAND} -E env PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3
          "${CMAKE_SOURCE_DIR}/tools/make_manpage.py" $<TARGET_FILE:jumpgame> "${made}/jumpgame.6"
          "${PROJECT_VERSION}"
  DEPENDS jumpgame "${CMAKE_SOURCE_DIR}/tools/make_manpage.py"
  COMMENT "Writing the man page from jumpgame --help"
  VERBATIM)
set(made_files "${made}/jumpgame.6")

# The screenshot of the metadata: the first level a moment into the first jump
# (data/screenshot.replay), in a 1280 × 720 window (a virtual X display when there is none),
# with a data folder of its own.
set(screenshot "${made}/screenshots/level1.png")
if(JUMPGAME_SCREENSHOT)
  find_program(JUMPGAME_XVFB_RUN xvfb-run)
  if(JUMPGAME_XVFB_RUN)
    set(display_wrapper "${JUMPGAME_XVFB_RUN}" -a -s "-screen 0 1280x720x24")
  else()
    message(STATUS "xvfb-run not found: the screenshot is taken on $DISPLAY")
    set(display_wrapper)
  endif()
  add_custom_command(
    OUTPUT "${screenshot}"
    COMMAND ${CMAKE_COMMAND} -E rm -rf "${CMAKE_BINARY_DIR}/screenshot-data"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${made}/screenshots"
    COMMAND ${CMAKE_COMMAND} -E env SDL_AUDIODRIVER=dummy ${display_wrapper} $<TARGET_FILE:jumpgame>
            --data-dir "${CMAKE_BINARY_DIR}/screenshot-data" --seed 1
            --replay "${CMAKE_SOURCE_DIR}/data/screenshot.replay" --screenshot "${screenshot}"
    DEPENDS jumpgame assets "${CMAKE_SOURCE_DIR}/data/screenshot.replay"
    COMMENT "Taking the metadata's screenshot"
    VERBATIM)
  list(APPEND made_files "${screenshot}")
endif()
add_custom_target(desktop_files ALL DEPENDS ${made_files})

install(TARGETS jumpgame RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
# Where the executable looks for it, relative to itself (app/CMakeLists.txt).
install(TARGETS jumpgame_window jumpgame_text LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}/jumpgame")
# Generated assets (without the generators' stamps) and committed ones, in one folder. The
# optional link assets/map/tiles points into a build; the generated tilesets come from there.
install(DIRECTORY "${JUMPGAME_ASSET_DIR}/" DESTINATION "${data_dir}" PATTERN ".stamps" EXCLUDE)
install(DIRECTORY "${CMAKE_SOURCE_DIR}/assets/" DESTINATION "${data_dir}"
        PATTERN "README.md" EXCLUDE REGEX "/map/tiles$" EXCLUDE)
install(FILES "${made}/${JUMPGAME_APP_ID}.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${made}/${JUMPGAME_APP_ID}.metainfo.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
foreach(size 48 128 256)
  install(FILES "${JUMPGAME_ASSET_DIR}/icons/jumpgame-${size}.png"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps" RENAME "${JUMPGAME_APP_ID}.png")
endforeach()
install(FILES "${made}/jumpgame.6" DESTINATION "${CMAKE_INSTALL_MANDIR}/man6")
install(FILES "${screenshot}" DESTINATION "${data_dir}/screenshots" OPTIONAL)

# Debian package: cpack -G DEB in the build folder (see README.md). Its dependencies come from
# the shared libraries the executable and the window and text libraries link (dpkg-shlibdeps).
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "jumpgame")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "The Jump Game developers")
set(CPACK_PACKAGE_CONTACT "The Jump Game developers <jumpgame@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "casual side-view platformer with 76 levels")
set(CPACK_PACKAGE_DESCRIPTION
    "Pick one of 27 cartoon characters and steer it through 76 levels in 4 chapters: walk, jump, collect stars and keys, open locked doors, push blocks onto switches, ride moving terrain and pass through portals until every player has reached an exit door.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "games")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${JUMPGAME_HOMEPAGE_URL}")
set(CPACK_STRIP_FILES ON)
include(CPack)
