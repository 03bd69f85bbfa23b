#!/usr/bin/env bash
# Two builds of the game side by side on the whole game, as shipped: each
# plays playthroughs/whole_game.input paced, off screen, from a fresh save
# and an empty shader cache, without LP_NUM_THREADS (the program then
# chooses the rasteriser's threads itself), on two cores of its own, both
# at the same time so that the machine's load falls on both alike. Each
# round after the first swaps the two pairs of cores. For each run it
# prints the load before and after and, over the frames that drew, the
# median, 99th percentile and slowest time, the frames over 16.7 and 33.3
# ms, and the fill (screens of pixels written) at the median and at most.
#
#   bash bench/frames-side-by-side.sh BASE-PROGRAM NEW-PROGRAM [ROUNDS]
#
# BENCH_CORES_A and BENCH_CORES_B name the two pairs (default 4,5 and 6,7);
# BENCH_PACED=0 plays unpaced (game time, a minute or two a run). Each
# run's frames are in BENCH_WORK (default /tmp/frames-side-by-side).
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 BASE-PROGRAM NEW-PROGRAM [ROUNDS]" >&2; exit 2; }
base=$(realpath "$1")
new=$(realpath "$2")
rounds=${3:-1}
cd "$(dirname "$0")/.."
script=$(realpath playthroughs/whole_game.input)
source scripts/run-with-options.sh
run_with_options "$script"
pacing=--paced
[ "${BENCH_PACED:-1}" = 0 ] && pacing=--fixed-step
pairs=("${BENCH_CORES_A:-4,5}" "${BENCH_CORES_B:-6,7}")
work_root=${BENCH_WORK:-/tmp/frames-side-by-side}

# play PROGRAM CORES FOLDER: one run, in the background.
play() {
  local program=$1 cores=$2 work=$3
  rm -rf "$work"
  mkdir -p "$work/save" "$work/data" "$work/cache"
  (cd "$work" && env -u LP_NUM_THREADS ENGINE_SAVE_DIR="$work/save" ENGINE_WRITABLE_PATH="$work/save" \
    XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" ALSOFT_DRIVERS=null taskset -c "$cores" \
    "$program" --headless "$pacing" "${extra[@]}" --input "$script" --frame-report --frame-log "$work/frames.tsv" \
    >"$work/stdout.txt" 2>"$work/stderr.txt")
}

# summary FOLDER: the frames that drew, from the frame log.
summary() {
  local times fills
  times=$(awk -F'\t' 'NR > 1 && $4 == 1 { print $2 }' "$1/frames.tsv" | sort -g | awk '
    { ms[NR] = $1; if ($1 > 16.7) over16++; if ($1 > 33.3) over33++ }
    END { printf "drawn %d, median %.2f ms, p99 %.2f ms, max %.1f ms, > 16.7 ms %d, > 33.3 ms %d", NR,
          ms[int((NR + 1) / 2)], ms[int(NR * 0.99 + 0.999)], ms[NR], over16 + 0, over33 + 0 }')
  fills=$(awk -F'\t' 'NR > 1 && $4 == 1 { print $7 }' "$1/frames.tsv" | sort -g | awk '
    { fill[NR] = $1 } END { printf "fill median %.2f, max %.2f", fill[int((NR + 1) / 2)], fill[NR] }')
  echo "$times, $fills"
}

echo "side by side, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores ($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | xargs)), $pacing"
echo "base: $base"
echo "new:  $new"
for ((round = 1; round <= rounds; round++)); do
  a=${pairs[$(((round + 1) % 2))]}
  b=${pairs[$((round % 2))]}
  echo "== round $round: base on cores $a, new on cores $b"
  echo "load before: $(uptime)"
  play "$base" "$a" "$work_root/round$round-base" &
  play "$new" "$b" "$work_root/round$round-new" &
  wait
  echo "load after:  $(uptime)"
  echo "base: $(summary "$work_root/round$round-base")"
  echo "new:  $(summary "$work_root/round$round-new")"
done
