#!/usr/bin/env bash
# The start-up benchmark: how long a program takes from its start to the end
# of a run that presents one frame, and its peak memory, for the game (in a
# window under Xvfb and headless) and for the smallest peer-A program (in a
# window). The figure is the median of several runs, all with Mesa's shader
# cache warm. Installs and builds what it needs as bench/run.sh does.
#
# With BENCH_STARTUP_AGAINST=floor it times the game against the bare GL
# program instead (bench_floor: the same context, one sprite drawn, one
# present), window and headless, in turns, and prints the ratio of the
# medians; the game's own trace (ENGINE_STARTUP_TRACE) gives its first
# present too. BENCH_STARTUP_BASE names the folder of another build of the
# game (a base revision's release tree) to time in the same turns.
#
# Settings from the environment:
#   BENCH_STARTUP_RUNS     runs of every program; the table shows medians (default 15)
#   BENCH_STARTUP_AGAINST  peerA (default) or floor
#   BENCH_STARTUP_BASE     with floor: a base build folder whose game is timed too
set -euo pipefail
cd "$(dirname "$0")/.."

source bench/common/prepare.sh
against=${BENCH_STARTUP_AGAINST:-peerA}
case $against in peerA | floor) ;; *) echo "BENCH_STARTUP_AGAINST: peerA or floor, not $against" >&2; exit 2 ;; esac
if [ "${1:-}" != "--inner" ]; then
  if [ "$against" = floor ]; then bench_prepare escape bench_floor; else bench_prepare escape; fi
  bench_under_display "$0"
fi

build=${BUILD_DIR:-build/release}
runs=${BENCH_STARTUP_RUNS:-15}
# The game's saves and written files go to a folder of this run.
scratch=$(mktemp -d)
results=$(mktemp)
trap 'rm -rf "$scratch" "$results"' EXIT
export ENGINE_SAVE_DIR="$scratch" ENGINE_WRITABLE_PATH="$scratch"

base=${BENCH_STARTUP_BASE:-}
if [ "$against" = floor ]; then
  programs=("game window" "floor window" "game headless" "floor headless")
  [ -n "$base" ] && programs+=("base window" "base headless")
else
  programs=("game window" "game headless" "peerA window")
fi
command_for() {  # program mode; sets cmd
  case "$1 $2" in
    "game window") cmd=("$build/proj.linux/escape" --frames 1) ;;
    "game headless") cmd=("$build/proj.linux/escape" --headless --frames 1) ;;
    "base window") cmd=("$base/proj.linux/escape" --frames 1) ;;
    "base headless") cmd=("$base/proj.linux/escape" --headless --frames 1) ;;
    "floor window") cmd=("$build/bench/bench_floor" --window 1 small 1 0) ;;
    "floor headless") cmd=("$build/bench/bench_floor" --headless 1 small 1 0) ;;
    "peerA window") cmd=("$PEER_A_PROGRAM" bench/peers/peer-a-startup) ;;
  esac
}

# One untimed run of each fills Mesa's shader cache and opens the display's
# first clients (see bench/run.sh).
for entry in "${programs[@]}"; do
  command_for $entry
  "${cmd[@]}" >/dev/null 2>&1 || { echo "$entry failed" >&2; exit 1; }
done

for ((round = 1; round <= runs; round++)); do
  for entry in "${programs[@]}"; do
    command_for $entry
    start=$EPOCHREALTIME
    # The game marks its first present on standard error, counted from the
    # start given here.
    ENGINE_STARTUP_TRACE=$start /usr/bin/time -f "%M" -o "$scratch/peak" "${cmd[@]}" >/dev/null 2>"$scratch/err" ||
      { echo "$entry failed" >&2; exit 1; }
    end=$EPOCHREALTIME
    ms=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", (b - a) * 1000 }')
    kb=$(tail -1 "$scratch/peak")
    first=$(awk '$1 == "startup:" && $3 == "first" { print $2 }' "$scratch/err")
    echo "round $round: $entry $ms ms $kb KB${first:+ (first present $first ms)}" >&2
    echo "$entry $ms $kb ${first:--}" >>"$results"
  done
done

median() {  # numbers on standard input
  sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)
echo
echo "$(date -u +%Y-%m-%d), $(nproc) cores ($cpu), llvmpipe, median of $runs runs, load average at the end $(cut -d' ' -f1-3 /proc/loadavg)"
echo
column_of() {  # program mode field
  awk -v p="$1" -v m="$2" -v f="$3" '$1 == p && $2 == m && $f != "-" { print $f }' "$results"
}
if [ "$against" = floor ]; then
  echo "| program | mode | start to exit, ms | fastest, ms | to first present, ms | over the floor | peak memory, MB |"
  echo "|---|---|---:|---:|---:|---:|---:|"
  for entry in "${programs[@]}"; do
    read -r program mode <<<"$entry"
    case "$program" in
      game) name='the game (`escape --frames 1`)' ;;
      base) name="the base game (\`$base\`)" ;;
      floor) name='the bare GL program (`bench_floor 1 small 1 0`)' ;;
    esac
    ms=$(column_of "$program" "$mode" 3 | median)
    fastest=$(column_of "$program" "$mode" 3 | sort -g | head -1)
    first=$(column_of "$program" "$mode" 5)
    [ -n "$first" ] && first=$(median <<<"$first")
    floor=$(column_of floor "$mode" 3 | median)
    kb=$(column_of "$program" "$mode" 4 | median)
    awk -v n="$name" -v m="$mode" -v ms="$ms" -v f="$fastest" -v first="$first" -v floor="$floor" -v kb="$kb" \
      'BEGIN { printf "| %s | %s | %.0f | %.0f | %s | %.2f | %.0f |\n", n, m, ms, f,
               first == "" ? "" : sprintf("%.0f", first), ms / floor, kb / 1024 }'
  done
  exit 0
fi
echo "| program | mode | start to exit, ms | fastest, ms | peak memory, MB |"
echo "|---|---|---:|---:|---:|"
for entry in "${programs[@]}"; do
  read -r program mode <<<"$entry"
  case "$program" in
    game) name='the game (`escape --frames 1`)' ;;
    peerA) name='peer A, clear and present once' ;;
  esac
  ms=$(column_of "$program" "$mode" 3 | median)
  fastest=$(column_of "$program" "$mode" 3 | sort -g | head -1)
  kb=$(column_of "$program" "$mode" 4 | median)
  awk -v n="$name" -v m="$mode" -v ms="$ms" -v f="$fastest" -v kb="$kb" \
    'BEGIN { printf "| %s | %s | %.0f | %.0f | %.0f |\n", n, m, ms, f, kb / 1024 }'
done
