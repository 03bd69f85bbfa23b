#!/usr/bin/env python3
"""Plays a script in the program under strace, records every file operation
in its save folder, and checks every state a crash could leave on the disk.

    save_crash_states.py PROGRAM LOAD_SAVE SCRIPT WORK_FOLDER

The save folder starts with a save of an older program (the file alone, no
synced copy), which counts as on the disk. At each cut point (after every
recorded operation) the disk may hold, under the strict rule:
  - the folder's entries as of its last fsync, plus any prefix of the entry
    operations made since (creations, renames, removals, in their order);
  - for each file, the bytes as of its last fsync, or after any later write,
    or its current length in zeros, or the first half of its current bytes.
Every such state is laid out in a folder and loaded by LOAD_SAVE (the game's
own store, as the next start reads it). Each must load a save at least as new
as the newest one that is surely on the disk at that point (its name synced
into the folder and its bytes synced), and the state a process death leaves
(everything the kernel was told) must load the newest save written. A save
is "newer" by the order in which the program first wrote its values.

Exit status 0 when every state holds; 1 with one line per failing cut point.
"""

import os
import plistlib
import re
import shutil
import subprocess
import sys

SAVE = "UserDefault.plist"
COPY = SAVE + ".synced"
# Only these two names are read at start; temporaries and set-aside files
# change nothing that is loaded.
READ_NAMES = (SAVE, COPY)
# The older program's save, as the store writes one.
START = (b'<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0">\n<dict>\n'
         b'\t<key>GamePlayStageKey</key>\n\t<integer>1</integer>\n'
         b'\t<key>SaveCrashStatesStart</key>\n\t<true/>\n</dict>\n</plist>\n')

TRACED = ("openat,creat,write,pwrite64,writev,rename,renameat,renameat2,fsync,"
          "fdatasync,unlink,unlinkat,close,ftruncate,dup,dup2,dup3,link,linkat")

LINE = re.compile(r"^(\d+)\s+(\w+)\((.*)\)\s+=\s+(-?\d+|\?)(?:<(.*?)>)?(?:\s.*)?$")
UNFINISHED = re.compile(r"^(\d+)\s+(.*) <unfinished \.\.\.>$")
RESUMED = re.compile(r"^(\d+)\s+<\.\.\. (\w+) resumed>(.*)$")
HEX = re.compile(r"((?:\\x[0-9a-f]{2})+)")
# A descriptor and what it names; an unlinked file's name is followed by
# "(deleted)".
ANNOTATED_FD = re.compile(r"^(-?\d+)(?:<([^>]*)>)?(?:\(deleted\))?$")


def unhex(text):
    return bytes.fromhex(text.replace("\\x", ""))


def split_args(text):
    """Top-level comma-separated arguments of a traced call."""
    args, depth, current, in_string = [], 0, [], False
    for ch in text:
        if ch == '"':
            in_string = not in_string
        if not in_string:
            if ch in "<[{(":
                depth += 1
            elif ch in ">]})":
                depth -= 1
            elif ch == "," and depth == 0:
                args.append("".join(current).strip())
                current = []
                continue
        current.append(ch)
    if current:
        args.append("".join(current).strip())
    return args


def string_arg(arg):
    match = re.fullmatch(r'"((?:\\x[0-9a-f]{2})*)"(\.\.\.)?', arg)
    if not match:
        raise ValueError("not a string argument: " + arg[:80])
    if match.group(2):
        raise ValueError("a write longer than strace printed")
    return unhex(match.group(1))


def fd_arg(arg):
    match = ANNOTATED_FD.match(arg)
    if not match:
        raise ValueError("not a descriptor: " + arg[:80])
    named = match.group(2)
    path = unhex(named).decode() if named and HEX.fullmatch(named) else None
    return int(match.group(1)), path


def path_arg(dir_arg, name_arg):
    """An absolute path from an *at call's folder and name."""
    name = string_arg(name_arg).decode()
    if name.startswith("/"):
        return name
    _, folder = fd_arg(dir_arg.replace("AT_FDCWD", "-100"))
    return os.path.join(folder or os.getcwd(), name)


