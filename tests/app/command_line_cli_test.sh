#!/bin/sh
# Values out of range on the command line: exit status 2 and one clear message on stderr, before
# anything starts (no data folder is made, nothing is played).
# Usage: command_line_cli_test.sh JUMPGAME
set -u
game=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0

# bad MESSAGE ARGS...: status 2 and stderr starting with "jumpgame: MESSAGE".
bad() {
  message=$1
  shift
  "$game" --headless --data-dir "$tmp/data" "$@" >"$tmp/out" 2>"$tmp/err"
  got=$?
  if [ "$got" -ne 2 ] || [ "$(head -n 1 "$tmp/err")" != "jumpgame: $message" ] || [ -e "$tmp/data" ]; then
    echo "FAIL $*: status $got (wanted 2), first line: $(head -n 1 "$tmp/err")"
    failures=$((failures + 1))
  else
    echo "ok   $*"
  fi
}

bad "--level takes a level number from 1 to 76" --level -1
bad "--level takes a level number from 1 to 76" --level 99999999999
bad "--level takes a level number from 1 to 76" --level 0
bad "--frames takes a positive whole number" --frames -5
bad "--frames takes a positive whole number" --frames 18446744073709551617
bad "--seed takes a whole number" --seed x
bad "--seed takes a whole number" --seed -1
bad "--level needs a value" --level
bad "--monkey takes a seed, a whole number" --monkey x
bad "--monkey takes a seed, a whole number" --monkey 4294967296
bad "--monkey plays the game from its first screen: leave out --replay, --autoplay, --check-level, --level and --cave" \
  --monkey 1 --level 3

[ "$failures" -eq 0 ]
