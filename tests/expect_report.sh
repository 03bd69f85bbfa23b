#!/usr/bin/env bash
# Runs a check on a fixture with faults planted in it: the check must fail
# (exit status 1) and report exactly the expected text, no more and no
# less, and the caller's message is printed when it does.
#
# Usage: expect_report.sh EXPECTED-TEXT PASS-MESSAGE COMMAND [ARGS...]
set -uo pipefail
expected=$1
passed=$2
shift 2
output=$("$@")
status=$?
if [ "$status" -ne 1 ]; then
    echo "expected exit status 1, got $status"
    echo "$output"
    exit 1
fi
if [ "$output" != "$expected" ]; then
    echo "the check reported:"
    echo "$output"
    echo "expected:"
    echo "$expected"
    exit 1
fi
echo "$passed"
