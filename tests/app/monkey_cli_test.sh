#!/bin/sh
# jumpgame --headless --monkey SEED --frames N through the real executable: a summary and exit
# status 0 when every invariant held (the same output for the same seed, and no temporary save
# left behind), and exit status 1 with the seed, the frame and the broken invariant on stderr
# for a save that breaks one.
# Usage: monkey_cli_test.sh JUMPGAME
set -u
game=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() {
  echo "FAIL $*"
  failures=$((failures + 1))
}

mkdir "$tmp/temp"
TMPDIR="$tmp/temp" "$game" --headless --monkey 3 --frames 900 >"$tmp/first" 2>"$tmp/err"
status=$?
[ "$status" -eq 0 ] || fail "seed 3 exited with $status: $(grep monkey "$tmp/err")"
grep -q "^monkey seed 3: 900 frames, [0-9]* events (.*), digest [0-9a-f]*$" "$tmp/first" || fail "no summary line"
grep -q "^screens visited (frames in front): splash [0-9]*, loading" "$tmp/first" || fail "no screens line"
grep -q "^monkey seed 3: every invariant held over 900 frames$" "$tmp/first" || fail "no verdict"
[ -z "$(ls -A "$tmp/temp")" ] || fail "the monkey's temporary save was left behind: $(ls "$tmp/temp")"
TMPDIR="$tmp/temp" "$game" --headless --monkey 3 --frames 900 >"$tmp/second" 2>/dev/null
cmp -s "$tmp/first" "$tmp/second" || fail "seed 3 played another game the second time"
TMPDIR="$tmp/temp" "$game" --headless --monkey 4 --frames 900 >"$tmp/other" 2>/dev/null
cmp -s "$tmp/first" "$tmp/other" && fail "seeds 3 and 4 played the same game"

# --save-states: a record per change of the save, the first as the splash gives way (first run);
# a file that cannot be written is refused with exit status 2 before anything is made.
"$game" --headless --monkey 3 --frames 900 --data-dir "$tmp/states" --save-states "$tmp/states.txt" >/dev/null 2>&1 ||
  fail "seed 3 with --save-states failed"
grep -q "^save [0-9]* frame [0-9]* splash$" "$tmp/states.txt" && grep -q "^keyAndValue:'coin'," "$tmp/states.txt" || fail "no record of the first run: $(head -c 200 "$tmp/states.txt")"
"$game" --headless --monkey 3 --frames 10 --save-states "$tmp/nowhere/states.txt" >/dev/null 2>"$tmp/err"
status=$?
[ "$status" -eq 2 ] || fail "an unwritable --save-states exited with $status, not 2"
grep -q "^jumpgame: cannot write the save states to $tmp/nowhere/states.txt" "$tmp/err" || fail "no message for it"
TMPDIR="$tmp/temp" "$game" --headless --monkey 3 --frames 10 --save-states "$tmp/nowhere/states.txt" >/dev/null 2>&1
[ -z "$(ls -A "$tmp/temp")" ] || fail "a refused --save-states left a temporary save behind: $(ls "$tmp/temp")"

# A save in which level 5 is open while level 2 is not: the first check once the loading
# screen has read it fails.
"$game" --headless --frames 400 --data-dir "$tmp/data" >/dev/null 2>&1
python3 -c "import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.execute(\"update passData set status = 'unlock' where passNum = '4'\")
db.commit()" "$tmp/data/jump.mqa" || fail "cannot change the save"
"$game" --headless --monkey 1 --frames 600 --data-dir "$tmp/data" >/dev/null 2>"$tmp/err"
status=$?
[ "$status" -eq 1 ] || fail "a broken save exited with $status, not 1"
grep -q "^jumpgame: monkey seed 1 frame [0-9]*: invariant broken: level 5 is unlocked while level 2 before it is locked" \
  "$tmp/err" || fail "stderr does not name the seed, the frame and the invariant: $(grep monkey "$tmp/err")"

[ "$failures" -eq 0 ] && echo "ok"
[ "$failures" -eq 0 ]
