#!/usr/bin/env bash
# The peak resident size of the whole game against the bare GL program on
# the same driver, for one or two builds: each round runs the floor
# (bench_floor --headless 1 small 600) and each build on the whole game in
# game time (playthroughs/whole_game.input, --fixed-step, off screen, a
# fresh save and an empty shader cache, without LP_NUM_THREADS), all at the
# same time on two cores each, so that the machine's load falls on all
# alike; each round after the first turns the cores round. For each run it
# prints the peak (/usr/bin/time's %M, in thousands of KiB) and, for a
# build, how far it is over the floor of its round.
#
#   bash bench/peak-memory.sh PROGRAM [OTHER-PROGRAM] [ROUNDS]
#
# Needs build/release/bench/bench_floor (bash scripts/bench-frames.sh or
# cmake --build build/release --target bench_floor). A copy of a program
# outside its build tree needs ENGINE_RESOURCE_ROOT.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 PROGRAM [OTHER-PROGRAM] [ROUNDS]" >&2; exit 2; }
programs=("$(realpath "$1")")
rounds=1
if [ $# -ge 2 ]; then
  if [[ $2 =~ ^[0-9]+$ ]]; then rounds=$2; else programs+=("$(realpath "$2")"); rounds=${3:-1}; fi
fi
cd "$(dirname "$0")/.."
floor=$(realpath build/release/bench/bench_floor)
script=$(realpath playthroughs/whole_game.input)
work_root=$(mktemp -d)
trap 'rm -rf "$work_root"' EXIT
pairs=(0,1 2,3 4,5)

# peak NAME CORES COMMAND...: one run in the background, its peak in KB
# written to NAME.kb.
peak() {
  local name=$1 cores=$2 work="$work_root/$1"
  shift 2
  mkdir -p "$work/save" "$work/data" "$work/cache"
  (cd "$work" && env -u LP_NUM_THREADS ENGINE_SAVE_DIR="$work/save" ENGINE_WRITABLE_PATH="$work/save" \
    XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" ALSOFT_DRIVERS=null \
    /usr/bin/time -o "$work_root/$name.kb" -f %M taskset -c "$cores" "$@" >/dev/null 2>&1 ||
    echo "$name: the run failed" >&2)
}

echo "peak memory, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores ($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | xargs))"
for i in "${!programs[@]}"; do echo "program $((i + 1)): ${programs[$i]}"; done
for ((round = 1; round <= rounds; round++)); do
  echo "== round $round, load $(cut -d' ' -f1-3 /proc/loadavg)"
  shift_by=$((round - 1))
  peak floor "${pairs[$((shift_by % 3))]}" "$floor" --headless 1 small 600 &
  for i in "${!programs[@]}"; do
    peak "program$i" "${pairs[$(((shift_by + i + 1) % 3))]}" "${programs[$i]}" --headless --fixed-step --seed 7 \
      --input "$script" &
  done
  wait
  floor_kb=$(cat "$work_root/floor.kb")
  awk -v kb="$floor_kb" 'BEGIN { printf "floor %.1f MB\n", kb / 1000 }'
  for i in "${!programs[@]}"; do
    awk -v n=$((i + 1)) -v kb="$(cat "$work_root/program$i.kb")" -v floor="$floor_kb" \
      'BEGIN { printf "program %d: %.1f MB, %.1f MB over the floor\n", n, kb / 1000, (kb - floor) / 1000 }'
  done
  echo "   load after $(cut -d' ' -f1-3 /proc/loadavg)"
done
