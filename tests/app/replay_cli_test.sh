#!/bin/sh
# jumpgame --replay and --level from the command line: the result line, expect lines and the
# runs that must fail with exit status 1 and a message (never an abort, never a run that does not
# end, never a black screen that exits 0).
# Usage: replay_cli_test.sh JUMPGAME SOURCE_DIR BUILD_ASSET_DIR
set -u
game=$1
src=$2
built=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
passes=0

# run NAME WANTED_STATUS WANTED_TEXT ARGS...: the status must match exactly and the text must
# appear in standard output or standard error.
run() {
  name=$1 want=$2 text=$3
  shift 3
  rm -rf "$tmp/data"
  "$game" --headless --data-dir "$tmp/data" "$@" >"$tmp/out" 2>"$tmp/err"
  got=$?
  if [ "$got" -ne "$want" ] || ! grep -qF -- "$text" "$tmp/out" "$tmp/err"; then
    echo "FAIL $name: status $got (wanted $want), looking for: $text"
    sed 's/^/  out: /' "$tmp/out" | tail -5
    sed 's/^/  err: /' "$tmp/err" | tail -5
    failures=$((failures + 1))
  else
    echo "ok   $name"
    passes=$((passes + 1))
  fi
}

run "committed replay meets its expectation" 0 "result won stars 3" --replay "$src/tests/levels/level1.replay"
run "replay from the splash" 0 "result won stars 3" --replay "$src/tests/levels/from_splash.replay"
run "replay from the splash with a level" 2 "starts at the splash" --level 2 --replay "$src/tests/levels/from_splash.replay"

printf 'start splash\nexpect playing\nend 20\n' >"$tmp/splash.replay"
run "a short run from the splash is no level yet" 0 "result playing" --replay "$tmp/splash.replay"

printf 'level 1\n1 key down right\nexpect won stars 3\nend 30\n' >"$tmp/short.replay"
run "unmet expectation" 1 "expected won stars 3, got playing" --replay "$tmp/short.replay"

printf 'level 1\nexpect playing\nend 5\n' >"$tmp/playing.replay"
run "met expectation of an undecided run" 0 "result playing" --replay "$tmp/playing.replay"

# Straight into level 7's pit, and long past the loss: a replay is one attempt, so the level is
# lost for good rather than started over.
printf 'level 7\n1 key down right\nexpect failed\nend 400\n' >"$tmp/lost.replay"
run "a lost replay stays lost" 0 "result failed" --replay "$tmp/lost.replay"

printf 'level 99\n1 key down right\nend 5\n' >"$tmp/missing.replay"
run "replay naming a missing level" 1 "level 99 does not exist" --replay "$tmp/missing.replay"

mkdir "$tmp/dir.replay"
run "replay path that is a directory" 1 "cannot play the replay" --replay "$tmp/dir.replay"

printf 'level 1\n4294967295 key down right\n' >"$tmp/wrap.replay"
run "frame number that wraps" 1 "cannot play the replay" --replay "$tmp/wrap.replay"

printf 'level 1\nend 2000000000\n' >"$tmp/forever.replay"
run "replay that never ends" 1 "cannot play the replay" --replay "$tmp/forever.replay"

# A replay of the whole loop, from the chapter wheel (on the fresh save of each run).
run "replay from the chapter wheel" 0 "level 2" --replay "$src/tests/levels/wheel_level1_next.replay"
run "its result line" 0 "result playing" --replay "$src/tests/levels/wheel_level1_next.replay"
run "a wheel replay with --level" 2 "takes no --level" --level 1 --replay "$src/tests/levels/wheel_level1_next.replay"

# A game asset folder whose level 3 is there but broken: the generated and committed assets as
# they are, but a level file cut off half-way.
assets="$tmp/assets"
mkdir -p "$assets/map"
for entry in "$built"/* "$built"/asset-manifest.txt "$src"/assets/*; do
  name=$(basename "$entry")
  [ "$name" = map ] || [ -e "$assets/$name" ] || ln -s "$entry" "$assets/$name"
done
for entry in "$built"/map/* "$src"/assets/map/*; do
  ln -s "$entry" "$assets/map/$(basename "$entry")" 2>/dev/null
done
rm "$assets/map/level3.tmx"
head -c 300 "$src/assets/map/level3.tmx" >"$assets/map/level3.tmx"
run "a level that cannot be built" 1 "level 3 cannot be built" --assets "$assets" --level 3 --frames 5
run "its replay" 1 "level 3 could not be built" --assets "$assets" --level 3 --replay "$src/tests/levels/level3.replay"
run "the other levels of that folder" 0 "result won stars 3" --assets "$assets" --replay "$src/tests/levels/level2.replay"

# --autoplay: the committed replays of a range in one run, and a table row for each level.
run "autoplay of committed replays" 0 "    2  won             3" --autoplay 1-3
run "autoplay names the levels it played" 0 "3 levels: 3 played as their replays expect" --autoplay 1-3
mkdir "$tmp/replays"
cp "$src/tests/levels/level1.replay" "$tmp/replays/"
printf 'level 2\n1 key down right\nend 30\n' >"$tmp/replays/level2.replay"
printf 'not a replay\n' >"$tmp/replays/level3.replay"
run "autoplay: a level without a replay" 1 "    4  no replay" --replays "$tmp/replays" --autoplay 1-4
run "autoplay: a replay that does not win" 1 "(a committed replay must win)" --replays "$tmp/replays" --autoplay 2
run "autoplay: a replay that cannot be read" 1 "    3  bad replay" --replays "$tmp/replays" --autoplay 3
run "autoplay: the summary of a mixed run" 1 "4 levels: 1 played as their replays expect, 1 not, 1 without a replay" --replays "$tmp/replays" --autoplay 1-4
run "autoplay: no such replays folder" 1 "no replays folder" --replays "$tmp/nowhere" --autoplay 1
run "autoplay: a range backwards" 2 "FIRST <= LAST" --autoplay 5-2
run "autoplay: a range past the last level" 2 "--autoplay takes levels" --autoplay 1-77
run "autoplay: its own levels only" 2 "leave out --replay, --level and --cave" --autoplay 1-2 --level 1
run "autoplay: the same levels in a broken asset folder" 1 "    3  not built" --assets "$assets" --autoplay 2-3

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
