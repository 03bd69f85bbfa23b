#!/usr/bin/env bash
# Builds of the game side by side on the whole game, as shipped and where
# the player plays: each plays its own commit's playthroughs/whole_game.input
# paced, from a fresh save and an empty shader cache, without LP_NUM_THREADS
# (the program then chooses the rasteriser's threads itself), in a window
# under a virtual display (Xvfb) of its own and off screen, every run at the
# same time on two cores of its own (the window's display server on the
# same two), so that the machine's load falls on all alike. Each round
# after the first turns the runs round the pairs of cores. For each run it
# prints the load before and after and, over the frames that drew, the
# median, 99th percentile and slowest time, the frames over 16.7 and 33.3
# ms, and the fill (screens of pixels written) at the median and at most,
# then each frame over 33.3 ms with its main thread's processor time, the
# time it waited on the present before it and on its saves, and the texts
# its main thread drew; for each build, its window median over its
# headless one; and, after two rounds or more, each build's medians over
# the frames of all rounds.
#
#   bash bench/frames-side-by-side.sh PROGRAM|REVISION [OTHER] [ROUNDS]
#
# A program's script is that of the source tree its build folder was
# configured from (CMakeCache.txt); BENCH_SCRIPTS names the scripts instead,
# one a program. A git revision in place of a program is exported into
# BENCH_WORK and built there (the optimised tree, scripts/build.sh), so
# that one command measures a before and after from scratch. BENCH_MODES picks "window headless" (default) or one;
# BENCH_CORES lists the pairs of cores, one a run (default "0,1 2,3 4,5
# 6,7"); BENCH_PACED=0 plays unpaced (game time, a minute or two a run).
# Each run's frames are in BENCH_WORK (default /tmp/frames-side-by-side).
set -euo pipefail
usage() { echo "usage: $0 PROGRAM|REVISION [OTHER] [ROUNDS]" >&2; exit 2; }
cd "$(dirname "$0")/.."
work_root=${BENCH_WORK:-/tmp/frames-side-by-side}
# program_of ARGUMENT: a program as it is, or a revision exported and built.
program_of() {
  if [ -f "$1" ]; then realpath "$1"; return; fi
  local commit source
  commit=$(git rev-parse --verify --short "$1^{commit}" 2>/dev/null) || { echo "$0: no program or revision '$1'" >&2; exit 2; }
  source="$work_root/source-$commit"
  if [ ! -x "$source/build/release/proj.linux/escape" ]; then
    rm -rf "$source"
    mkdir -p "$source"
    git archive "$commit" | tar -x -C "$source"
    echo "building $commit in $source" >&2
    (cd "$source" && bash scripts/build.sh release escape >"$source/build.log" 2>&1) ||
      { echo "$0: the build of $commit failed: $source/build.log" >&2; exit 1; }
  fi
  echo "$source/build/release/proj.linux/escape"
}
arguments=()
rounds=1
for argument in "$@"; do
  if [[ $argument =~ ^[0-9]+$ ]] && [ ! -e "$argument" ]; then rounds=$argument; else arguments+=("$argument"); fi
