#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, ASan+UBSan; see fuzz/README.md), replays each
# target's committed seed corpus, then fuzzes each for SECONDS.
#
#   tools/fuzz.sh [SECONDS] [TARGET...]      default: 20 seconds, every target
#
# CI runs it with the default budget; a long local run is, for example, `tools/fuzz.sh 3600`.
# What a run finds that is new goes into $BUILD_DIR/fuzz-corpus/<target> (kept between runs,
# not committed); a crash leaves its input in $BUILD_DIR/fuzz-crashes/<target>/ and fails the run.
# Environment: BUILD_DIR (default build-fuzz), ASSET_DIR (the generated assets of a normal
# build, default build/assets), JOBS, FUZZ_LOG=1 (the game's log lines, off by default).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-fuzz}
assets=${ASSET_DIR:-$root/build/assets}
jobs=${JOBS:-$(nproc)}
seconds=${1:-20}
shift || true
all=(tmx level scene particle settings image save replay)
targets=("${@:-${all[@]}}")

if [ ! -d "$assets" ]; then
  echo "fuzz: no generated assets in $assets (build the game first, or set ASSET_DIR)" >&2
  exit 2
fi
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DJUMPGAME_FUZZ=ON \
  -DJUMPGAME_TESTS=OFF -DJUMPGAME_BENCH=OFF -DJUMPGAME_GENERATE_ASSETS=OFF -DJUMPGAME_ASSET_DIR="$assets" >/dev/null
cmake --build "$build" -j "$jobs" --target "${targets[@]/#/fuzz_}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
failed=0
for t in "${targets[@]}"; do
  exe="$build/fuzz/fuzz_$t"
  seeds="$root/fuzz/corpus/$t"
  work="$build/fuzz-corpus/$t"
  crashes="$build/fuzz-crashes/$t"
  mkdir -p "$work" "$crashes"
  dict=()
  [ -f "$root/fuzz/$t.dict" ] && dict=(-dict="$root/fuzz/$t.dict")
  log="$build/fuzz-$t.log"
  # The seeds once each (a regression in a real file shows here), then the budget.
  if ! "$exe" -runs=0 -rss_limit_mb=2048 -timeout=30 "$seeds" >"$log" 2>&1 ||
     ! "$exe" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=30 -print_final_stats=1 \
         -artifact_prefix="$crashes/" "${dict[@]}" "$work" "$seeds" >>"$log" 2>&1; then
    echo "fuzz $t: FAILED (inputs in $crashes, log $log)"
    grep -E "ERROR|runtime error|SUMMARY|Assertion" "$log" | head -5 || true
    failed=1
    continue
  fi
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo 0)
  rate=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo 0)
  echo "fuzz $t: ${runs} runs in ${seconds} s (${rate}/s), nothing found"
done
exit $failed
