#!/usr/bin/env bash
# Installs what is missing, builds the program and runs it. In a desktop
# session it opens a window; without a display it runs headless.
# Extra arguments go to the program (for example --headless, --frames N).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
build=${BUILD_DIR:-build/release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DENGINE_BUILD_TESTS=OFF
cmake --build "$build" -j "$(nproc)"
exec "$build/proj.linux/escape" "$@"