done
[ ${#arguments[@]} -ge 1 ] && [ ${#arguments[@]} -le 2 ] || usage
programs=()
for argument in "${arguments[@]}"; do
  program=$(program_of "$argument") || exit
  programs+=("$program")
done
source scripts/run-with-options.sh
source scripts/virtual-display.sh
read -r -a modes <<<"${BENCH_MODES:-window headless}"
read -r -a pairs <<<"${BENCH_CORES:-0,1 2,3 4,5 6,7}"
read -r -a given_scripts <<<"${BENCH_SCRIPTS:-}"
pacing=--paced
[ "${BENCH_PACED:-1}" = 0 ] && pacing=--fixed-step
runs=$((${#programs[@]} * ${#modes[@]}))
[ "$runs" -le "${#pairs[@]}" ] || { echo "$0: $runs runs need as many pairs of cores (BENCH_CORES)" >&2; exit 2; }

# script_of INDEX: the script program INDEX plays.
scripts=()
for i in "${!programs[@]}"; do
  if [ -n "${given_scripts[i]:-}" ]; then
    scripts+=("$(realpath "${given_scripts[i]}")")
    continue
  fi
  cache="$(dirname "$(dirname "${programs[i]}")")/CMakeCache.txt"
  source_dir=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$cache" 2>/dev/null || true)
  script="$source_dir/playthroughs/whole_game.input"
  [ -n "$source_dir" ] && [ -f "$script" ] || {
    echo "$0: no script for ${programs[i]} (its build's source tree is gone): set BENCH_SCRIPTS" >&2
    exit 2
  }
  scripts+=("$script")
done

# play PROGRAM SCRIPT MODE CORES FOLDER: one run, in the background. A
# window run starts its own display server on its cores, tall enough for
# the whole window, and stops it after.
play() {
  local program=$1 script=$2 mode=$3 cores=$4 work=$5
  local view=(--headless)
  rm -rf "$work"
  mkdir -p "$work/save" "$work/data" "$work/cache"
  run_with_options "$script"
  if [ "$mode" = window ]; then
    start_virtual_display 720x1200x24 "$cores" || return
    view=()
  fi
  (cd "$work" && env -u LP_NUM_THREADS ENGINE_SAVE_DIR="$work/save" \
    ENGINE_WRITABLE_PATH="$work/save" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" \
    ALSOFT_DRIVERS=null taskset -c "$cores" "$program" "${view[@]}" "$pacing" "${extra[@]}" --input "$script" \
    --frame-report --frame-log "$work/frames.tsv" >"$work/stdout.txt" 2>"$work/stderr.txt") || true
  stop_virtual_display
}

# summary FOLDER: the frames that drew, from the frame log.
summary() {
  [ -s "$1/frames.tsv" ] || { echo "no frame log (see $1/stderr.txt)"; return; }
  local times fills
  times=$(awk -F'\t' 'NR > 1 && $4 == 1 { print $2 }' "$1/frames.tsv" | sort -g | awk '
    { ms[NR] = $1; if ($1 > 16.7) over16++; if ($1 > 33.3) over33++ }
    END { printf "drawn %d, median %.2f ms, p99 %.2f ms, max %.1f ms, > 16.7 ms %d, > 33.3 ms %d", NR,
          ms[int((NR + 1) / 2)], ms[int(NR * 0.99 + 0.999)], ms[NR], over16 + 0, over33 + 0 }')
  fills=$(awk -F'\t' 'NR > 1 && $4 == 1 { print $7 }' "$1/frames.tsv" | sort -g | awk '
    { fill[NR] = $1 } END { printf "fill median %.2f, max %.2f", fill[int((NR + 1) / 2)], fill[NR] }')
  echo "$times, $fills"
  # The first drawn frames over 33.3 ms with where their time went, as far
  # as the log of their build says (older builds log no present or save
  # times); a busy machine's hundreds are counted, not listed.
  awk -F'\t' 'NR == 1 { for (i = 1; i <= NF; i++) column[$i] = i; next }
    $4 == 1 && $2 > 33.3 && ++listed <= 12 {
      printf "  frame %d, %.1f ms: main thread %.1f ms", $1, $2, $column["cpu_ms"]
      if ("present_ms" in column) printf ", present before it %.1f ms, saves %.1f ms, texts drawn %d", $column["present_ms"], $column["save_ms"], $column["texts"]
      printf " (%s)\n", $NF
    }
    END { if (listed > 12) printf "  ... and %d more\n", listed - 12 }' "$1/frames.tsv"
}

# median_of FOLDER...: the median of the drawn frames of the runs, pooled.
median_of() {
  local logs=() folder
  # Nothing for a mode not played (BENCH_MODES): the pipe's failure would
  # end the script after its first round.
  for folder in "$@"; do [ -f "$folder/frames.tsv" ] && logs+=("$folder/frames.tsv"); done
  [ ${#logs[@]} -gt 0 ] || return 0
  awk -F'\t' 'FNR > 1 && $4 == 1 { print $2 }' "${logs[@]}" | sort -g |
    awk '{ ms[NR] = $1 } END { if (NR) printf "%.2f", ms[int((NR + 1) / 2)] }'
}

# ratio WINDOW HEADLESS: the one over the other, or nothing.
ratio() {
  [ -n "$1" ] && [ -n "$2" ] && awk -v w="$1" -v h="$2" 'BEGIN { printf "%.2f", w / h }'
}

echo "side by side, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores ($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | xargs)), $pacing"
for i in "${!programs[@]}"; do
  echo "build $((i + 1)): ${programs[i]} ($(git -C "$(dirname "${scripts[i]}")" describe --always --dirty 2>/dev/null || echo "no git"), ${scripts[i]})"
done
for ((round = 1; round <= rounds; round++)); do
  echo "== round $round"
  echo "load before: $(uptime)"
  run=0
  names=()
  for i in "${!programs[@]}"; do
    for mode in "${modes[@]}"; do
      cores=${pairs[$(((run + round - 1) % ${#pairs[@]}))]}
      name="build$((i + 1))-$mode"
      names+=("$name")
      echo "$name on cores $cores"
      play "${programs[i]}" "${scripts[i]}" "$mode" "$cores" "$work_root/round$round-$name" &
      run=$((run + 1))
    done
  done
  wait
  echo "load after:  $(uptime)"
  for name in "${names[@]}"; do echo "$name: $(summary "$work_root/round$round-$name")"; done
  for i in "${!programs[@]}"; do
    over=$(ratio "$(median_of "$work_root/round$round-build$((i + 1))-window")" \
      "$(median_of "$work_root/round$round-build$((i + 1))-headless")") &&
      echo "build $((i + 1)): window median over headless median $over"
  done
done
# A round's ratio also holds how the two runs' pairs of cores differ. Once
# the runs have turned round every pair, each mode has drawn on all of them
# alike: the frames of all rounds pooled compare the modes alone.
if [ "$rounds" -gt 1 ]; then
  echo "== all $rounds rounds pooled$([ "$rounds" -ge "${#pairs[@]}" ] && echo ", every run on every pair of cores" || echo ", not every run on every pair of cores yet")"
  for i in "${!programs[@]}"; do
    windows=() headlesses=()
    for ((round = 1; round <= rounds; round++)); do
      windows+=("$work_root/round$round-build$((i + 1))-window")
      headlesses+=("$work_root/round$round-build$((i + 1))-headless")
    done
    window=$(median_of "${windows[@]}")
    headless=$(median_of "${headlesses[@]}")
    echo "build $((i + 1)): window median ${window:--}, headless median ${headless:--}$(over=$(ratio "$window" "$headless") && echo ", window over headless $over")"
  done
fi
