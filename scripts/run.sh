#!/usr/bin/env bash
# Installs what is missing, builds the game and runs it from the splash. In
# a desktop session it opens a window and runs until the window is closed;
# without a display (or with --headless) it plays off screen for 600 frames
# (the splash, the loading scene and the title) and, unless --screenshot is
# given, saves the last frame as build/release/escape.png. Extra arguments
# go to the program (for example --headless, --frames N, --input FILE,
# --fixed-step, --screenshot OUT.png, --stats).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh run
# The program alone (its resource pack comes with it): the tools, tests and
# benchmarks are for those who change the game.
build=$(bash scripts/build.sh release escape)

args=("$@")
offscreen=0
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || [ "${ENGINE_HEADLESS:-0}" != 0 ]; then offscreen=1; fi
case " $* " in *" --headless "*) offscreen=1 ;; esac
case " $* " in *" --screenshot "*) ;; *) if [ "$offscreen" = 1 ]; then args+=(--screenshot "$build/escape.png"); fi ;; esac
exec "$build/proj.linux/escape" "${args[@]}"
