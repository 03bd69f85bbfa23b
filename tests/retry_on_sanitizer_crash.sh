#!/usr/bin/env bash
# retry_on_sanitizer_crash.sh COMMAND [ARGS...]
#
# Runs one test command. The leak checker's own stop-the-world pass at exit
# has, rarely and under heavy load, crashed after every test had passed;
# only that failure is retried, once, and the retry is announced so that it
# is seen in the output. Any other failure (a failed test, a sanitizer
# report, a crash of the program itself) stands as it is.
set -uo pipefail
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$@" 2>&1 | tee "$out"
status=${PIPESTATUS[0]}
if [ "$status" -ne 0 ] &&
   grep -Eq 'LeakSanitizer has encountered a fatal error|Tracer caught signal' "$out" &&
   ! grep -Eq '^\[  FAILED  \]|ERROR: (AddressSanitizer|LeakSanitizer: detected)|runtime error:' "$out"; then
  echo "RETRIED: the leak checker itself crashed at exit (status $status) after the tests passed; running once more: $*"
  "$@"
  status=$?
fi
exit "$status"
