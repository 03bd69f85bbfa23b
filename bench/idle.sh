#!/usr/bin/env bash
# The game's cost at rest: the processor time (user + system) of the
# program over 20 s, read after 12 s of settling (the splash and the
# loading trip over, or the stage set up), in real time as a player runs
# it, on two cores (6 and 7), from a fresh save folder; then the run ends
# with SIGTERM. Prints one line: place, surface, per cent of a core.
#
#   bash bench/idle.sh PROGRAM title|stage3 headless|window
#
# The window plays on a virtual display of its own (Xvfb, 1280 x 1280 x
# 24). Each program keeps its shader cache in a folder of its own under
# /tmp, kept between runs, so that the warm-up costs the same in both.
# Interleave the programs compared (A B A B) and give `uptime` with each.
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: $0 PROGRAM title|stage3 headless|window" >&2; exit 2; }
program=$(realpath "$1")
place=$2
surface=$3
case "$place" in
  title) args=() ;;
  stage3) args=(--stage 3) ;;
  *) echo "idle: unknown place $place" >&2; exit 2 ;;
esac
case "$surface" in
  headless) args+=(--headless) ;;
  window) ;;
  *) echo "idle: unknown surface $surface" >&2; exit 2 ;;
esac

work=$(mktemp -d)
server=
cleanup() {
  [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

if [ "$surface" = window ]; then
  Xvfb -displayfd 3 -noreset -screen 0 1280x1280x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
  server=$!
  for _ in $(seq 100); do
    [ -n "$(tr -dc 0-9 <"$work/display")" ] && break
    sleep 0.1
  done
  export DISPLAY=":$(tr -dc 0-9 <"$work/display")"
fi

cache="/tmp/idle-shader-cache-$(echo "$program" | md5sum | cut -c1-12)"
mkdir -p "$cache" "$work/save"
ENGINE_SAVE_DIR="$work/save" ENGINE_WRITABLE_PATH="$work/save/" XDG_DATA_HOME="$work/save" XDG_CACHE_HOME="$cache" \
  taskset -c 6,7 "$program" --frames 0 "${args[@]}" >"$work/out.txt" 2>&1 &
pid=$!

ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
sleep 12
before=$(ticks)
sleep 20
after=$(ticks)
hz=$(getconf CLK_TCK)
awk -v p="$place" -v s="$surface" -v d=$((after - before)) -v hz="$hz" \
  'BEGIN { printf "%s\t%s\t%.2f %% of a core\n", p, s, 100.0 * d / hz / 20.0 }'
