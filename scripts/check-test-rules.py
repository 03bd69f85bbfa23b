#!/usr/bin/env python3
"""The rules of CONTRIBUTING.md's Tests section that a script can check.

- A game test taps what it names: `tapTag` takes a stage's name for the
  tag (GamePlayStageNNNames.h) or a layer's constant, never a bare number.
- A game test waits for the picture loader through the driver
  (`stepUntilLoaderIdle`, `holdUntilLoaderIdle`), never with a sleep of
  its own: the driver is the one place that knows how long to wait.
- A table of cases keeps a case on a line or two: a row spread one field
  a line (what the formatter does to a row holding a nested braced list)
  is not a table a reader can scan. Build such fields with a call
  (`uv(10, 20)`, `Rect(...)`), which the formatter packs, or use
  designated initialisers.

Prints each breach as FILE:LINE: what, and exits 1 when there is any.

Usage: check-test-rules.py [--root DIR]
  default: every test file git tracks; --root checks every C++ file under
  DIR as a tree of its own (the planted fixture in tests/rules)
"""

import pathlib
import re
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent

RAW_TAP = re.compile(r"\btapTag\(\s*-?\d")
SLEEP = re.compile(r"\b(sleep_for|sleep_until|usleep|nanosleep)\b")
# A row opened with its first field alone on the line, and a field alone on
# its line, short enough to have fitted beside the others.
ROW_OPENED = re.compile(r"^(\s*)\{[^{}]*,$")
LONE_FIELD = re.compile(r"^(\s+)([^\s{}/.][^{}]{0,30}|\{[^{}]{0,30}\}),$")
# Fields alone on their lines before a row counts as spread out.
MOST_LONE_FIELDS = 5


def spread_rows(lines):
    """Yields (line number, fields) for each row spread one field a line."""
    i = 0
    while i < len(lines):
        opened = ROW_OPENED.match(lines[i])
        if not opened:
            i += 1
            continue
        indent = opened.group(1) + " "
        j = i + 1
        while j < len(lines):
            field = LONE_FIELD.match(lines[j])
            if not field or field.group(1) != indent:
                break
            j += 1
        if j - i - 1 > MOST_LONE_FIELDS:
            yield i + 1, j - i
        i = max(j, i + 1)


def check(root, path, text):
    rel = path.relative_to(root).as_posix()
    game = rel.startswith("tests/game/")
    lines = text.split("\n")
    for number, line in enumerate(lines, 1):
        code = line.split("//", 1)[0]
        if game and RAW_TAP.search(code):
            yield f"{rel}:{number}: a tap by a bare number; name the tag (GamePlayStageNNNames.h or the layer's constant)"
        if game and SLEEP.search(code):
            yield f"{rel}:{number}: a sleep in a game test; wait with driver->stepUntilLoaderIdle() or holdUntilLoaderIdle()"
    for number, count in spread_rows(lines):
        yield f"{rel}:{number}: a case spread over {count} lines, one field a line; build nested fields with a call"


def tracked_tests():
    out = subprocess.run(
        ["git", "ls-files", "-z", "--", "tests/*.cpp", "tests/*.h", ":!:tests/layers/fixture/**",
         ":!:tests/rules/fixture/**"],
        cwd=ROOT, check=True, capture_output=True, text=True).stdout
    return [ROOT / name for name in out.split("\0") if name]


def main(argv):
    if len(argv) == 3 and argv[1] == "--root":
        root = pathlib.Path(argv[2]).resolve()
        files = sorted(p for p in root.rglob("*") if p.suffix in (".cpp", ".h"))
    elif len(argv) == 1:
        root = ROOT
        files = tracked_tests()
    else:
        print(__doc__.split("Usage: ", 1)[1].strip(), file=sys.stderr)
        return 2
    breaches = []
    for path in files:
        breaches.extend(check(root, path, path.read_text(encoding="utf-8", errors="replace")))
    for breach in breaches:
        print(breach)
    if breaches:
        print(f"{len(breaches)} breach(es) of the test rules (CONTRIBUTING.md, Tests)")
        return 1
    print(f"test rules: {len(files)} files hold them")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
