#!/usr/bin/env bash
# The start-up benchmark: how long a program takes from its start to the end
# of a run that presents one frame, and its peak memory, for the game (in a
# window under Xvfb and headless) and for the smallest LOVE program (in a
# window). The figure is the median of several runs, all with Mesa's shader
# cache warm. Installs and builds what it needs as bench/run.sh does.
#
# Settings from the environment:
#   BENCH_STARTUP_RUNS  runs of every program; the table shows medians (default 15)
set -euo pipefail
cd "$(dirname "$0")/.."

source bench/common/prepare.sh
if [ "${1:-}" != "--inner" ]; then
  bench_prepare escape
  bench_under_display "$0"
fi

build=${BUILD_DIR:-build/release}
runs=${BENCH_STARTUP_RUNS:-15}
# The game's saves and written files go to a folder of this run.
scratch=$(mktemp -d)
results=$(mktemp)
trap 'rm -rf "$scratch" "$results"' EXIT
export ENGINE_SAVE_DIR="$scratch" ENGINE_WRITABLE_PATH="$scratch"

programs=("game window" "game headless" "love window")
command_for() {  # program mode; sets cmd
  case "$1 $2" in
    "game window") cmd=("$build/proj.linux/escape" --frames 1) ;;
    "game headless") cmd=("$build/proj.linux/escape" --headless --frames 1) ;;
    "love window") cmd=(love bench/peers/love-startup) ;;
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
    /usr/bin/time -f "%M" -o "$scratch/peak" "${cmd[@]}" >/dev/null 2>&1 || { echo "$entry failed" >&2; exit 1; }
    end=$EPOCHREALTIME
    ms=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", (b - a) * 1000 }')
    kb=$(tail -1 "$scratch/peak")
    echo "round $round: $entry $ms ms $kb KB" >&2
    echo "$entry $ms $kb" >>"$results"
  done
done

median() {  # numbers on standard input
  sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)
echo
echo "$(date -u +%Y-%m-%d), $(nproc) cores ($cpu), llvmpipe, median of $runs runs, load average at the end $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "| program | mode | start to exit, ms | fastest, ms | peak memory, MB |"
echo "|---|---|---:|---:|---:|"
for entry in "${programs[@]}"; do
  read -r program mode <<<"$entry"
  case "$program" in
    game) name='the game (`escape --frames 1`)' ;;
    love) name='LOVE, clear and present once' ;;
  esac
  mine=$(awk -v p="$program" -v m="$mode" '$1 == p && $2 == m' "$results")
  ms=$(cut -d' ' -f3 <<<"$mine" | median)
  fastest=$(cut -d' ' -f3 <<<"$mine" | sort -g | head -1)
  kb=$(cut -d' ' -f4 <<<"$mine" | median)
  awk -v n="$name" -v m="$mode" -v ms="$ms" -v f="$fastest" -v kb="$kb" \
    'BEGIN { printf "| %s | %s | %.0f | %.0f | %.0f |\n", n, m, ms, f, kb / 1024 }'
done
