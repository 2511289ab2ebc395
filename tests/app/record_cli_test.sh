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
# The window, once it is there.
wid=
for _ in $(seq 1 100); do
  wid=$(xdotool search --pid "$pid" 2>/dev/null | head -1)
  [ -n "$wid" ] && break
  sleep 0.1
done
if [ -z "$wid" ]; then
  kill "$pid" 2>/dev/null
  echo "FAIL no game window appeared"; cat "$tmp/err"; exit 1
fi
sleep 1
xdotool windowfocus "$wid" 2>/dev/null
xdotool keydown Right; sleep 0.7; xdotool keydown Up; sleep 0.2; xdotool keyup Up; sleep 0.6
xdotool keyup Right; sleep 0.2; xdotool keydown a; sleep 0.4; xdotool keyup a; sleep 0.2
xdotool mousemove --window "$wid" 640 300 click 1
# Time for a busy machine's software renderer to take the last events into a frame.
sleep 2
kill "$pid"
wait "$pid"
status=$?
failures=0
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
