#!/bin/sh
# jumpgame --level N --record FILE in a window: keys typed into the window and a mouse click are
# written as a replay, and that replay played headless for the same number of frames leaves
# the players exactly where the live run left them. Needs an X display and xdotool (the test
# says SKIPPED without them).
# Usage: record_cli_test.sh JUMPGAME
set -u
game=$1
if [ -z "${DISPLAY:-}" ] || ! command -v xdotool >/dev/null 2>&1; then
  echo "SKIPPED: needs an X display and xdotool"
  exit 0
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

"$game" --data-dir "$tmp/data" --level 1 --record "$tmp/run.replay" >"$tmp/live" 2>"$tmp/err" &
pid=$!
# Every wait below is for something to happen, polled with a generous cap: a slow machine
# takes longer, never another path. Only the pauses between typed keys are in wall time, and
# they decide only in which frames the keys land, which the replay repeats whatever they are.
# until_true CAP_SECONDS COMMAND...: polls COMMAND every 0.1 s.
until_true() {
  cap=$1; shift
  n=0
  while ! "$@" 2>/dev/null; do
    n=$((n + 1))
    [ "$n" -ge $((cap * 10)) ] && return 1
    sleep 0.1
  done
}
gone() { kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; }
# The window, once it is on the screen.
window_shown() { wid=$(xdotool search --onlyvisible --pid "$pid" | head -1); [ -n "$wid" ]; }
if ! until_true 120 window_shown; then
  gone
  echo "FAIL no game window appeared"; cat "$tmp/err"; exit 1
fi
# The game writes what it has recorded twice a second while the run grows; its first frames
# have run once a key typed into the focused window is in the file.
recorded() { grep -q "$1" "$tmp/run.replay"; }
timeout 30 xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid" 2>/dev/null
typed_right=false
for _ in $(seq 1 60); do
  xdotool keydown Right; sleep 0.1; xdotool keyup Right
  if until_true 2 recorded "key up right"; then typed_right=true; break; fi
done
$typed_right || { gone; echo "FAIL the window never took a typed key"; cat "$tmp/err"; exit 1; }
xdotool keydown Right; sleep 0.7; xdotool keydown Up; sleep 0.2; xdotool keyup Up; sleep 0.6
xdotool keyup Right; sleep 0.2; xdotool keydown a; sleep 0.4; xdotool keyup a; sleep 0.2
xdotool mousemove --window "$wid" 640 300 click 1
# The click is the last input: once its release is in the file, the game has taken every
# typed event into a frame.
clicked=false
until_true 120 recorded "touch ended 0" && clicked=true
kill "$pid"
wait "$pid"
status=$?
failures=0
$clicked || { echo "FAIL the click never reached the game"; failures=$((failures + 1)); }
[ "$status" -eq 0 ] || { echo "FAIL the recording run ended with status $status"; cat "$tmp/err"; failures=$((failures + 1)); }
grep -q "key down right" "$tmp/run.replay" || { echo "FAIL no right key recorded"; failures=$((failures + 1)); }
grep -q "key down jump" "$tmp/run.replay" || { echo "FAIL no jump recorded"; failures=$((failures + 1)); }
grep -q "key down a" "$tmp/run.replay" || { echo "FAIL no A key recorded"; failures=$((failures + 1)); }
grep -q "touch began 0" "$tmp/run.replay" || { echo "FAIL no mouse click recorded"; failures=$((failures + 1)); }
end=$(sed -n 's/^end \([0-9]*\)$/\1/p' "$tmp/run.replay")
"$game" --headless --data-dir "$tmp/data" --replay "$tmp/run.replay" --frames "$end" >"$tmp/played" 2>>"$tmp/err"
grep -v '^recorded ' "$tmp/live" >"$tmp/live-players"
if ! cmp -s "$tmp/live-players" "$tmp/played"; then
  echo "FAIL the replay does not end where the live run ended"
  echo "live:"; cat "$tmp/live-players"; echo "played:"; cat "$tmp/played"
  failures=$((failures + 1))
fi
sed 's/^/  /' "$tmp/run.replay"
[ "$failures" -eq 0 ] && echo "ok   a recorded run plays back the same"
[ "$failures" -eq 0 ]
