#!/usr/bin/env python3
"""Writes whole_game.input: the whole game as one input script.

    python3 playthroughs/compose_whole_game.py [--check]

With --check it writes nothing and fails, showing the difference, when
whole_game.input is not what it would write: the test suite checks so
rather than playing the whole game again.
It plays new_game.input (the title, the prologue, stage 1 and its "Next"),
then each of stage2.input to stage7.input with its times moved to where that
stage starts in this run, each stage-clear scene left by its "Next", and at
the end taps through the endings. Run it again whenever one of those scripts
changes; the header of whole_game.input (its comment and expectations) is
kept as it stands.
"""
import os
import sys

from script_file import write_or_check

HERE = os.path.dirname(os.path.abspath(__file__))
FRAME = 1 / 60
# From the stage-clear scene's "Next" to the next stage's first frame: the
# result scene's way out and the loading scene, in game time. Measured: after
# new_game.input's "Next" at 78.8 s, stage 2's title and first talk come
# 80.95 s later than in a run of stage 2 alone.
NEXT_TO_STAGE = 80.95 - 78.8
# A little late rather than early: a tap on a talk still fading in is lost.
SLACK = 3 * FRAME
# The stage-clear scene's "Next" this long after a stage's last action, once
# its animation has ended.
NEXT_AFTER_LAST = 8.0
# The endings (the good one, a pause, the secret one): a tap a second until
# the game-clear scene has come.
ENDING_TAPS = 50


# The lines that end a script's header.
HEADER_MARKS = ("#run-with", "#expect", "#continue", "#after", "#recorded-from")


def body(name):
    """The lines of a script after its header (its comment and directives)."""
    with open(os.path.join(HERE, name)) as f:
        lines = [line.rstrip("\n") for line in f]
    marks = [i for i, line in enumerate(lines) if line.startswith(HEADER_MARKS)]
    return [line for line in lines[marks[-1] + 1:] if line]


def time_of(line):
    return float(line.split()[0])


def main(check):
    path = os.path.join(HERE, "whole_game.input")
    with open(path) as f:
        old = [line.rstrip("\n") for line in f]
    marks = [i for i, line in enumerate(old) if line.startswith(("#run-with", "#expect"))]
    out = old[:marks[-1] + 1]

    out += body("new_game.input")
    last = max(time_of(line) for line in out[marks[-1] + 1:] if not line.startswith("#"))
    for stage in range(2, 8):
        shift = last + NEXT_TO_STAGE + SLACK
        out.append(f"# stage {stage}, as playthroughs/stage{stage}.input plays it from its start, {shift:.3f} s later")
        lines = body(f"stage{stage}.input")
        # The harmless tap that only keeps a run of the stage alone going
        # (from_recording.py) is left out, with its note.
        if lines[-1].endswith(" tap 5 5 0"):
            lines = lines[:-2] if lines[-2].startswith("# nothing") else lines[:-1]
        for line in lines:
            if line.startswith("#"):
                out.append(line)
                continue
            when, action = line.split(" ", 1)
            last = time_of(line) + shift
            out.append(f"{last:.3f} {action}")
        if stage < 7:
            last += NEXT_AFTER_LAST
            out.append("# the stage-clear scene's \"Next\", once its animation has ended")
            out.append(f"{last:.3f} tap 320 660")
    out.append("# the endings: the good one, a pause, then the secret one; a tap a second, one")
    out.append("# line each once the arrow shows (a tap while a line is revealed is dropped)")
    for i in range(ENDING_TAPS):
        out.append(f"{last + 4.0 + i:.3f} tap 320 568 0")
    write_or_check(path, out, check, "as composed now",
                   "whole_game.input is out of date: run python3 playthroughs/compose_whole_game.py")

if __name__ == "__main__":
    main("--check" in sys.argv[1:])
