#!/usr/bin/env bash
# Frame times of the whole game off screen: builds the optimised program
# (build/release), plays playthroughs/whole_game.input headless in game
# time (--paced, each frame that changes drawn only where it changed, no
# screenshots; a player's window beside it: bench/frames-side-by-side.sh), once on all cores and once on two (`taskset -c 0,1`),
# each time with --frame-report, and prints both reports with the machine's
# load before and after each run and the process's processor time (user and
# system seconds); every frame's time is in the run's frames.tsv
# (--frame-log). The two-core run takes cores 0 and 1 unless BENCH_CORES
# (or --cores LIST) names others, in taskset's list form (say 2,3 or 4-5):
# on a shared machine, the ones that are quiet.
#
# In game time every frame advances the game by 1/60 s, so each run plays
# the same frames. Paced, each frame also keeps to a wall-clock slot 1/60 s
# after the one before, as a display's refresh would pace it: what works
# beside the frames (the picture loader during the loading scene's 1.5 s
# wait) has the wall time a player's run gives it, and a run lasts as long
# as the game (about 7 minutes). BENCH_PACED=0 runs unpaced (--fixed-step,
# each frame at once: a run takes a minute or two, but a timed wait passes
# in a fraction of its wall time, so set-ups find less decoded ahead). A
# frame's time runs from the present before it to its own (the whole
# loop), less the wait for its slot on the display. Mesa's
# software rasteriser is given one thread per core the run may use, as it
# would have on a machine of that many cores. The XDG cache folder is new
# for each run, so the driver's shader cache starts empty, as on a first
# launch. BENCH_RUNS picks the runs
# ("all", "two" or both, the default).
set -euo pipefail
cd "$(dirname "$0")/.."
cores=${BENCH_CORES:-0,1}
if [ "${1:-}" = --cores ]; then
  [ $# -ge 2 ] || { echo "usage: $0 [--cores LIST]" >&2; exit 2; }
  cores=$2
fi
# How many cores the list names, for the rasteriser's threads.
count_cores() {
  local n=0 part
  IFS=, read -r -a parts <<<"$1"
  for part in "${parts[@]}"; do
    if [[ $part =~ ^([0-9]+)-([0-9]+)$ ]]; then
      n=$((n + BASH_REMATCH[2] - BASH_REMATCH[1] + 1))
    elif [[ $part =~ ^[0-9]+$ ]]; then
      n=$((n + 1))
    else
      echo "bench-frames: not a list of cores: $1" >&2
      exit 2
    fi
  done
  echo "$n"
}
two_count=$(count_cores "$cores")
bash scripts/deps.sh
build=$(bash scripts/build.sh release escape)
program=$(realpath "$build/proj.linux/escape")
script=$(realpath playthroughs/whole_game.input)

# The script's own options (its seed).
source scripts/run-with-options.sh
run_with_options "$script"

# play NAME CORES [PREFIX...]: one run from a fresh save in $build/bench-frames/NAME.
play() {
  local name=$1 cores=$2
  shift 2
  local work="$build/bench-frames/$name"
  rm -rf "$work"
  mkdir -p "$work/save" "$work/data" "$work/cache"
  echo "== $name: $cores cores (LP_NUM_THREADS=$cores) $*"
  echo "load before: $(uptime)"
  # The peak resident size too, where GNU time is there to give it.
  local measure=()
  [ -x /usr/bin/time ] && measure=(/usr/bin/time -f "peak resident: %M KB, processor time: %U s user, %S s system" -o "$work/peak.txt")
  (cd "$work" && ENGINE_SAVE_DIR="$work/save" ENGINE_WRITABLE_PATH="$work/save" XDG_DATA_HOME="$work/data" \
    XDG_CACHE_HOME="$work/cache" ALSOFT_DRIVERS=null LP_NUM_THREADS=$cores \
    "$@" "${measure[@]}" "$program" --headless "$pacing" "${extra[@]}" --input "$script" --frame-report \
    --frame-log "$work/frames.tsv" \
    >"$work/stdout.txt" 2>"$work/stderr.txt")
  echo "load after:  $(uptime)"
  [ -f "$work/peak.txt" ] && cat "$work/peak.txt"
  grep -m1 -i "renderer" "$work/stdout.txt" || true
  sed -n '/^frame report/,$p' "$work/stdout.txt"
  echo
}

pacing=--paced
[ "${BENCH_PACED:-1}" = 0 ] && pacing=--fixed-step
work_root=$(realpath -m "$build/bench-frames")
build=$(realpath "$build")
echo "whole-game frame times, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores ($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | xargs))"
echo "program: $program $pacing ${extra[*]} --input $script"
case ${BENCH_RUNS:-all two} in *all*) play all-cores "$(nproc)" ;; esac
case ${BENCH_RUNS:-all two} in *two*) play two-cores "$two_count" taskset -c "$cores" ;; esac
echo "(each run's output, save and error log are in $work_root)"
