#!/usr/bin/env bash
# Builds the game and runs every test (unit, level replays and, under a virtual X display,
# the rendering tests), after checking that every C++ file is formatted (.clang-format).
# Usage: tools/test.sh [extra ctest arguments]
# Environment: BUILD_DIR (default build), JUMPGAME_WERROR (ON in CI), JOBS.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
jobs=${JOBS:-$(nproc)}
"$root/tools/install-deps.sh"
cmake -S "$root" -B "$build" -DJUMPGAME_WERROR="${JUMPGAME_WERROR:-OFF}"
cmake --build "$build" -j "$jobs"
# A second or so; lists the files that differ from .clang-format (`--target format` mends them).
cmake --build "$build" --target format-check
cd "$build"
run_ctest=(ctest --output-on-failure --no-tests=error -j "$jobs" "$@")
# Here the render tests must run: without a display or the font they fail instead of skipping.
export JUMPGAME_REQUIRE_RENDER=1
if [ -n "${DISPLAY:-}" ]; then
  "${run_ctest[@]}"
else
  # The render tests need an X server with GL; Mesa draws in software.
  xvfb-run -a -s "-screen 0 1280x720x24" "${run_ctest[@]}"
fi
