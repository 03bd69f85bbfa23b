#!/usr/bin/env bash
# The sprite benchmark: the engine, the plain GL floor, LOVE and SDL2's
# renderer draw the same moving sprites, in turns, and one table compares
# their frame times. Installs what is missing (Debian packages), builds the
# engine's program, the floor and the SDL peer in a release tree, and runs
# everything on Mesa's llvmpipe under one Xvfb display.
#
# Settings from the environment:
#   BENCH_COUNTS   sprite counts (default "1000 10000 50000")
#   BENCH_ROUNDS   turns of every program; the table shows medians (default 3)
#   LP_NUM_THREADS llvmpipe's rasteriser threads, the same for all (default: cores)
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" != "--inner" ]; then
  bash scripts/deps.sh
  # The peers and the display they need, installed the way deps.sh does.
  missing=()
  for p in love xvfb xauth; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  if ((${#missing[@]})); then
    echo "installing: ${missing[*]}"
    sudo_cmd=()
    if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
    export DEBIAN_FRONTEND=noninteractive
    "${sudo_cmd[@]}" apt-get update -qq
    "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
  build=${BUILD_DIR:-build/release}
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DENGINE_BUILD_TESTS=OFF -DENGINE_BENCH=ON >/dev/null
  cmake --build "$build" -j "$(nproc)" --target bunnymark bench_floor bench_sdl_renderer
  export BENCH_BUILD="$build"
  exec xvfb-run -a -s "-screen 0 640x1136x24" bash "$0" --inner
fi

build=${BENCH_BUILD:-build/release}
counts=${BENCH_COUNTS:-"1000 10000 50000"}
rounds=${BENCH_ROUNDS:-3}
export LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe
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

programs=(ours floor love sdl)
run_one() {  # program count size frames
  case "$1" in
    ours) "$build/bench/bunnymark" "$2" "$3" "$4" 5 ;;
    floor) "$build/bench/bench_floor" "$2" "$3" "$4" 5 ;;
    love) love bench/peers/love "$2" "$3" "$4" 5 ;;
    sdl) "$build/bench/bench_sdl_renderer" "$2" "$3" "$4" 5 ;;
  esac
}

results=$(mktemp)
trap 'rm -f "$results"' EXIT
for ((round = 1; round <= rounds; round++)); do
  for count in $counts; do
    for size in small full; do
      for program in "${programs[@]}"; do
        out=$(run_one "$program" "$count" "$size" "$(frames_for "$count")" 2>/dev/null) || {
          echo "$program failed at $count $size sprites" >&2
          exit 1
        }
        renderer=$(sed -n 's/^renderer //p' <<<"$out")
        case "$renderer" in
          *llvmpipe*) ;;
          *) echo "$program drew with '$renderer', not llvmpipe" >&2; exit 1 ;;
        esac
        line=$(grep '^result ' <<<"$out")
        echo "round $round: $program $count $size $line" >&2
        # program count size ms fps draws
        sed -E 's/^result fps=([0-9.]+) ms=([0-9.]+) draws=(.*)$/\2 \1 \3/' <<<"$line" |
          awk -v p="$program" -v c="$count" -v s="$size" '{ print p, c, s, $1, $2, $3 }' >>"$results"
      done
    done
  done
done

cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)
echo
echo "$(date -u +%Y-%m-%d), $(nproc) cores ($cpu), llvmpipe with $LP_NUM_THREADS threads, median of $rounds runs"
echo
# Medians of the frame times; fps from the median frame time.
sort -k1,1 -k2,2n -k3,3 -k4,4n "$results" | awk -v counts="$counts" '
  { key = $1 " " $2 " " $3; n[key]++; ms[key, n[key]] = $4; draws[key] = $6 }
  function median(key,   c) { c = n[key]; return (c % 2) ? ms[key, (c + 1) / 2] : (ms[key, c / 2] + ms[key, c / 2 + 1]) / 2 }
  END {
    print "| sprites | size | ours fps | floor fps | LOVE fps | SDL fps | ours ms | ours / floor | ours / LOVE | ours / SDL | draws: ours, floor, LOVE, SDL |"
    print "|---:|---|---:|---:|---:|---:|---:|---:|---:|---:|---|"
    split(counts, list, " ")
    for (i = 1; i in list; i++) {
      for (j = 1; j <= 2; j++) {
        size = j == 1 ? "small" : "full"
        suffix = " " list[i] " " size
        o = median("ours" suffix); f = median("floor" suffix); l = median("love" suffix); s = median("sdl" suffix)
        printf "| %d | %s | %.1f | %.1f | %.1f | %.1f | %.2f | %.2f | %.2f | %.2f | %s, %s, %s, %s |\n", \
          list[i], size == "small" ? "8 x 8" : "26 x 37", 1000 / o, 1000 / f, 1000 / l, 1000 / s, o, o / f, o / l, o / s, \
          draws["ours" suffix], draws["floor" suffix], draws["love" suffix], draws["sdl" suffix]
      }
    }
  }'
