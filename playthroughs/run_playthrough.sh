#!/usr/bin/env bash
# run_playthrough.sh PROGRAM CHECKER SCRIPT WORK_FOLDER
#
# Plays one input script in the program, off screen and in game time, from a
# fresh save: every folder the program reads or writes saves in is an empty
# one under WORK_FOLDER. Passes when the program exits with 0 and the
# expectations in the script's comment lines hold (check_playthrough.cpp).
# WORK_FOLDER keeps the run's standard output and error, its save and a
# screenshot of the last frame, for a person to look at. A "#run-with ARGS"
# line in the script adds program options (such as --stage 1).
set -euo pipefail
program=$1
checker=$2
script=$3
work=$4
name=$(basename "$script" .input)

extra=()
if line=$(grep -m1 '^#run-with ' "$script"); then
  read -r -a extra <<<"${line#\#run-with }"
fi

rm -rf "$work"
mkdir -p "$work/save" "$work/data" "$work/cache"
status=0
# The cache folder too: values an older save scheme left there are carried
# into the save on first use.
ENGINE_SAVE_DIR="$work/save" ENGINE_WRITABLE_PATH="$work/save" \
  XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" \
  "$program" --headless --fixed-step "${extra[@]}" --input "$script" --screenshot "$work/$name.png" \
  >"$work/stdout.txt" 2>"$work/stderr.txt" || status=$?
if [ "$status" -ne 0 ]; then
  echo "$name: the program exited with status $status; the end of its standard error:"
  tail -n 30 "$work/stderr.txt"
  exit 1
fi
"$checker" "$script" "$work/stderr.txt" "$work/save"
