#!/bin/sh
# Every row of the speed table in one command, measured side by side in this run, ROUNDS
# times, medians printed (these machines are shared and noisy: compare within one run only).
#
#   bench/run_all.sh [BUILD_DIR] [ROUNDS]
#
# Needs a Release (or RelWithDebInfo) build with benchmarks, and xvfb-run for the rows that
# draw. Prints one line per row: the measured figures and the ratio the table asks for.
set -eu
build=${1:-build}
rounds=${2:-5}
src=$(cd "$(dirname "$0")/.." && pwd)
game="$build/app/jumpgame"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
py=/usr/bin/python3
median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }
# json FILE NAME_REGEX FIELD: the field of every benchmark whose name matches, one a line.
json() {
  "$py" -c 'import json,re,sys
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if re.search(sys.argv[2], b["name"]) and b.get("run_type") == "iteration": print(b[sys.argv[3]])' "$@"
}

echo "== 1. 10 000 moving 32 x 32 alpha sprites, fps ours / LÖVE 11.4 (side by side)"
for n in 1000 10000 20000; do PEER_SECONDS=3 "$src/bench/peer_sprites.sh" "$build" "$n" "$rounds" | tail -1; done
echo "   our counters per frame, fill saving off and on:"
xvfb-run -a -s "-screen 0 1280x720x24" "$build/bench/bench_render_sprites" --benchmark_filter='MovingSprites/sprites:10000' \
  --benchmark_min_time=1 2>/dev/null | grep BM_ | sed 's/^/   /'

echo "   a level in a window (means per frame over whole replays), fill saving off and on:"
xvfb-run -a -s "-screen 0 1280x720x24" "$build/bench/bench_level_simulation" --benchmark_filter=LevelFrameGL \
  --benchmark_repetitions="$rounds" --benchmark_enable_random_interleaving=true --benchmark_format=json \
  >"$tmp/levelgl.json" 2>/dev/null
"$py" - "$tmp/levelgl.json" <<'PY'
import json, statistics, sys
runs = [b for b in json.load(open(sys.argv[1]))["benchmarks"] if b.get("run_type") == "iteration"]
by = {}
for b in runs:
    parts = dict(p.split(":") for p in b["name"].split("/")[1:] if ":" in p)
    by.setdefault((int(parts["level"]), int(parts["fill_saving"])), []).append(b)
for (level, fill), bs in sorted(by.items()):
    m = lambda k: statistics.median(x[k] for x in bs)
    print(f"   level {level} fill saving {fill}: {m('fps'):.1f} fps, {m('pixels') / 1e6:.3f} M pixels "
          f"({m('pixels_opaque') / 1e6:.3f} M opaque, {m('pixels_left_out') / 1e6:.3f} M left out), "
          f"{m('draw_calls'):.1f} draw calls, {m('vertices'):.0f} vertices")
for level in sorted({k[0] for k in by}):
    if (level, 0) in by and (level, 1) in by:
        f0 = statistics.median(x["fps"] for x in by[(level, 0)])
        f1 = statistics.median(x["fps"] for x in by[(level, 1)])
        print(f"   level {level}: fill saving on / off {f1 / f0:.2f}")
PY

echo "== 2. level frame / bare world step, headless (every committed level)"
"$build/bench/bench_level_simulation" --benchmark_filter=LevelFrameSplit --benchmark_repetitions="$rounds" \
  --benchmark_format=json >"$tmp/split.json" 2>/dev/null
"$py" - "$tmp/split.json" <<'PY'
import json, statistics, sys
runs = [b for b in json.load(open(sys.argv[1]))["benchmarks"] if b.get("run_type") == "iteration"]
ratios = {}
for b in runs:
    level = b["name"].split("/")[1]
    ratios.setdefault(level, []).append(b["frame_per_step"])
meds = {k: statistics.median(v) for k, v in ratios.items()}
print("   per level: " + ", ".join(f"{k}: {v:.2f}" for k, v in sorted(meds.items(), key=lambda kv: int(kv[0]))))
print(f"   median over levels: {statistics.median(meds.values()):.2f}")
PY

echo "== 3. headless replays: simulated / wall time, whole processes"
frames=$(awk '$1 == "end" {print $2}' "$src/tests/levels/level1.replay")
: >"$tmp/one"
: >"$tmp/all"
levels=$(ls "$src"/tests/levels/level*.replay | sed 's/.*level\([0-9]*\)\.replay/\1/' | sort -n | tail -1)
i=0
# One replay is timed as a player's later starts run it, on the save the first start made
# (hyperfine, without a shell; the date stamps around a run would add a process start of
# their own); the first start, which makes the save (and waits for the disk), is timed apart.
replay1="$src/tests/levels/level1.replay"
rm -rf "$tmp/kept"
"$game" --headless --data-dir "$tmp/kept" --replay "$replay1" >/dev/null 2>&1 || true
if command -v hyperfine >/dev/null 2>&1; then
  hyperfine -N -w 5 -r $((rounds * 12)) --export-json "$tmp/one.json" \
    "$game --headless --data-dir $tmp/kept --replay $replay1" >/dev/null 2>&1
  hyperfine -N -w 2 -r $((rounds * 3)) --prepare "rm -rf $tmp/fresh" --export-json "$tmp/first.json" \
    "$game --headless --data-dir $tmp/fresh --replay $replay1" >/dev/null 2>&1
  "$py" -c 'import json,sys; print(int(json.load(open(sys.argv[1]))["results"][0]["median"] * 1e6))' "$tmp/one.json" >"$tmp/one"
  first=$("$py" -c 'import json,sys; print(int(json.load(open(sys.argv[1]))["results"][0]["median"] * 1e6))' "$tmp/first.json")
