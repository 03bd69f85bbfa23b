#!/usr/bin/env bash
# monkey.sh [-j JOBS] [-t SECONDS] [-o OUT_DIR] [-k] SEED|FIRST-LAST...
#
# Runs the random-tap tester (the program's --monkey) for each seed, off
# screen and in game time, JOBS at a time: SECONDS of random play (60 by
# default), then the way to the title, which must be reached. A run fails on
# a non-zero exit (a crash, a sanitizer report, a hang, no title at the end)
# or a sanitizer report in its output.
#
# The seed also chooses where the run starts (seed modulo 11):
#   0  the splash, a fresh save (the title, menus, the prologue, stage 1)
#   1  the splash, a save with every stage open and half the mice found
#   2-8  --stage 1 to 7 (a fresh save, or every stage open when seed / 11 is odd)
#   9  stage 7 played to the good ending by playthroughs/stage7.input, then the
#      monkey on the ending and the game-clear scene
#   10 the same from a save with every other mouse found: the secret ending
#
# The program is build/release's, or that of the tree BUILD_DIR names.
# Each run works in OUT_DIR/seed-N/ (build/<tree>/monkey by default): the
# monkey's input script (monkey.input), the save it started from
# (start.plist, when not fresh), its standard output and error. A passing
# run's folder is removed unless -k is given. For each failure the script
# prints the seed, the start, the reason and the command that replays it.
# Exit status: 0 when every run passed, 1 otherwise, 2 for bad arguments.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${BUILD_DIR:-$root/build/release}
jobs=4
seconds=60
out=""
keep=0
usage() { sed -n '2,3p' "$0" | sed 's/^# //' >&2; exit 2; }
while getopts "j:t:o:kh" option; do
  case $option in
    j) jobs=$OPTARG ;;
    t) seconds=$OPTARG ;;
    o) out=$OPTARG ;;
    k) keep=1 ;;
    *) usage ;;
  esac
done
shift $((OPTIND - 1))
[ $# -gt 0 ] || usage
build=$(realpath -m "$build")
program="$build/proj.linux/escape"
[ -x "$program" ] || { echo "monkey.sh: no program at $program (build the tree first)" >&2; exit 2; }
out=$(realpath -m "${out:-$build/monkey}")

seeds=()
for range in "$@"; do
  if [[ $range =~ ^([0-9]+)-([0-9]+)$ ]]; then
    for ((s = BASH_REMATCH[1]; s <= BASH_REMATCH[2]; s++)); do seeds+=("$s"); done
  elif [[ $range =~ ^[0-9]+$ ]]; then
    seeds+=("$range")
  else
    usage
  fi
done

# What the tests run with, unless the caller says otherwise.
export ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null}
export LP_NUM_THREADS=${LP_NUM_THREADS:-0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp:print_suppressions=0:use_tls=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_odr_violation=0}

# start SEED: sets start_name, start_save (a plist or "") and start_args.
start() {
  local seed=$1 kind=$(($1 % 11))
  start_save=""
  start_args=()
  case $kind in
    0) start_name="title, fresh save" ;;
    1) start_name="title, every stage open"; start_save="$here/monkey/all_stages.plist" ;;
    9) start_name="good ending"; start_args=(--stage 7 --input "$root/playthroughs/stage7.input") ;;
    10) start_name="secret ending"; start_save="$here/monkey/all_mice.plist"
        start_args=(--stage 7 --input "$root/playthroughs/stage7.input") ;;
    *) local stage=$((kind - 1))
       start_args=(--stage "$stage")
       if [ $(((seed / 11) % 2)) -eq 1 ]; then
         start_name="stage $stage, every stage open"; start_save="$here/monkey/all_stages.plist"
       else
         start_name="stage $stage, fresh save"
       fi ;;
  esac
}

# run SEED: one run in its own folder; prints one line, and the details of a
# failure.
run() {
  local seed=$1 work="$out/seed-$1" status=0 reason=""
  start "$seed"
  rm -rf "$work"
  mkdir -p "$work/save" "$work/data" "$work/cache"
  [ -n "$start_save" ] && cp "$start_save" "$work/start.plist" && cp "$start_save" "$work/save/UserDefault.plist"
  local began=$SECONDS
  (cd "$work" && ENGINE_SAVE_DIR="$work/save" ENGINE_WRITABLE_PATH="$work/save" \
    XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" \
    timeout -k 10 3600 "$program" --headless --fixed-step --fill-shots-only "${start_args[@]}" \
    --monkey "$seed" "$seconds" "$work/monkey.input" >"$work/stdout.txt" 2>"$work/stderr.txt") || status=$?
  local sanitizer
  sanitizer=$(grep -m1 -E "ERROR: (Address|Leak)Sanitizer|runtime error:|SUMMARY: [A-Za-z]+Sanitizer" "$work/stderr.txt")
  if [ "$status" -eq 0 ] && [ -z "$sanitizer" ]; then
    echo "seed $seed ($start_name): passed in $((SECONDS - began)) s"
    [ "$keep" -eq 1 ] || rm -rf "$work"
    return 0
  fi
  if [ -n "$sanitizer" ]; then
    reason="sanitizer: $sanitizer"
  elif line=$(grep -m1 "^monkey: seed .*FAILED" "$work/stderr.txt"); then
    reason=${line#*FAILED: }
  elif [ "$status" -gt 128 ]; then
    reason="killed by signal $((status - 128)) (status $status)"
  else
    reason="exit status $status"
  fi
  local save_step="" command
  [ -n "$start_save" ] && save_step="cp $work/start.plist \$d/UserDefault.plist && "
  # The script's head holds the command that replays it.
  command=$(sed -n 's/^#   //p' "$work/monkey.input" 2>/dev/null | head -n 1)
  {
    echo "seed $seed ($start_name): FAILED: $reason"
    echo "  script: $work/monkey.input"
    echo "  output: $work/stderr.txt"
    echo "  replay: (d=\$(mktemp -d) && ${save_step}ENGINE_SAVE_DIR=\$d ENGINE_WRITABLE_PATH=\$d XDG_DATA_HOME=\$d XDG_CACHE_HOME=\$d $command)"
  } >"$work/failure.txt"
  cat "$work/failure.txt"
  return 1
}

mkdir -p "$out"
export -f run start
export out here root program seconds keep
failed=0
passed=0
while IFS= read -r line; do
  echo "$line"
  case $line in
    seed*FAILED*) failed=$((failed + 1)) ;;
    seed*passed*) passed=$((passed + 1)) ;;
  esac
done < <(printf '%s\n' "${seeds[@]}" | xargs -P "$jobs" -I{} bash -c 'run "$@"' _ {})
echo "monkey: $passed passed, $failed failed of ${#seeds[@]} runs (${seconds} s of play each)"
[ "$failed" -eq 0 ]
