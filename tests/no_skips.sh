#!/usr/bin/env bash
# Runs a test program and fails if any of its tests skipped. For runs made
# so that tests which skip elsewhere (no display, the address sanitizer)
# really run: a skip there means the run did not do its job.
#
# Usage: no_skips.sh COMMAND [ARGS...]
set -uo pipefail
output=$("$@" 2>&1)
status=$?
printf '%s\n' "$output"
if [ "$status" -eq 0 ] && grep -q '^\[  SKIPPED \]' <<<"$output"; then
    echo "a test skipped in a run made for it to run"
    exit 1
fi
exit "$status"
