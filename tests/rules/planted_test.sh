#!/usr/bin/env bash
# The test-rule check on a small tree with breaches planted in it: it must
# fail and name exactly these lines, and pass over a tap by name or by an
# expression on a named tag, a tap in a comment, a loop over columns, a
# table row that names its tag, a packed row, a row of designated fields,
# a sleep that says why it waits on the wall clock, a sleep in the support
# code, and a tap outside the game tests.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
expected="tests/core/planted_table.cpp:24: a sleep in a test; wait through tests/support (the driver, the frame stepper), or say why real time is the point with a '// wall clock:' comment
tests/core/planted_table.cpp:15: a case spread over 7 lines, one field a line; build nested fields with a call
tests/game/planted_taps.cpp:5: a tap by a bare number; name the tag (GamePlayStageNNNames.h or the layer's constant)
tests/game/planted_taps.cpp:6: a tap by a bare number; name the tag (GamePlayStageNNNames.h or the layer's constant)
tests/game/planted_taps.cpp:9: a sleep in a test; wait through tests/support (the driver, the frame stepper), or say why real time is the point with a '// wall clock:' comment
tests/game/planted_taps.cpp:12: taps by bare numbers through a loop or a table; name the tags
tests/game/planted_taps.cpp:20: taps by bare numbers through a loop or a table; name the tags
7 breach(es) of the test rules (CONTRIBUTING.md, Tests)"
exec bash "$here/../expect_report.sh" "$expected" "the planted breaches were named, and only they" \
    python3 "$here/../../scripts/check-test-rules.py" --root "$here/fixture"
