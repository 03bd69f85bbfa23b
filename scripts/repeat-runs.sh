#!/usr/bin/env bash
# repeat-runs.sh [-j JOBS] [-n RUNS] [-o OUT_DIR] [-m MODES] SCRIPT [PROGRAM OPTION...]
#
# Plays one input script RUNS times (100 by default), JOBS at a time (4),
# off screen from a fresh save each time, to catch what fails rarely: a
# crash, a sanitizer report, a non-zero exit. Each run's timing is varied by
# its mode, taken in turn from MODES, a comma-separated list (by default
# fixed,real,paced,fixed+cpu1,real+cpu1,fixed+lp1,real+cpu2+lp0). A mode
# joins words with '+':
#   fixed  --fixed-step (the default): game time, no sleeping
#   paced  --paced: game time, frames no faster than 60 a second
#   real   neither: script times are wall-clock times
#   cpu1, cpu2  the run pinned to one or two processors (taskset)
#   lp0, lp1    LP_NUM_THREADS=0 or 1 (the software rasteriser's threads)
#   quiet  no sound device (otherwise ALSOFT_DRIVERS=null, as the tests run)
# Run N also gets --seed N. The program options come after the script (for
# example --stage 6). The program is build/release's, or that of the tree
# BUILD_DIR names. Core dumps are on; a failed run keeps its folder
# OUT_DIR/run-N (the output, the save and any core file; read a core with
# gdb PROGRAM CORE), a passing run's folder is removed. At the end: the runs
# by mode and result. Exit status: 0 when every run passed, 1 otherwise, 2
# for bad arguments.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${BUILD_DIR:-$root/build/release}
jobs=4
runs=100
out=""
modes="fixed,real,paced,fixed+cpu1,real+cpu1,fixed+lp1,real+cpu2+lp0"
usage() { sed -n '2p' "$0" | sed 's/^# //' >&2; exit 2; }
while getopts "j:n:o:m:h" option; do
  case $option in
    j) jobs=$OPTARG ;;
    n) runs=$OPTARG ;;
    o) out=$OPTARG ;;
    m) modes=$OPTARG ;;
    *) usage ;;
  esac
done
shift $((OPTIND - 1))
[ $# -ge 1 ] || usage
script=$(realpath -m "$1")
shift
[ -f "$script" ] || { echo "repeat-runs.sh: no script at $script" >&2; exit 2; }
[[ $runs =~ ^[0-9]+$ && $jobs =~ ^[1-9][0-9]*$ ]] || usage
build=$(realpath -m "$build")
program="$build/proj.linux/escape"
[ -x "$program" ] || { echo "repeat-runs.sh: no program at $program (build the tree first)" >&2; exit 2; }
out=$(realpath -m "${out:-$build/repeat-runs}")
cores=$(nproc)

# run N MODE: one run in its own folder; prints "N MODE passed|FAILED: why".
run() {
  local n=$1 mode=$2 work="$out/run-$1" status=0 reason=""
  local args=(--headless --fill-shots-only --seed "$n" --input "$script" "${extra[@]}") pin=()
  rm -rf "$work"
  mkdir -p "$work/save" "$work/data" "$work/cache"
  case "+$mode+" in
    *+paced+*) args+=(--paced) ;;
    *+real+*) ;;
    *) args+=(--fixed-step) ;;
  esac
  case "+$mode+" in
    *+cpu1+*) pin=(taskset -c $((n % cores))) ;;
    *+cpu2+*) pin=(taskset -c "$((n % cores)),$(((n + 1) % cores))") ;;
  esac
  local lp=${LP_NUM_THREADS:-}
  case "+$mode+" in *+lp0+*) lp=0 ;; *+lp1+*) lp=1 ;; esac
  local sound=null
  case "+$mode+" in *+quiet+*) sound=none ;; esac
  local environment=(ENGINE_SAVE_DIR="$work/save" ENGINE_WRITABLE_PATH="$work/save" XDG_DATA_HOME="$work/data"
    XDG_CACHE_HOME="$work/cache" ALSOFT_DRIVERS="$sound")
  [ -n "$lp" ] && environment+=(LP_NUM_THREADS="$lp")
  (cd "$work" && ulimit -c unlimited &&
    env "${environment[@]}" timeout -k 10 1800 "${pin[@]}" "$program" "${args[@]}" \
      >"$work/stdout.txt" 2>"$work/stderr.txt") || status=$?
  local sanitizer
  sanitizer=$(grep -m1 -E "ERROR: [A-Za-z]+Sanitizer|runtime error:|WARNING: ThreadSanitizer" "$work/stderr.txt")
  if [ "$status" -eq 0 ] && [ -z "$sanitizer" ]; then
    echo "$n $mode passed"
    rm -rf "$work"
    return 0
  fi
  if [ -n "$sanitizer" ]; then
    reason="sanitizer: $sanitizer"
  elif [ "$status" -gt 128 ]; then
    reason="killed by signal $((status - 128))"
  else
    reason="exit status $status"
  fi
  echo "$n $mode FAILED: $reason ($work)"
  return 1
}

extra=("$@")
mkdir -p "$out"
IFS=',' read -r -a list <<<"$modes"
log="$out/results.txt"
: >"$log"
running=0
for ((n = 1; n <= runs; n++)); do
  run "$n" "${list[$(((n - 1) % ${#list[@]}))]}" | tee -a "$log" &
  if ((++running >= jobs)); then
    wait -n
    ((running--))
  fi
done
wait
echo "runs by mode and result:"
awk '{print $2, ($3 == "passed" ? "passed" : "FAILED")}' "$log" | sort | uniq -c
! grep -q FAILED "$log"