fi
while [ "$i" -lt "$rounds" ]; do
  if ! command -v hyperfine >/dev/null 2>&1; then
    for k in 1 2 3; do
      s=$(date +%s%N)
      "$game" --headless --data-dir "$tmp/kept" --replay "$replay1" >/dev/null 2>&1
      e=$(date +%s%N)
      echo $(( (e - s) / 1000 )) >>"$tmp/one"
    done
  fi
  rm -rf "$tmp/data"
  s=$(date +%s%N)
  "$game" --headless --data-dir "$tmp/data" --autoplay "1-$levels" >"$tmp/table" 2>/dev/null || true
  e=$(date +%s%N)
  echo $(( (e - s) / 1000 )) >>"$tmp/all"
  i=$((i + 1))
done
one=$(median <"$tmp/one")
all=$(median <"$tmp/all")
simulated=$(awk '/levels:/ {for (i = 1; i <= NF; ++i) if ($i == "s" && $(i+1) == "simulated") print $(i-1)}' "$tmp/table")
awk -v f="$frames" -v us="$one" 'BEGIN {printf "   one replay (level 1, %.2f s): %.1f ms a process, ratio %.0f\n", (f + 1) / 60, us / 1000, (f + 1) / 60 / (us / 1e6)}'
[ -z "${first:-}" ] || awk -v us="$first" 'BEGIN {printf "   the same as a first start (it makes the save and settings, fsyncs): %.1f ms\n", us / 1000}'
awk -v s="$simulated" -v us="$all" -v n="$levels" 'BEGIN {printf "   --autoplay 1-%d in one process (%.2f s): %.1f ms, ratio %.0f\n", n, s, us / 1000, s / (us / 1e6)}'
grep "levels:" "$tmp/table" | sed 's/^/   /'

echo "== 4. the game's images loaded asynchronously (decode, upload) / decoded on all cores"
xvfb-run -a -s "-screen 0 1280x720x24" "$build/bench/bench_render_texture_cache" --benchmark_filter=GameImages \
  --benchmark_repetitions="$rounds" --benchmark_format=json >"$tmp/load.json" 2>/dev/null
limit=$(json "$tmp/load.json" 'DecodeAllCores' real_time | median)
async0=$(json "$tmp/load.json" 'GameImagesAsync/0' real_time | median)
async1=$(json "$tmp/load.json" 'GameImagesAsync/1' real_time | median)
count=$(json "$tmp/load.json" 'DecodeAllCores' images | head -1)
awk -v l="$limit" -v a="$async0" -v g="$async1" -v n="$count" 'BEGIN {
  printf "   %d images: all cores %.1f ms; async headless %.1f ms (%.2f); async with GL upload %.1f ms (%.2f)\n", n, l, a, a / l, g, g / l }'

echo "== 5. memory: peak while playing, growth over 900 level loads"
"$build/bench/bench_level_simulation" --benchmark_filter=LevelLoadsMemory 2>/dev/null | grep BM_ | sed 's/^/   /'
rm -rf "$tmp/data"
/usr/bin/time -f "   peak of --autoplay 1-$levels (headless): %M KB" "$game" --headless --data-dir "$tmp/data" --autoplay "1-$levels" \
  >/dev/null 2>"$tmp/time" || true
grep "peak of" "$tmp/time"

echo "== 6. the loading screen, from its first request to its 363rd step / the same 352 images decoded on all cores"
xvfb-run -a -s "-screen 0 1280x720x24" "$build/bench/bench_loading_screen" --benchmark_filter='DecodeOnAllCores|LoadingScreen' \
  --benchmark_repetitions="$rounds" --benchmark_format=json >"$tmp/loading.json" 2>/dev/null
limit=$(json "$tmp/loading.json" 'DecodeOnAllCores' real_time | median)
headless=$(json "$tmp/loading.json" 'LoadingScreen/0' real_time | median)
gl=$(json "$tmp/loading.json" 'LoadingScreen/1' real_time | median)
awk -v l="$limit" -v a="$headless" -v g="$gl" 'BEGIN {
  printf "   all cores %.1f ms; loading screen headless %.1f ms (%.2f); with GL uploads %.1f ms (%.2f)\n", l, a, a / l, g, g / l }'
echo "   launch to the main menu (the log's \"main menu: up\" line; the splash's 2.88 s is game time):"
for mode in --headless ""; do
  rm -rf "$tmp/data"
  "$game" $mode --data-dir "$tmp/data" --frames 400 >/dev/null 2>&1 || true  # the first start makes the save
  for i in 1 2 3; do
    if [ -n "$mode" ]; then
      "$game" --headless --data-dir "$tmp/data" --frames 100000 >/dev/null 2>&1 || true
    else
      timeout 8 xvfb-run -a -s "-screen 0 1280x720x24" "$game" --data-dir "$tmp/data" >/dev/null 2>&1 || true
    fi
  done
  printf "   %s: " "${mode:-windowed}"
  grep -o 'main menu: up [0-9]* ms' "$tmp/data/jumpgame.log" | tail -3 | awk '{printf "%s ms  ", $4} END {print ""}'
done
