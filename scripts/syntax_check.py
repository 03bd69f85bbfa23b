#!/usr/bin/env python3
"""Runs every compile command of a build's compile database with
-fsyntax-only: the compiler's parse and warnings without code generation
or linking. Prints each failing file's diagnostics and exits 1 if any.

A library's precompiled header (cmake/Precompiled.cmake) is made first, by
its own compile command and with the same warnings as errors: its headers
are parsed once there, and every unit of the library then parses only its
own text on top of it.

Usage: syntax_check.py BUILD_DIR [JOBS [PATH_PART...]]
  PATH_PART  check only the files whose path holds one of these
"""
import json
import os
import shlex
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor


# The source CMake compiles a target's precompiled header from.
PCH_SOURCE = "cmake_pch.hxx.cxx"


def arguments(entry):
    return entry.get("arguments") or shlex.split(entry["command"])


def output(entry):
    """What an entry's command writes (its -o)."""
    args = arguments(entry)
    return args[args.index("-o") + 1]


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
    units = [e for e in entries if not e["file"].endswith(PCH_SOURCE)]
    if parts:
        units = [e for e in units if any(p in e["file"] for p in parts)]
    # Only the precompiled headers the units checked load.
    loaded = {a for e in units for a in arguments(e) if a.endswith(".pch")}
    headers = [e for e in entries if e["file"].endswith(PCH_SOURCE)
               and any(p.endswith(output(e)) for p in loaded)]
    entries = headers + units

    def run(entry, make):
        args = arguments(entry)
        done = subprocess.run(args if make else syntax_only(args), cwd=entry["directory"],
                              capture_output=True, text=True)
        return entry["file"], done.returncode, done.stderr

    failed = 0
    with ThreadPoolExecutor(max_workers=jobs) as pool:
        for group, make in ((headers, True), (units, False)):
            for path, status, errors in pool.map(lambda e: run(e, make), group):
                if status != 0:
                    failed += 1
                    print(f"--- {path}\n{errors}", end="", flush=True)
    print(f"syntax check: {len(entries) - failed} of {len(entries)} files clean"
          f" ({len(headers)} of them precompiled headers)")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
