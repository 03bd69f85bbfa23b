"""Writing a play-through script, or checking that it is as it would be
written: the tools that make scripts share this."""
import difflib
import sys


def write_or_check(path, lines, check, made_by, stale):
    """Writes the lines to path; with check, writes nothing and exits with
    the message `stale`, showing the difference, when the file differs."""
    text = "\n".join(lines) + "\n"
    if not check:
        with open(path, "w") as f:
            f.write(text)
        return
    with open(path) as f:
        current = f.read()
    if current != text:
        sys.stdout.writelines(difflib.unified_diff(current.splitlines(True), text.splitlines(True), path, made_by))
        sys.exit(stale)
