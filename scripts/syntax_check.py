#!/usr/bin/env python3
"""Runs every compile command of a build's compile database with
-fsyntax-only: the compiler's parse and warnings without code generation
or linking. Prints each failing file's diagnostics and exits 1 if any.

Usage: syntax_check.py BUILD_DIR [JOBS [PATH_PART...]]
  PATH_PART  check only the files whose path holds one of these
"""
import json
import os
import shlex
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor


def syntax_only(args):
    """The compile command without its object output, parsing only."""
    out = []
    skip = False
    for arg in args:
        if skip:
            skip = False
            continue
        if arg in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if arg in ("-c", "-MD", "-MMD"):
            continue
        out.append(arg)
    return out + ["-fsyntax-only"]


def main():
    build = sys.argv[1]
    jobs = int(sys.argv[2]) if len(sys.argv) > 2 else os.cpu_count()
    parts = sys.argv[3:]
    with open(os.path.join(build, "compile_commands.json")) as f:
        entries = json.load(f)
    if parts:
        entries = [e for e in entries if any(p in e["file"] for p in parts)]

    def run(entry):
        args = entry.get("arguments") or shlex.split(entry["command"])
        done = subprocess.run(syntax_only(args), cwd=entry["directory"],
                              capture_output=True, text=True)
        return entry["file"], done.returncode, done.stderr

    failed = 0
    with ThreadPoolExecutor(max_workers=jobs) as pool:
        for path, status, errors in pool.map(run, entries):
            if status != 0:
                failed += 1
                print(f"--- {path}\n{errors}", end="", flush=True)
    print(f"syntax check: {len(entries) - failed} of {len(entries)} files clean")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
