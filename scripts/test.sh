#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
build=${BUILD_DIR:-build/test}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DENGINE_SANITIZE=ON \
      -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g1"
cmake --build "$build" -j "$(nproc)"
# Every test runs once. The one failure retried is a crash of the leak
# checker itself at exit after every test passed (tests/retry_on_sanitizer_crash.sh),
# and a retry says so in the output.
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"
