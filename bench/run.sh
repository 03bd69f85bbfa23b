#!/usr/bin/env bash
# The sprite benchmark: the engine, the plain GL floor, peer A and SDL2's
# renderer draw the same moving sprites, in turns, and tables compare their
# frame times. Installs what is missing (Debian packages), builds the
# engine's program, the floor and the SDL peer in a release tree, and runs
# everything on Mesa's llvmpipe under one Xvfb display, in two modes:
# windowed (every program presents every frame into a window of that
# display, the engine once with its default GL loader and once with EGL) and
# headless (the engine and the floor draw off screen, as CI and the tests do).
#
# Settings from the environment:
#   BENCH_COUNTS   sprite counts (default "1000 10000 50000")
#   BENCH_ROUNDS   turns of every program; the tables show medians (default 3)
#   BENCH_MODES    "window headless" (default), or either one
#   LP_NUM_THREADS llvmpipe's rasteriser threads, the same for all (default: cores)
set -euo pipefail
cd "$(dirname "$0")/.."

source bench/common/prepare.sh
if [ "${1:-}" != "--inner" ]; then
  bench_prepare bunnymark bench_floor bench_sdl_renderer
  bench_under_display "$0"
fi

build=${BUILD_DIR:-build/release}
counts=${BENCH_COUNTS:-"1000 10000 50000"}
rounds=${BENCH_ROUNDS:-3}
modes=${BENCH_MODES:-"window headless"}
export LP_NUM_THREADS=${LP_NUM_THREADS:-$(nproc)}

# Frames timed at each count (after 5 untimed ones): enough for a steady
# figure, few enough that a full run takes minutes.
frames_for() {
  case "$1" in
    1000) echo 300 ;;
    10000) echo 60 ;;
    *) echo 20 ;;
  esac
}

programs_for() {
  case "$1" in
    window) echo "ours ours-egl floor peerA sdl" ;;
    headless) echo "ours floor" ;;
  esac
}

run_one() {  # mode program count size frames
  local mode=$1 program=$2
  shift 2
  case "$program" in
    ours) "$build/bench/bunnymark" "--$mode" "$@" 5 ;;
    ours-egl) SDL_VIDEO_X11_FORCE_EGL=1 "$build/bench/bunnymark" "--$mode" "$@" 5 ;;
    floor) "$build/bench/bench_floor" "--$mode" "$@" 5 ;;
    peerA) "$PEER_A_PROGRAM" bench/peers/peer-a "$@" 5 ;;
    sdl) "$build/bench/bench_sdl_renderer" "$@" 5 ;;
  esac
}

# The first clients of a fresh display server were seen presenting without
# shared memory, at a cost of tens of milliseconds a frame: one throwaway
# client of each GL loader opens and closes before anything is timed.
if [[ " $modes " == *" window "* ]]; then
  run_one window ours 1 small 1 >/dev/null 2>&1 || true
  run_one window ours-egl 1 small 1 >/dev/null 2>&1 || true
fi

results=$(mktemp)
trap 'rm -f "$results"' EXIT
for ((round = 1; round <= rounds; round++)); do
  for count in $counts; do
    for size in small full; do
      for mode in $modes; do
        for program in $(programs_for "$mode"); do
          out=$(run_one "$mode" "$program" "$count" "$size" "$(frames_for "$count")" 2>/dev/null) || {
            echo "$program ($mode) failed at $count $size sprites" >&2
            exit 1
          }
          renderer=$(sed -n 's/^renderer //p' <<<"$out")
          case "$renderer" in
            *llvmpipe*) ;;
            *) echo "$program ($mode) drew with '$renderer', not llvmpipe" >&2; exit 1 ;;
          esac
          line=$(grep '^result ' <<<"$out")
          echo "round $round: $mode $program $count $size $line" >&2
          # mode program count size ms fps draws
          sed -E 's/^result fps=([0-9.]+) ms=([0-9.]+) draws=(.*)$/\2 \1 \3/' <<<"$line" |
            awk -v m="$mode" -v p="$program" -v c="$count" -v s="$size" '{ print m, p, c, s, $1, $2, $3 }' >>"$results"
        done
      done
    done
  done
done

cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)
load=$(cut -d' ' -f1-3 /proc/loadavg)
# One table per mode, from the medians of the frame times; fps from the
# median frame time. Ratios are our frame time over the other's.
table() {  # mode
  sort -k1,1 -k2,2 -k3,3n -k4,4 -k5,5n "$results" | awk -v mode="$1" -v counts="$counts" '
    $1 == mode { key = $2 " " $3 " " $4; n[key]++; ms[key, n[key]] = $5; draws[key] = $7 }
    function median(key,   c) { c = n[key]; return (c % 2) ? ms[key, (c + 1) / 2] : (ms[key, c / 2] + ms[key, c / 2 + 1]) / 2 }
    END {
      if (mode == "window") {
        print "| sprites | size | ours fps | ours EGL fps | floor fps | peer A fps | SDL fps | ours ms | ours / floor | ours / ours EGL | ours / peer A | ours / SDL | draws: ours, floor, peer A, SDL |"
        print "|---:|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|"
      } else {
        print "| sprites | size | ours fps | floor fps | ours ms | ours / floor | draws: ours, floor |"
        print "|---:|---|---:|---:|---:|---:|---|"
      }
      split(counts, list, " ")
      for (i = 1; i in list; i++) {
        for (j = 1; j <= 2; j++) {
          size = j == 1 ? "small" : "full"
          suffix = " " list[i] " " size
          label = size == "small" ? "8 x 8" : "26 x 37"
          o = median("ours" suffix); f = median("floor" suffix)
          if (mode == "window") {
            e = median("ours-egl" suffix); l = median("peerA" suffix); s = median("sdl" suffix)
            printf "| %d | %s | %.1f | %.1f | %.1f | %.1f | %.1f | %.2f | %.2f | %.2f | %.2f | %.2f | %s, %s, %s, %s |\n", \
              list[i], label, 1000 / o, 1000 / e, 1000 / f, 1000 / l, 1000 / s, o, o / f, o / e, o / l, o / s, \
              draws["ours" suffix], draws["floor" suffix], draws["peerA" suffix], draws["sdl" suffix]
          } else {
            printf "| %d | %s | %.1f | %.1f | %.2f | %.2f | %s, %s |\n", \
              list[i], label, 1000 / o, 1000 / f, o, o / f, draws["ours" suffix], draws["floor" suffix]
          }
        }
      }
    }'
}

for mode in $modes; do
  echo
  case "$mode" in
    window) echo "Windowed: every program presents every frame into a 640 x 1136 window under Xvfb" ;;
    headless) echo "Headless: the engine and the floor draw off screen (EGL pbuffer), handing each frame to the rasteriser" ;;
  esac
  echo "$(date -u +%Y-%m-%d), $(nproc) cores ($cpu), llvmpipe with $LP_NUM_THREADS threads, median of $rounds runs, load average at the end $load"
  echo
  table "$mode"
done
