#!/usr/bin/env bash
# Plays a script in game time with the frame check on (`--check-frames`:
# every frame read back and drawn again as the tests' check does, and in a
# window every present compared with what the display shows), from a fresh
# save, in a window under a virtual display of its own (Xvfb) or off screen,
# and fails when a frame fails the check.
#
#   bash scripts/check-frames.sh [window|headless] [PROGRAM [SCRIPT]]
#
# The program defaults to the optimised build's (built when missing), the
# script to playthroughs/whole_game.input. The run's output is in
# CHECK_WORK (default /tmp/check-frames-MODE).
set -euo pipefail
cd "$(dirname "$0")/.."
mode=window
case "${1:-}" in window | headless) mode=$1; shift ;; esac
if [ $# -ge 1 ]; then
  program=$(realpath "$1")
else
  program=$(realpath "$(bash scripts/build.sh release escape | tail -n1)/proj.linux/escape")
fi
script=$(realpath "${2:-playthroughs/whole_game.input}")
source scripts/run-with-options.sh
run_with_options "$script"
work=${CHECK_WORK:-/tmp/check-frames-$mode}
rm -rf "$work"
mkdir -p "$work/save"

view=(--headless)
if [ "$mode" = window ]; then
  source scripts/virtual-display.sh
  # Tall enough for the whole window: the check reads what is on the screen.
  start_virtual_display 720x1200x24 || exit 1
  trap stop_virtual_display EXIT
  view=()
fi
echo "check-frames: $mode, $program, $script, $(date -u '+%Y-%m-%d %H:%M UTC'), load $(cut -d' ' -f1-3 /proc/loadavg)"
status=0
(cd "$work" && ENGINE_SAVE_DIR="$work/save" ENGINE_WRITABLE_PATH="$work/save" XDG_CACHE_HOME="$work/save" \
  ALSOFT_DRIVERS=null "$program" "${view[@]}" --fixed-step "${extra[@]}" --input "$script" --check-frames \
  >"$work/stdout.txt" 2>"$work/stderr.txt") || status=$?
grep -E '^(frames: |frames that failed the check)' "$work/stdout.txt" || true
grep -m 20 'Director: frame\|GLView: frame' "$work/stderr.txt" || true
echo "check-frames: status $status, $(date -u '+%H:%M UTC'), load $(cut -d' ' -f1-3 /proc/loadavg); output in $work"
exit "$status"
