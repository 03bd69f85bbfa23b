#!/usr/bin/env bash
# Plays every play-through script in the program on an optimised build
# (build/release): the menus and the new game, each stage's script and
# the whole game in one run. The sanitizer suite (scripts/test.sh) plays
# each stage once, in its game test, and only checks that the stage scripts
# and the whole-game script are what those tests make; this plays them.
# Arguments go to ctest (for example -R stage5, or -j 4).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
build=$(bash scripts/build.sh release escape check-playthrough load-save)
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" -L playthrough -E "_follows_its_test" "$@"