def read_trace(path):
    """The traced calls as (name, args, result, result annotation), joined
    across the lines strace splits when threads interleave."""
    pending = {}
    with open(path, encoding="ascii", errors="replace") as log:
        for raw in log:
            raw = raw.rstrip("\n")
            match = UNFINISHED.match(raw)
            if match:
                pending[match.group(1)] = match.group(2)
                continue
            match = RESUMED.match(raw)
            if match:
                raw = match.group(1) + " " + pending.pop(match.group(1), match.group(2) + "(") + match.group(3)
            match = LINE.match(raw)
            if not match:
                continue
            _, name, args, result, annotation = match.groups()
            if result == "?" or int(result) < 0:
                continue
            yield name, split_args(args), int(result), annotation


class Disk:
    """What the program told the kernel about the save folder, and what of it
    is surely on the disk."""

    def __init__(self, folder, start_bytes):
        self.folder = folder
        self.inodes = {0: {"synced": start_bytes, "versions": [start_bytes]}}
        self.entries = {SAVE: 0}  # name -> inode, as the kernel has it
        self.persisted = {SAVE: 0}  # as of the folder's last fsync
        self.pending = []  # entry operations since
        self.fds = {}  # descriptor -> inode, or "folder"
        self.offsets = {}
        self.next_inode = 1

    def name_of(self, path):
        if path is None or os.path.dirname(path) != self.folder:
            return None
        return os.path.basename(path)

    def entry_op(self, op):
        self.pending.append(op)
        apply_entry_op(self.entries, op)

    def current(self, inode):
        return self.inodes[inode]["versions"][-1]

    def write(self, inode, data, offset):
        content = bytearray(self.current(inode))
        if len(content) < offset:
            content.extend(b"\0" * (offset - len(content)))
        content[offset:offset + len(data)] = data
        self.inodes[inode]["versions"].append(bytes(content))

    def apply(self, name, args, result, annotation):
        """Applies one traced call; True when it touched the save folder."""
        if name in ("openat", "creat"):
            path = unhex(annotation).decode() if annotation else None
            if path is None:
                return False
            if path.rstrip("/") == self.folder:
                self.fds[result] = "folder"
                return False
            entry = self.name_of(path)
            if entry is None:
                return False
            flags = args[2] if name == "openat" else "O_CREAT|O_TRUNC"
            if entry not in self.entries:
                if "O_CREAT" not in flags:
                    return False
                inode = self.next_inode
                self.next_inode += 1
                self.inodes[inode] = {"synced": b"", "versions": [b""]}
                self.entry_op(("create", entry, inode))
            inode = self.entries[entry]
            self.fds[result] = inode
            self.offsets[result] = 0
            if "O_TRUNC" in flags and self.current(inode):
                self.inodes[inode]["versions"].append(b"")
            return True
        if name in ("dup", "dup2", "dup3"):
            source, _ = fd_arg(args[0])
            if source in self.fds:
                self.fds[result] = self.fds[source]
                self.offsets[result] = self.offsets.get(source, 0)
            return False
        if name == "close":
            fd, _ = fd_arg(args[0])
            self.fds.pop(fd, None)
            self.offsets.pop(fd, None)
            return False
        if name in ("write", "pwrite64", "writev"):
            fd, _ = fd_arg(args[0])
            inode = self.fds.get(fd)
            if inode is None or inode == "folder":
                return False
            if name == "writev":
                data = b"".join(string_arg(s) for s in re.findall(r'iov_base="[^"]*"', args[1])
                                for s in [s[len("iov_base="):]])
            else:
                data = string_arg(args[1])
            data = data[:result]
            offset = int(args[3]) if name == "pwrite64" else self.offsets[fd]
            self.write(inode, data, offset)
            if name != "pwrite64":
                self.offsets[fd] = offset + len(data)
            return True
        if name == "ftruncate":
            fd, _ = fd_arg(args[0])
            inode = self.fds.get(fd)
            if inode is None or inode == "folder":
                return False
            length = int(args[1])
            self.inodes[inode]["versions"].append(self.current(inode)[:length].ljust(length, b"\0"))
            return True
        if name in ("fsync", "fdatasync"):
            fd, path = fd_arg(args[0])
            inode = self.fds.get(fd)
            # A copy of the folder's descriptor made by a call not traced
            # (fcntl), named by what it opens.
            if inode is None and path is not None and path.rstrip("/") == self.folder:
                inode = "folder"
            if inode == "folder":
                self.persisted = dict(self.entries)
                self.pending = []
                return True
            if inode is None:
                return False
            record = self.inodes[inode]
            record["synced"] = record["versions"][-1]
            record["versions"] = [record["synced"]]
            return True
        if name in ("rename", "renameat", "renameat2"):
            if name == "rename":
                old, new = string_arg(args[0]).decode(), string_arg(args[1]).decode()
            else:
                old, new = path_arg(args[0], args[1]), path_arg(args[2], args[3])
            old_name, new_name = self.name_of(old), self.name_of(new)
            if old_name is None and new_name is None:
                return False
            if old_name is None or new_name is None or old_name not in self.entries:
                raise ValueError("a rename into or out of the save folder: %s -> %s" % (old, new))
            self.entry_op(("rename", old_name, new_name))
            return True
        if name in ("unlink", "unlinkat"):
            path = string_arg(args[0]).decode() if name == "unlink" else path_arg(args[0], args[1])
            entry = self.name_of(path)
            if entry is None or entry not in self.entries:
                return False
            self.entry_op(("unlink", entry))
            return True
        if name in ("link", "linkat"):
            raise ValueError("a hard link in the save folder is not modelled")
        return False

    def crash_states(self):
        """Every (save bytes, copy bytes) a crash now could leave; None for a
        missing file."""
        states = set()
        for cut in range(len(self.pending) + 1):
            entries = dict(self.persisted)
            for op in self.pending[:cut]:
                apply_entry_op(entries, op)
            choices = []
            for name in READ_NAMES:
                inode = entries.get(name)
                choices.append([None] if inode is None else data_states(self.inodes[inode]))
            for save in choices[0]:
                for copy in choices[1]:
                    states.add((save, copy))
        return states

    def surely_on_disk(self):
        """The files as a crash now leaves them at the least."""
        return tuple(None if self.persisted.get(name) is None else self.inodes[self.persisted[name]]["synced"]
                     for name in READ_NAMES)

    def as_told(self):
        """The files as a process death now leaves them."""
        return tuple(None if self.entries.get(name) is None else self.current(self.entries[name])
                     for name in READ_NAMES)


