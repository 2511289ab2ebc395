#!/bin/sh
# What a headless run maps, as the dynamic loader reports it (LD_DEBUG=files): a level's replay
# shows no text, so it loads neither the window's libraries (SDL, GL, sound) nor the text
# library and FreeType with what FreeType pulls in; a run that shows text (the splash, the main
# menu) loads the text library with its first label and still no window library. Without the
# text library beside it the game says in its log which files it tried.
# Usage: headless_libraries_test.sh JUMPGAME SOURCE_DIR
set -u
game=$1
src=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
window='libSDL2|libGL|libEGL|libGLES|libasound|libpulse|libvorbis|libX11|libwayland|jumpgame-window'
text='jumpgame-text|libfreetype|libpng16|libbrotli'

# play NAME EXE REPLAY: plays the replay headless with a fresh data folder; the loader's list
# of files goes to $tmp/files.
play() {
  rm -rf "$tmp/data"
  LD_DEBUG=files "$2" --headless --data-dir "$tmp/data" --replay "$3" >"$tmp/out" 2>"$tmp/err"
  status=$?
  grep -o 'file=[^ ]*' "$tmp/err" | sort -u >"$tmp/files"
  if ! grep -q 'libc\.so' "$tmp/files"; then
    echo "FAIL $1: the loader reported no files (LD_DEBUG=files has no effect?)"
    failures=$((failures + 1))
    return 1
  fi
}

fail() {
  echo "FAIL $1"
  sed 's/^/  loaded: /' "$tmp/files"
  tail -3 "$tmp/out" | sed 's/^/  out: /'
  grep -v '^ *[0-9]*:' "$tmp/err" | tail -3 | sed 's/^/  err: /'
  failures=$((failures + 1))
}

if play "level replay" "$game" "$src/tests/levels/level1.replay"; then
  if [ "$status" -ne 0 ] || ! grep -q "result won stars 3" "$tmp/out"; then
    fail "level 1's replay does not win (status $status)"
  elif grep -Eq "$window|$text" "$tmp/files"; then
    fail "level 1's replay maps a window or text library"
  else
    echo "ok   level 1's replay maps no window, text or FreeType library"
  fi
fi

if play "replay from the splash" "$game" "$src/tests/levels/from_splash.replay"; then
  if [ "$status" -ne 0 ] || ! grep -q "result won stars 3" "$tmp/out"; then
    fail "the replay from the splash does not win (status $status)"
  elif ! grep -q 'jumpgame-text' "$tmp/files" || ! grep -q 'libfreetype' "$tmp/files"; then
    fail "the replay from the splash shows text without the text library"
  elif grep -Eq "$window" "$tmp/files"; then
    fail "the replay from the splash maps a window library"
  elif grep -q "text backend cannot be made" "$tmp/data/jumpgame.log"; then
    fail "the text library did not load: $(grep 'text backend' "$tmp/data/jumpgame.log")"
  else
    echo "ok   the replay from the splash loads the text library and no window library"
  fi
fi

# The executable alone: texts cannot be laid out, and the log names the files tried.
mkdir -p "$tmp/lonely"
cp "$game" "$tmp/lonely/jumpgame"
if play "without the text library" "$tmp/lonely/jumpgame" "$src/tests/levels/from_splash.replay"; then
  if ! grep -q "text backend cannot be made ($tmp/lonely/jumpgame-text.so: no such file; .*jumpgame-text.so: no such file)" \
      "$tmp/data/jumpgame.log"; then
    fail "without the text library the log does not say which files were tried"
    sed 's/^/  log: /' "$tmp/data/jumpgame.log" | head -5
  elif [ "$(grep -c 'text backend cannot be made' "$tmp/data/jumpgame.log")" -ne 1 ]; then
    fail "the missing text library is logged more than once"
  else
    echo "ok   without the text library the log names the files tried, once"
  fi
fi

[ "$failures" -eq 0 ] || exit 1
