#!/usr/bin/env bash
# Runs a test program with a display of its own: a virtual X server
# (Xvfb, which scripts/deps.sh installs) on a display number of its own,
# stopped when the program ends. The window tests skip without a display;
# here a skipped test fails instead, so a display that could not be made is
# never mistaken for a pass.
#
# Usage: with_display.sh COMMAND [ARGS...]
set -uo pipefail

# The server chooses a free display number itself and writes it once it
# takes connections: choosing one here and starting the server after would
# race another test (or another run on the machine) for the same number,
# and the program could end up on a server that is not its own.
numberfile=$(mktemp)
Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp 3>"$numberfile" >/dev/null 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -f "$numberfile"' EXIT
number=
for _ in $(seq 100); do
    number=$(tr -dc 0-9 <"$numberfile")
    [ -n "$number" ] && break
    if ! kill -0 "$server" 2>/dev/null; then
        echo "the virtual display did not start" >&2
        exit 1
    fi
    sleep 0.1
done
if [ -z "$number" ]; then
    echo "the virtual display did not start in 10 s" >&2
    exit 1
fi
export DISPLAY=":$number"
unset WAYLAND_DISPLAY
bash "$(dirname "$0")/../no_skips.sh" "$@"
