# What the files of each engine module may include, checked by cmake/CheckIncludes.cmake.
# One rule a line: a folder (or a file) and the include prefixes allowed there; the first rule
# whose folder holds the file applies, so sub-folders come before their parents.
set(JUMPGAME_MODULE_RULES
  # The null audio backend is the interface's fallback when nothing was installed.
  "engine/audio/AudioEngine.cpp|engine/base/|engine/io/|engine/audio/"
  "engine/audio/|engine/base/|engine/io/|engine/audio/"
  "engine/base/|engine/base/"
  "engine/core/|engine/base/|engine/core/|engine/input/|engine/render/Renderer.h"
  "engine/input/|engine/base/|engine/core/|engine/input/"
  # Readers that build nodes (tiled maps, scene files) see the nodes and textures they make.
  "engine/io/|engine/base/|engine/io/|engine/core/|engine/render/"
  "engine/render/gles2/|engine/base/|engine/render/"
  "engine/render/null/|engine/base/|engine/render/"
  "engine/render/freetype/|engine/base/|engine/render/"
  "engine/render/|engine/base/|engine/core/|engine/io/|engine/render/"
  "engine/ui/|engine/base/|engine/core/|engine/input/|engine/io/|engine/render/|engine/ui/"
  "engine/platform/sdl/|engine/base/|engine/core/|engine/input/|engine/render/|engine/platform/"
  "engine/platform/headless/|engine/base/|engine/core/|engine/platform/"
  "engine/platform/|engine/input/|engine/platform/")

# Backend folders: only files in a backend folder, and app/ (which picks the backends), may
# include a backend header.
set(JUMPGAME_BACKEND_FOLDERS "^engine/[a-z]+/(null|sdl|gles2|ttf|freetype|headless)/")
set(JUMPGAME_BACKEND_USERS "^(engine/[a-z]+/(null|sdl|gles2|ttf|freetype|headless)/|app/)")
# Exceptions to the rule above, "file|backend prefix".
set(JUMPGAME_BACKEND_EXCEPTIONS "engine/audio/AudioEngine.cpp|engine/audio/null/")
# System headers of the platform libraries, and the folders that may include them.
set(JUMPGAME_PLATFORM_HEADERS "^(SDL[^/]*\\.h|SDL2/.*|GL/.*|GLES[0-9]*/.*|EGL/.*|KHR/.*|ft2build\\.h|freetype/.*)$")
set(JUMPGAME_PLATFORM_FOLDERS "^engine/(audio/sdl|platform/sdl|render/gles2|render/ttf|render/freetype)/")
# First path parts of the project's own headers (an angle-bracket include of one is checked
# like a quoted one).
set(JUMPGAME_PROJECT_ROOTS "^(engine|core|game|hud|menu|economy|Tools|host|tests)/")
