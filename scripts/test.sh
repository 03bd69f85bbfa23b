#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
build=${BUILD_DIR:-build/test}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DENGINE_SANITIZE=ON \
      -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g"
cmake --build "$build" -j "$(nproc)"
# A shard is run a second time when it fails, so that a crash of the
# sanitizer runtime itself (its exit-time leak pass once crashed after every
# test had passed) cannot fail a run on its own. A real failure fails both
# runs; both outputs are shown.
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --repeat until-pass:2 "$@"
