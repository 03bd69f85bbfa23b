#!/usr/bin/env python3
"""The rules of CONTRIBUTING.md's Tests section that a script can check.

- A game test taps what it names: `tapTag` takes a stage's name for the
  tag (GamePlayStageNNNames.h) or a layer's constant, never a bare number,
  neither directly nor through a loop over a list of numbers or a field
  of a table whose rows give numbers.
- No test sleeps: a test waits for the picture loader and other threads
  through the support code (the game driver's `stepUntilLoaderIdle`, the
  frame stepper's `stepUntil`, `waitForLoader`), the one place that knows
  how long to wait. tests/support is that place. Where real time is what
  a test is about (a real-time frame pacer, another process, threads made
  to race), the sleep says so with a `// wall clock: why` comment on its
  line or the line above.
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
WALL_CLOCK = "// wall clock:"
# A range-for over a braced list, and a number alone among its items.
LIST_LOOP = re.compile(r"\bfor\s*\(\s*(?:const\s+)?(?:int|auto)\s*&?\s*(\w+)\s*:\s*\{([^{}]*)\}\s*\)")
NUMBER = re.compile(r"^\s*-?\d+\s*$")
TAP_FIELD = re.compile(r"\btapTag\(\s*\w+\s*(?:\.|->)\s*(\w+)\s*\)")
STRUCT = re.compile(r"^\s*struct\s+(\w+)\s*\{\s*$")
FIELD = re.compile(r"^\s*[\w:<>,\s*&]+?[\s*&](\w+)\s*(?:=[^;]*)?;")
ROW = re.compile(r"^\s*\{(.*)\},?\s*(?://.*)?$")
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


def split_fields(row):
    """The top-level comma-separated fields of a braced row's inside."""
    fields, depth, field, quoted = [], 0, "", False
    for c in row:
        if c == '"':
            quoted = not quoted
        elif not quoted and c in "({[":
            depth += 1
        elif not quoted and c in ")}]":
            depth -= 1
        elif not quoted and c == "," and depth == 0:
            fields.append(field)
            field = ""
            continue
        field += c
    return fields + [field] if field.strip() else fields


def loop_body(lines, i):
    """The rest of line i and, when it opens a block, the block's lines."""
    body = lines[i]
    if not body.rstrip().endswith("{"):
        return body
    depth = body.count("{") - body.count("}")
    j = i + 1
    while j < len(lines) and depth > 0:
        body += "\n" + lines[j]
        depth += lines[j].count("{") - lines[j].count("}")
        j += 1
    return body


def numbered_taps(lines):
    """Yields the line numbers of loops and table rows that feed numbers to tapTag."""
    for i, line in enumerate(lines):
        loop = LIST_LOOP.search(line.split("//", 1)[0])
        if loop and any(NUMBER.match(item) for item in loop.group(2).split(",")):
            if re.search(rf"\btapTag\(\s*{loop.group(1)}\b", loop_body(lines, i)):
                yield i + 1
    tapped = {m.group(1) for line in lines for m in TAP_FIELD.finditer(line.split("//", 1)[0])}
    if not tapped:
        return
    i = 0
    while i < len(lines):
        struct = STRUCT.match(lines[i])
        i += 1
        if not struct:
            continue
        fields = []
        while i < len(lines) and not lines[i].strip().startswith("}"):
            field = FIELD.match(lines[i])
            if field:
                fields.append(field.group(1))
            i += 1
        # A field that holds a tag by its name; a table of mice or stages
        # taps each by its number, which is what it names.
        columns = [k for k, name in enumerate(fields) if name in tapped and name.lower().endswith("tag")]
        if not columns:
            continue
        opens = re.compile(rf"\b{struct.group(1)}\b[^;]*=\s*\{{\s*$")
        for j, line in enumerate(lines):
            if not opens.search(line):
                continue
            j += 1
            while j < len(lines) and not lines[j].strip().startswith("}"):
                row = ROW.match(lines[j])
                if row:
                    items = split_fields(row.group(1))
                    if any(k < len(items) and NUMBER.match(items[k]) for k in columns):
                        yield j + 1
                j += 1


def check(root, path, text):
    rel = path.relative_to(root).as_posix()
    game = rel.startswith("tests/game/")
    support = rel.startswith("tests/support/")
    lines = text.split("\n")
    for number, line in enumerate(lines, 1):
        code = line.split("//", 1)[0]
        if game and RAW_TAP.search(code):
            yield f"{rel}:{number}: a tap by a bare number; name the tag (GamePlayStageNNNames.h or the layer's constant)"
        said = WALL_CLOCK in line or (number > 1 and WALL_CLOCK in lines[number - 2])
        if not support and SLEEP.search(code) and not said:
            yield (f"{rel}:{number}: a sleep in a test; wait through tests/support (the driver, the frame stepper), "
                   "or say why real time is the point with a '// wall clock:' comment")
    if game:
        for number in numbered_taps(lines):
            yield f"{rel}:{number}: taps by bare numbers through a loop or a table; name the tags"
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
