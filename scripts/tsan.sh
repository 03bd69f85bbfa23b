#!/usr/bin/env bash
# Builds the render tests with ThreadSanitizer in build/tsan and runs the
# texture-cache tests (the loader thread, its queues and the stores it makes)
# under it. Extra arguments go to the test program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
build=build/tsan
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DENGINE_TSAN=ON -DENGINE_SANITIZE=OFF \
      -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g"
cmake --build "$build" -j "$(nproc)" --target render_tests
export TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp halt_on_error=1 second_deadlock_stack=1"
"$build/tests/render_tests" --gtest_filter='TextureCache*:*TextureUploads*' "$@"
