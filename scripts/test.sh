#!/usr/bin/env bash
# Installs what is missing, checks the commit subjects, the code's format
# (.clang-format) and the test rules a script can check, builds with
# AddressSanitizer and UndefinedBehaviorSanitizer, parses every file with
# clang too, and runs every test (the window tests under a virtual display,
# the large-block tests in their own program built without the sanitizers).
# Arguments go to ctest (for instance -L layers or -R pattern).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/check-commit-subjects.sh
# A file not formatted as .clang-format says fails here, with its lines:
# bash scripts/format.sh formats it.
bash scripts/format.sh --check
python3 scripts/check-test-rules.py
build=$(bash scripts/build.sh test)

# The second compiler, parsing only (scripts/clang-check.sh).
bash scripts/clang-check.sh "$build"

# Every test runs once. The one failure retried is a crash of the leak
# checker itself at exit after every test passed (tests/retry_on_sanitizer_crash.sh),
# and a retry says so in the output.
ctest --test-dir "$build" --output-on-failure -j "${JOBS:-$(nproc)}" "$@"
