#!/usr/bin/env bash
# Contact sheets of a whole-game play-through: plays
# playthroughs/whole_game.input (or the script given) off screen in game
# time from a fresh save, saving a frame every quarter second, then keeps
# one frame for each new screen (each scene change, close-up and portrait)
# and lays them out, numbered and timed, in pages:
#   BUILD_DIR/contact-sheet/<script>/sheet-NN.png  (and kept.txt, the list)
# The frames themselves stay in BUILD_DIR/contact-sheet/<script>/shots.
# The program comes from the optimised tree (build/release, or BUILD_DIR),
# built here with JOBS compile jobs (all cores by default).
#   bash scripts/contact-sheet.sh [SCRIPT.input]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/deps.sh
if ! /usr/bin/python3 -c 'import PIL' 2>/dev/null; then
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends python3-pil
fi
build=$(realpath "$(bash scripts/build.sh release escape)")
script=$(realpath "${1:-playthroughs/whole_game.input}")
name=$(basename "$script" .input)
program=$build/proj.linux/escape

work=$build/contact-sheet/$name
rm -rf "$work"
mkdir -p "$work/save" "$work/data" "$work/cache" "$work/shots"
# The script's own options (its seed) first; the frames' series replaces
# any it names.
extra=()
if line=$(grep -m1 '^#run-with ' "$script"); then
  read -r -a named <<<"${line#\#run-with }"
  skip=0
  for word in "${named[@]}"; do
    if [ "$word" = --screenshot-every ]; then skip=3; fi
    if [ "$skip" -gt 0 ]; then skip=$((skip - 1)); continue; fi
    extra+=("$word")
  done
fi
(cd "$work" && ENGINE_SAVE_DIR="$work/save" ENGINE_WRITABLE_PATH="$work/save" \
  XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" \
  "$program" --headless --fixed-step --fill-shots-only "${extra[@]}" --input "$script" \
  --screenshot-every 0.25 "$work/shots" >"$work/stdout.txt" 2>"$work/stderr.txt")
/usr/bin/python3 "$root/scripts/contact_sheet.py" "$work/shots" "$work"
