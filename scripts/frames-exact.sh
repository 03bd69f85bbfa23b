#!/usr/bin/env bash
# Whether drawing only the frames whose picture changed shows the same
# picture at every frame as drawing them all: plays an input script twice in
# the program, off screen, in game time and from a fresh save each time,
# once with every frame drawn (ENGINE_DRAW_EVERY_FRAME=1) and once skipping
# unchanged frames, each writing a hash of what every frame shows
# (--frame-hashes), and fails at the first frame where the two differ (a
# frame kept whose picture had changed). It also prints how many of the
# skipping run's presents repeat the picture before them (frames drawn
# that showed nothing new).
#
#   bash scripts/frames-exact.sh PROGRAM SCRIPT WORK-FOLDER [PROGRAM OPTIONS...]
#
# The script's own #run-with options are used, less its screenshot series.
set -euo pipefail
[ $# -ge 3 ] || { echo "usage: $0 PROGRAM SCRIPT WORK-FOLDER [OPTIONS...]" >&2; exit 2; }
program=$(realpath "$1")
script=$(realpath "$2")
work=$(realpath -m "$3")
shift 3

source "$(dirname "$0")/run-with-options.sh"
run_with_options "$script"

# play MODE EVERY-FRAME: one run in $work/MODE.
play() {
  local dir="$work/$1" everyFrame=$2
  shift 2
  rm -rf "$dir"
  mkdir -p "$dir/save"
  if ! (cd "$dir" && ENGINE_DRAW_EVERY_FRAME=$everyFrame ENGINE_SAVE_DIR="$dir/save" ENGINE_WRITABLE_PATH="$dir/save" \
      XDG_DATA_HOME="$dir/save" XDG_CACHE_HOME="$dir/save" \
      "$program" --headless --fixed-step "${extra[@]}" --input "$script" --frame-hashes "$dir/hashes.tsv" "$@" \
      >"$dir/stdout.txt" 2>"$dir/stderr.txt"); then
    echo "frames-exact: the run in $dir failed; see $dir/stderr.txt" >&2
    exit 1
  fi
}

play every 1 "$@"
play skip 0 "$@"

every="$work/every/hashes.tsv"
skip="$work/skip/hashes.tsv"
if ! first=$(paste "$every" "$skip" | awk -F'\t' '$2 != $5 { print $1; found = 1; exit } END { exit !found }'); then
  if [ "$(wc -l <"$every")" != "$(wc -l <"$skip")" ]; then
    echo "frames-exact: the runs have $(wc -l <"$every") and $(wc -l <"$skip") frames" >&2
    exit 1
  fi
  awk -F'\t' '
    $3 == 1 { drawn++; if (seen && $2 == last) repeats++; last = $2; seen = 1 }
    END {
      printf "frames-exact: %d frames the same with and without skipping; %d drawn, %d kept; ", NR, drawn, NR - drawn
      printf "%d presents (%.2f %%) repeat the picture before them\n", repeats, drawn ? 100.0 * repeats / drawn : 0
    }' "$skip"
  exit 0
fi
echo "frames-exact: frame $first differs: drawing every frame shows $(sed -n "${first}p" "$every" | cut -f2)," \
  "skipping shows $(sed -n "${first}p" "$skip" | cut -f2) (drawn: $(sed -n "${first}p" "$skip" | cut -f3))" >&2
exit 1
