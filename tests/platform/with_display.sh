#!/usr/bin/env bash
# Runs a test program with a display of its own: a virtual X server
# (Xvfb, which scripts/deps.sh installs) on a display number of its own,
# stopped when the program ends. The window tests skip without a display;
# here a skipped test fails instead, so a display that could not be made is
# never mistaken for a pass.
#
# Usage: with_display.sh COMMAND [ARGS...]
set -uo pipefail

source "$(dirname "$0")/../../scripts/virtual-display.sh"
start_virtual_display 1280x1024x24 || exit 1
trap stop_virtual_display EXIT
bash "$(dirname "$0")/../no_skips.sh" "$@"
