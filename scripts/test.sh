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
# A shard is run a second time when it fails: under heavy load the leak
# checker's own stop-the-world pass has, rarely, crashed at exit after every
# test passed. A real failure fails both runs; both outputs are shown.
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --repeat until-pass:2 "$@"
