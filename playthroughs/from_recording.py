#!/usr/bin/env python3
"""Turns the input a game test recorded into a play-through script.

    GAME_DRIVER_RECORD_INPUT=/tmp/rec build/test/tests/game_tests --gtest_filter=StageFour.PlayedThroughToTheNextStage
    python3 playthroughs/from_recording.py /tmp/rec/StageFour.PlayedThroughToTheNextStage.input playthroughs/stage4.input
    python3 playthroughs/from_recording.py --check RECORDED.input SCRIPT.input

The recording holds the test's taps and tilts timed from its first scene,
with notes from the play-through fixture. The script gets them with whole
pixels and one harmless tap a few seconds after the last, so that the run
goes on until the scene the test ended on has come. The script's header (its
comment and its #run-with, #recorded-from and #expect lines) is kept when
the script exists. With --check nothing is written: it fails, showing the
difference, when the script is not what the recording makes (the game
tests record their play-throughs into the build tree on every run, and a
test compares).
"""
import re
import sys

from script_file import write_or_check


def main(recorded, script, check=False):
    try:
        with open(script) as f:
            old = [line.rstrip("\n") for line in f]
        marks = [i for i, line in enumerate(old)
                 if line.startswith(("#run-with", "#expect", "#continue", "#recorded-from"))]
        out = old[:marks[-1] + 1] if marks else []
    except FileNotFoundError:
        out = ["# (what this script plays)", "#run-with --stage N"]
    last = 0.0
    try:
        f = open(recorded)
    except FileNotFoundError:
        sys.exit(f"{recorded}: no recording; the game tests write it when they run")
    with f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("#"):
                # "Barn::Barn" reads better as "Barn".
                out.append(re.sub(r"\b(\w+)::\1\b", r"\1", line))
                continue
            parts = line.split()
            last = float(parts[0])
            if parts[1] == "tap":
                x, y, hold = float(parts[2]), float(parts[3]), float(parts[4])
                out.append(f"{last:.3f} tap {round(x)} {round(y)} {hold:g}")
            else:
                out.append(f"{last:.3f} " + " ".join(parts[1:]))
    out.append("# nothing: the stage-clear scene waits for its own tap")
    out.append(f"{last + 6.0:.3f} tap 5 5 0")
    write_or_check(script, out, check, recorded,
                   f"{script} is not what its test plays now: write it again with from_recording.py")

if __name__ == "__main__":
    args = [a for a in sys.argv[1:] if a != "--check"]
    if len(args) != 2:
        sys.exit("usage: from_recording.py [--check] RECORDED.input SCRIPT.input")
    main(args[0], args[1], "--check" in sys.argv[1:])
