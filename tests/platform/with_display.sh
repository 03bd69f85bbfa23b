#!/usr/bin/env bash
# Runs a test program with a display of its own: a virtual X server
# (Xvfb, which scripts/deps.sh installs) on the first free display number,
# stopped when the program ends. The window tests skip without a display;
# here a skipped test fails instead, so a display that could not be made is
# never mistaken for a pass.
#
# Usage: with_display.sh COMMAND [ARGS...]
set -uo pipefail

number=99
while [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ]; do
    number=$((number + 1))
done
Xvfb ":$number" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null' EXIT
# The server is ready once its socket is there.
for _ in $(seq 100); do
    [ -e "/tmp/.X11-unix/X$number" ] && break
    if ! kill -0 "$server" 2>/dev/null; then
        echo "the virtual display :$number did not start" >&2
        exit 1
    fi
    sleep 0.1
done
export DISPLAY=":$number"
unset WAYLAND_DISPLAY
bash "$(dirname "$0")/../no_skips.sh" "$@"
