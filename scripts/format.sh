#!/usr/bin/env bash
# Formats every C++ file of the repository with .clang-format, in place.
# With --check it changes nothing and lists the files that would change
# (exit 1 if any). The layer check's and the test-rule check's fixtures are
# left alone: their odd lines are what they test.
#
# Usage: format.sh [--check]
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "clang-format is missing: bash scripts/deps.sh" >&2; exit 2; }

mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.h' ':!:tests/layers/fixture/**' ':!:tests/rules/fixture/**')
if [ "${1:-}" = --check ]; then
    clang-format --dry-run -Werror "${files[@]}"
    echo "${#files[@]} files formatted as .clang-format says"
else
    printf '%s\0' "${files[@]}" | xargs -0 -n 50 -P "$(nproc)" clang-format -i
    echo "formatted ${#files[@]} files"
fi