def apply_entry_op(entries, op):
    if op[0] == "create":
        entries[op[1]] = op[2]
    elif op[0] == "rename":
        if op[1] in entries:
            entries[op[2]] = entries.pop(op[1])
    elif op[0] == "unlink":
        entries.pop(op[1], None)


def data_states(record):
    """A file's bytes as a crash may leave them: what was synced is kept,
    what was written since may be lost in whole or in part."""
    states = set(record["versions"])
    current = record["versions"][-1]
    if current != record["synced"]:
        states.add(b"\0" * len(current))
        states.add(current[:len(current) // 2])
    return states


def values_of(data):
    try:
        values = plistlib.loads(data)
    except Exception:  # noqa: BLE001 - any unreadable bytes are no save
        return None
    return values if isinstance(values, dict) else None


class Versions:
    """The saves the program wrote, in the order it first wrote them."""

    def __init__(self):
        self.values = []

    def add(self, data):
        values = values_of(data)
        if values is not None and values not in self.values:
            self.values.append(values)

    def index(self, values):
        """The newest version with these values; -1 for none."""
        for i in range(len(self.values) - 1, -1, -1):
            if self.values[i] == values:
                return i
        return -1

    def newest_of(self, files):
        best = -1
        for data in files:
            values = values_of(data) if data is not None else None
            if values is not None:
                best = max(best, self.index(values))
        return best


def describe(state, versions):
    """What a crash state holds, for a person."""
    parts = []
    for name, data in zip(READ_NAMES, state):
        if data is None:
            parts.append(name + " missing")
        else:
            values = values_of(data)
            parts.append("%s %d bytes, %s" % (name, len(data), "save %d" % versions.index(values)
                                                if values is not None else "unreadable"))
    return "; ".join(parts)


def run(program, script, work):
    save_folder = os.path.join(work, "save")
    shutil.rmtree(work, ignore_errors=True)
    for sub in ("save", "data", "cache"):
        os.makedirs(os.path.join(work, sub))
    start = START
    with open(os.path.join(save_folder, SAVE), "wb") as out:
        out.write(start)
    trace = os.path.join(work, "trace.txt")
    env = dict(os.environ, ENGINE_SAVE_DIR=save_folder, ENGINE_WRITABLE_PATH=save_folder,
               XDG_DATA_HOME=os.path.join(work, "data"), XDG_CACHE_HOME=os.path.join(work, "cache"),
               # The leak checker cannot run under a tracer.
               ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0")
    command = ["strace", "-f", "-qq", "-y", "-xx", "-s", str(1 << 22), "-o", trace, "-e", "trace=" + TRACED,
               "-e", "signal=none", program, "--headless", "--fixed-step", "--fill-shots-only", "--stage", "1",
               "--input", script]
    with open(os.path.join(work, "stdout.txt"), "wb") as out, open(os.path.join(work, "stderr.txt"), "wb") as err:
        status = subprocess.run(command, env=env, stdout=out, stderr=err, check=False).returncode
    if status != 0:
        sys.exit("save_crash_states: the program exited with status %d (see %s/stderr.txt)" % (status, work))
    return os.path.realpath(save_folder), start, trace


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    program, loader, script, work = (os.path.abspath(a) for a in sys.argv[1:])
    save_folder, start, trace = run(program, script, work)

    disk = Disk(save_folder, start)
    versions = Versions()
    versions.add(start)
    # (cut point, call, states, surely-on-disk version, newest version written)
    cuts = []
    for number, (name, args, result, annotation) in enumerate(read_trace(trace)):
        if not disk.apply(name, args, result, annotation):
            continue
        for inode in disk.inodes.values():
            versions.add(inode["versions"][-1])
        told = disk.as_told()
        cuts.append((number, name, disk.crash_states() | {told}, versions.newest_of(disk.surely_on_disk()),
                     versions.newest_of(told[:1]), told))
    if not any(call in ("fsync", "fdatasync") for _, call, *_ in cuts):
        sys.exit("save_crash_states: the run synced nothing in %s: nothing was checked" % save_folder)

    # Every distinct state laid out once, loaded by the game's own store.
    layout = {}
    states_root = os.path.join(work, "states")
    os.makedirs(states_root)
    for cut in cuts:
        for state in cut[2]:
            if state not in layout:
                folder = os.path.join(states_root, str(len(layout)))
                os.makedirs(folder)
                for name, data in zip(READ_NAMES, state):
                    if data is not None:
                        with open(os.path.join(folder, name), "wb") as out:
                            out.write(data)
                layout[state] = folder
    loaded = {}
    folders = sorted(layout.values())
    for start_at in range(0, len(folders), 200):
        output = subprocess.run([loader] + folders[start_at:start_at + 200], capture_output=True, check=True,
                                text=True).stdout
        for line in output.splitlines():
            folder, data = line.split("\t")
            loaded[folder] = versions.index(plistlib.loads(bytes.fromhex(data)))

    failures = 0
    for number, call, states, floor, newest, told in cuts:
        worst = min(states, key=lambda state: loaded[layout[state]])
        after_death = loaded[layout[told]]
        if loaded[layout[worst]] < floor or after_death < newest:
            failures += 1
            print("cut after call %d (%s): a crash may load save %d (%s), older than save %d surely on the disk; "
                  "a process death loads save %d of %d written"
                  % (number, call, loaded[layout[worst]], describe(worst, versions), floor, after_death, newest))
    print("save_crash_states: %d cut points, %d distinct states, %d saves written, %d failing"
          % (len(cuts), len(layout), len(versions.values), failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
