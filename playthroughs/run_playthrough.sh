#!/usr/bin/env bash
# run_playthrough.sh PROGRAM CHECKER SCRIPT WORK_FOLDER
#
# Plays one input script in the program, off screen and in game time, from a
# fresh save: every folder the program reads or writes saves in is an empty
# one under WORK_FOLDER. Passes when the program exits with 0 and the
# expectations in the script's comment lines hold (check_playthrough.cpp).
# WORK_FOLDER keeps the run's standard output and error, its save and a
# screenshot of the last frame, for a person to look at. A "#run-with ARGS"
# line in the script adds program options (such as --stage 1). The program
# runs in WORK_FOLDER, so a relative folder in those options (the one of
# --screenshot-every) lands there too, cleared with the rest on the next run.
#
# An "#after OTHER.input" line (a script in the same folder) starts from the
# save that OTHER's own run left in WORK_FOLDER/../OTHER/save (its test runs
# first), without playing it again.
#
# A "#continue-from OTHER.input" line (a script in the same folder) plays
# that script first, in the same folders, so that this one starts from the
# save it left; its output goes to WORK_FOLDER/before/. Its expectations are
# its own test's matter: here it only has to run to its end.
#
# A "#merge OTHER.input" line plays that script's actions together with this
# one's, in time order, in one run: a script can add a key, a tap or a
# signal at an exact moment of another's play-through without copying it.
# An "#exit-status N" line makes N the status the run must end with (a
# script that kills the program, say) instead of 0.
set -euo pipefail
absolute() { realpath -ms -- "$1"; }
program=$(absolute "$1")
checker=$(absolute "$2")
script=$(absolute "$3")
work=$(absolute "$4")
name=$(basename "$script" .input)

# play SCRIPT OUTPUT_FOLDER: one run of the program; fails the test when the
# program does not exit with 0 (or the script's #exit-status).
play() {
  local played=$1 out=$2 status=0 expected=0 line played_input
  local extra=()
  if line=$(grep -m1 '^#run-with ' "$played"); then
    read -r -a extra <<<"${line#\#run-with }"
  fi
  if line=$(grep -m1 '^#exit-status ' "$played"); then
    expected=${line#\#exit-status }
  fi
  mkdir -p "$out"
  if line=$(grep -m1 '^#merge ' "$played"); then
    local other
    other="$(dirname "$played")/${line#\#merge }"
    if [ ! -f "$other" ]; then
      echo "$(basename "$played"): #merge names no script of this folder: ${line#\#merge }"
      exit 1
    fi
    # Stable, by time alone: actions of one moment keep their order.
    grep -hv '^[[:space:]]*\(#\|$\)' "$other" "$played" | sort -s -g -k1,1 >"$out/merged.input"
    played_input="$out/merged.input"
  else
    played_input="$played"
  fi
  # The cache folder too: values an older save scheme left there are
  # carried into the save on first use. Every log level is shown: the
  # expectations name the traces of scenes entered as well.
  ENGINE_SAVE_DIR="$work/save" ENGINE_WRITABLE_PATH="$work/save" \
    XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" \
    "$program" --headless --fixed-step --fill-shots-only --log-level trace "${extra[@]}" --input "$played_input" \
    --screenshot "$out/$(basename "$played" .input).png" >"$out/stdout.txt" 2>"$out/stderr.txt" || status=$?
  if [ "$status" -ne "$expected" ]; then
    echo "$(basename "$played"): the program exited with status $status, not $expected; the end of its standard error:"
    tail -n 30 "$out/stderr.txt"
    exit 1
  fi
}

rm -rf "$work"
mkdir -p "$work/save" "$work/data" "$work/cache"
cd "$work"
if line=$(grep -m1 '^#after ' "$script"); then
  other=$(basename "${line#\#after }" .input)
  saved="$(dirname "$work")/$other/save"
  if [ ! -f "$saved/UserDefault.plist" ]; then
    echo "$name: #after $other.input: its run left no save in $saved (run playthrough.$other first)"
    exit 1
  fi
  cp -a "$saved/." "$work/save/"
fi
if line=$(grep -m1 '^#continue-from ' "$script"); then
  before="$(dirname "$script")/${line#\#continue-from }"
  if [ ! -f "$before" ] || grep -q '^#continue-from ' "$before"; then
    echo "$name: #continue-from names no script of this folder, or one that continues another: ${line#\#continue-from }"
    exit 1
  fi
  mkdir -p "$work/before"
  (cd "$work/before" && play "$before" "$work/before")
fi
play "$script" "$work"
"$checker" "$script" "$work/stderr.txt" "$work/save"
