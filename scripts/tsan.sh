#!/usr/bin/env bash
# Builds the tests with ThreadSanitizer in build/tsan and runs every test
# program whose tests start a thread: the texture loader (render, text,
# scene files, widgets and the game), the save writer (core, platform), the
# music decoder (audio), the system-font warm-up (text), and the resource
# check and the program's own runs (platform). Arguments go to ctest (for
# example -R render or -j 2); JOBS sets the build's jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
areas=(core render text scenefile widgets audio platform game)
targets=(escape)
for area in "${areas[@]}"; do targets+=("${area}_tests"); done
build=$(bash scripts/build.sh tsan "${targets[@]}")
export TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp halt_on_error=1 second_deadlock_stack=1"
labels=$(IFS='|'; echo "^(${areas[*]})\$")
# The window tests are left out: they start no thread of ours, and under
# the sanitizer one fails on an error the window system reports.
ctest --test-dir "$build" -L "$labels" -E '^platform\.window$' --output-on-failure "$@"
