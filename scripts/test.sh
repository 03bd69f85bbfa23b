#!/usr/bin/env bash
# Installs what is missing, checks the commit subjects, the code's format
# (.clang-format) and the test rules a script can check, builds with
# AddressSanitizer and UndefinedBehaviorSanitizer, parses every file with
# clang too, and runs every test (the window tests under a virtual display,
# the large-block tests in their own program built without the sanitizers).
# Arguments go to ctest (for instance -L layers or -R pattern). Each step
# ends with a line giving its wall and processor time.
set -euo pipefail
cd "$(dirname "$0")/.."

# Processor time of this shell's finished children (user + system), in
# whole seconds, into $processor. The builtin runs in this shell: in a pipe
# or a substitution it would run in a child, which has no children yet.
times_file=$(mktemp)
trap 'rm -f "$times_file"' EXIT
read_processor() {
  times >"$times_file"
  processor=$(awk 'NR == 2 {
    t = 0
    for (i = 1; i <= 2; i++) { split($i, p, /[ms]/); t += p[1] * 60 + p[2] }
    printf "%d\n", t
  }' "$times_file")
}
read_processor
step_wall=$SECONDS
step_processor=$processor
step_done() {
  read_processor
  echo "test.sh: $1: $((SECONDS - step_wall)) s wall, $((processor - step_processor)) s processor" >&2
  step_wall=$SECONDS
  step_processor=$processor
}

bash scripts/deps.sh
bash scripts/check-commit-subjects.sh
# A file not formatted as .clang-format says fails here, with its lines:
# bash scripts/format.sh formats it.
bash scripts/format.sh --check
python3 scripts/check-test-rules.py
step_done "packages and checks"
build=$(bash scripts/build.sh test)
step_done "build ($build)"

# The second compiler, parsing only (scripts/clang-check.sh).
bash scripts/clang-check.sh "$build"
step_done "clang parse"

# Every test runs once. The one failure retried is a crash of the leak
# checker itself at exit after every test passed (tests/retry_on_sanitizer_crash.sh),
# and a retry says so in the output.
ctest --test-dir "$build" --output-on-failure -j "${JOBS:-$(nproc)}" "$@"
step_done "tests"
