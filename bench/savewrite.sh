#!/usr/bin/env bash
# What a save costs the frame that asks for it: builds bench/savewrite in a
# release tree and times the game's write (whole file renamed into place in
# the frame, the syncs on the store's thread) beside a durable one, on the
# disk that holds the save folder. Arguments go to the program (FOLDER,
# WRITES); print the machine's load with the figures.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
build=$(bash scripts/build.sh release bench_savewrite)
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
"$build/bench/bench_savewrite" "$@"
