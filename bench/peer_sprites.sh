#!/bin/sh
# The sprite row side by side: N moving 32 × 32 alpha sprites from one atlas, in our renderer
# (bench_render_sprites) and in LÖVE 11 (the peer framework, Debian package "love"), both
# drawing into a 1280 × 720 window under the same X server with Mesa's software GL. The two
# runs alternate, ROUNDS times; the medians and their ratio are printed.
#
#   bench/peer_sprites.sh [BUILD_DIR] [SPRITES] [ROUNDS]
#
# Skips (exit 0, "skipped" on stdout) when LÖVE is not installed and cannot be; installs it
# with apt-get when run as root (or JUMPGAME_INSTALL_PEER=1 with sudo).
set -eu
build=${1:-build}
sprites=${2:-10000}
rounds=${3:-5}
seconds=${PEER_SECONDS:-4}
bench="$build/bench/bench_render_sprites"
[ -x "$bench" ] || { echo "peer_sprites: no $bench (build with benchmarks first)" >&2; exit 1; }

if ! command -v love >/dev/null 2>&1; then
  if [ "$(id -u)" = 0 ]; then
    apt-get -o DPkg::Lock::Timeout=600 install -y love >/dev/null 2>&1 || true
  elif [ "${JUMPGAME_INSTALL_PEER:-0}" = 1 ]; then
    sudo apt-get -o DPkg::Lock::Timeout=600 install -y love >/dev/null 2>&1 || true
  fi
fi
if ! command -v love >/dev/null 2>&1; then
  echo "peer_sprites: skipped (LÖVE is not installed: apt-get install love)"
  exit 0
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# The same atlas as ours: our bench writes it first.
"$bench" --benchmark_filter='BM_MovingSprites/sprites:1000/fill_saving:1' --benchmark_min_time=0.01 >/dev/null 2>&1 ||
  true
atlas="${TMPDIR:-/tmp}/sprite_field_atlas.png"
[ -f "$atlas" ] || { echo "peer_sprites: the bench wrote no atlas ($atlas)" >&2; exit 1; }
mkdir "$tmp/peer"
cp "$atlas" "$tmp/peer/atlas.png"
cat >"$tmp/peer/conf.lua" <<'LUA'
function love.conf(t)
  t.window.width, t.window.height, t.window.vsync = 1280, 720, 0
  t.modules.audio, t.modules.sound, t.modules.joystick, t.modules.physics = false, false, false, false
end
LUA
# The scene of tests/support/SpriteField.h: positions, velocities and bounces alike.
cat >"$tmp/peer/main.lua" <<LUA
local n, seconds = $sprites, $seconds
local atlas, quads, sprites = nil, {}, {}
function love.load()
  atlas = love.graphics.newImage("atlas.png")
  for c = 0, 15 do quads[c] = love.graphics.newQuad((c % 4) * 64, math.floor(c / 4) * 64, 64, 64, 256, 256) end
  for i = 0, n - 1 do
    sprites[i + 1] = {c = i % 16, x = (i * 37) % 1280, y = (i * 91) % 720,
                      vx = ((i % 7) - 3) * 2 + 0.5, vy = ((i % 5) - 2) * 2 + 0.5}
  end
end
local frames, start = 0, nil
function love.update()
  for _, s in ipairs(sprites) do
    local x, y = s.x + s.vx, s.y + s.vy
    if x < 0 or x > 1280 then s.vx = -s.vx end
    if y < 0 or y > 720 then s.vy = -s.vy end
    s.x, s.y = x, y
  end
end
function love.draw()
  love.graphics.clear(0, 0, 0, 1)
  -- Our y runs up, LÖVE's down: the picture is mirrored, the work the same.
  for _, s in ipairs(sprites) do love.graphics.draw(atlas, quads[s.c], s.x, 720 - s.y, 0, 0.5, 0.5, 32, 32) end
  frames = frames + 1
  local now = love.timer.getTime()
  if not start and frames == 30 then start, frames = now, 0 end
  if start and now - start >= seconds then
    print(string.format("fps %.2f", frames / (now - start)))
    io.stdout:flush()
    love.event.quit()
  end
end
LUA

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }
: >"$tmp/ours"
: >"$tmp/peer.fps"
i=0
while [ "$i" -lt "$rounds" ]; do
  xvfb-run -a -s "-screen 0 1280x720x24" "$bench" \
    --benchmark_filter="BM_MovingSprites/sprites:$sprites/fill_saving:1/" --benchmark_min_time="$seconds" \
    --benchmark_format=json 2>/dev/null |
    /usr/bin/python3 -c 'import json,sys; print(json.load(sys.stdin)["benchmarks"][0]["fps"])' >>"$tmp/ours"
  xvfb-run -a -s "-screen 0 1280x720x24" love "$tmp/peer" 2>/dev/null | awk '/^fps/ {print $2}' >>"$tmp/peer.fps"
  i=$((i + 1))
done
ours=$(median <"$tmp/ours")
peer=$(median <"$tmp/peer.fps")
echo "sprites $sprites: ours $(tr '\n' ' ' <"$tmp/ours")fps; LÖVE $(tr '\n' ' ' <"$tmp/peer.fps")fps"
echo "sprites $sprites: median ours $ours fps, LÖVE $peer fps, ratio $(awk -v a="$ours" -v b="$peer" 'BEGIN {printf "%.2f", a / b}')"
