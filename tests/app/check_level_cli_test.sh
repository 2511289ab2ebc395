#!/bin/sh
# jumpgame --check-level from the command line: exit status 0 and "no faults" for a sound level,
# 1 with one line per fault otherwise; several files in one run; the player's data folder is
# left alone (the check keeps its save database in a temporary folder).
# Usage: check_level_cli_test.sh JUMPGAME SOURCE_DIR
set -u
game=$1
src=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
passed=0

# check NAME WANTED_STATUS WANTED_TEXT ARGS...
check() {
  name=$1 want=$2 text=$3
  shift 3
  HOME="$tmp/home" XDG_DATA_HOME= XDG_CONFIG_HOME= "$game" "$@" >"$tmp/out" 2>"$tmp/err"
  got=$?
  if [ "$got" -ne "$want" ] || ! grep -qF -- "$text" "$tmp/out" "$tmp/err"; then
    echo "FAIL $name: status $got (wanted $want), looking for: $text"
    sed 's/^/  out: /' "$tmp/out" | tail -8
    sed 's/^/  err: /' "$tmp/err" | tail -5
    failures=$((failures + 1))
  else
    echo "ok   $name"
    passed=$((passed + 1))
  fi
}

mkdir -p "$tmp/home"
level1="$src/assets/map/level1.tmx"
check "a committed level has no fault" 0 "level1.tmx: no faults" --check-level "$level1"
if [ -e "$tmp/home/.local/share/jumpgame" ]; then
  echo "FAIL the check made the player's data folder"
  failures=$((failures + 1))
fi

# Level 1 without its door and with a star too many.
sed -e '/name="door"/,/<\/object>/d' "$level1" >"$tmp/nodoor.tmx"
check "a level without a door" 1 "nodoor.tmx: no exit door" --check-level "$tmp/nodoor.tmx"
check "every fault is its own line" 1 "1 of 2 level files have faults" \
  --check-level "$level1" --check-level "$tmp/nodoor.tmx"
grep -q "level1.tmx: no faults" "$tmp/out" || { echo "FAIL the sound file is not reported sound"; failures=$((failures + 1)); }

printf '<map' >"$tmp/broken.tmx"
check "a file that is not a map" 1 "broken.tmx: cannot be parsed" --check-level "$tmp/broken.tmx"
check "a folder" 1 "cannot be read" --check-level "$tmp"
check "a missing file" 1 "cannot be read" --check-level "$tmp/none.tmx"
check "no file named" 2 "--check-level needs a value" --check-level

echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
