#!/usr/bin/env bash
# Installs what is missing, builds the program and runs it. Until the game is
# in place, the program shown is the scene viewer on the sample scene: in a
# desktop session it opens a window; without a display it draws off screen
# for 120 frames and saves what it drew as build/release/sample-scene.png.
# Extra arguments go to the viewer (for example --headless, --frames N,
# --timeline spin, --input FILE, --screenshot OUT.png).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
build=${BUILD_DIR:-build/release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DENGINE_BUILD_TESTS=OFF
cmake --build "$build" -j "$(nproc)"

args=("$@")
offscreen=0
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || [ "${ENGINE_HEADLESS:-0}" != 0 ]; then offscreen=1; fi
case " $* " in *" --headless "*) offscreen=1 ;; esac
case " $* " in *" --screenshot "*) offscreen=0 ;; esac
if [ "$offscreen" = 1 ]; then args+=(--screenshot "$build/sample-scene.png"); fi
exec "$build/tools/scene-viewer" "$build/tools/samples/sample.ccbi" "${args[@]}"
