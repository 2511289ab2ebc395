#!/usr/bin/env bash
# Builds the game and starts it. Extra arguments go to the game (see jumpgame --help).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
"$root/tools/install-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target jumpgame
exec "$build/app/jumpgame" "$@"
