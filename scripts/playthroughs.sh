#!/usr/bin/env bash
# Plays every play-through script in the program on an optimised build
# (build/playthrough): the menus and the new game, each stage's script and
# the whole game in one run. The sanitizer suite (scripts/test.sh) plays
# each stage once, in its game test, and only checks that the stage scripts
# and the whole-game script are what those tests make; this plays them.
# Arguments go to ctest (for example -R stage5, or -j 4).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
build=${BUILD_DIR:-build/playthrough}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$(nproc)" --target escape check-playthrough game-resources
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" -L playthrough -E "_follows_its_test" "$@"
