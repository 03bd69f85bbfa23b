#!/usr/bin/env python3
"""A real power cut in the middle of a save, on a real file system.

    save_power_cut.py PROGRAM LOAD_SAVE SCRIPT WORK_FOLDER

A small ext4 image is mounted with noauto_da_alloc (so that, like most file
systems, it does not write a renamed file's bytes ahead of the rename) and
holds a good save, synced. The program plays SCRIPT on it with every fsync
and fdatasync held back (strace delays them), so that nothing it writes
reaches the disk; once it has written its save file again, or has waited
long enough, it is killed and the file system is shut down the way a power
cut leaves it: the journal kept, unwritten data lost (EXT4_IOC_SHUTDOWN with
the log flushed). Mounted again, the save folder must load the good save or
a newer one.

Needs root, loop devices and mkfs.ext4: without them it says why and exits
with 77, which the test suite reports as skipped.
"""

import fcntl
import os
import plistlib
import shutil
import signal
import subprocess
import sys
import time

EXT4_IOC_SHUTDOWN = 0x8004587D  # _IOR('X', 125, __u32)
EXT4_GOING_FLAGS_LOGFLUSH = 0x1
SAVE = "UserDefault.plist"
COPY = SAVE + ".synced"
# A save as the store writes one.
GOOD = (b'<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0">\n<dict>\n'
        b'\t<key>GamePlayStageKey</key>\n\t<integer>1</integer>\n'
        b'\t<key>PowerCutGoodSave</key>\n\t<true/>\n</dict>\n</plist>\n')
WAIT_SECONDS = 120


def skip(why):
    print("save_power_cut: skipped: " + why)
    sys.exit(77)


def quiet(command):
    return subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, check=False)


def unmount(mount_point):
    """Unmounts, waiting for the killed program's last files to close."""
    for _ in range(50):
        done = quiet(["umount", mount_point])
        if done.returncode == 0:
            return
        time.sleep(0.2)
    sys.exit("save_power_cut: cannot unmount %s: %s" % (mount_point, done.stderr))


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    program, loader, script, work = (os.path.abspath(a) for a in sys.argv[1:])
    if os.geteuid() != 0:
        skip("not root: mounting a file system needs it (run the test suite as root to include this test)")
    for tool in ("mkfs.ext4", "mount", "umount", "strace"):
        if shutil.which(tool) is None:
            skip(tool + " is not installed")

    failed = False
    # The good save as this program leaves it (the file and its synced copy),
    # then as an older one left it (no copy yet). The first run tells how long
    # the program takes to save again; the second waits twice that (it may
    # never replace the file while it waits for the copy).
    wait = WAIT_SECONDS
    for case, with_copy in (("with_copy", True), ("alone", False)):
        case_work = os.path.join(work, case)
        shutil.rmtree(case_work, ignore_errors=True)
        os.makedirs(case_work)
        image = os.path.join(case_work, "disk.img")
        mount_point = os.path.join(case_work, "disk")
        os.makedirs(mount_point)
        with open(image, "wb") as out:
            out.truncate(128 << 20)
        made = quiet(["mkfs.ext4", "-q", "-F", image])
        if made.returncode != 0:
            sys.exit("save_power_cut: mkfs.ext4 failed: " + made.stderr)
        mounted = quiet(["mount", "-o", "loop,noauto_da_alloc", image, mount_point])
        if mounted.returncode != 0:
            skip("cannot mount a loop device here: " + mounted.stderr.strip())
        try:
            print("save_power_cut: the good save " + case.replace("_", " "))
            status, replaced_after = play_and_cut(program, loader, script, case_work, image, mount_point,
                                                  with_copy, wait)
            failed |= status != 0
            if with_copy:
                if replaced_after is None:
                    sys.exit("save_power_cut: the program did not write its save again in %d s: nothing was "
                             "checked" % wait)
                wait = 2 * replaced_after + 5
        finally:
            if os.path.ismount(mount_point):
                quiet(["umount", mount_point])
    return 1 if failed else 0


def play_and_cut(program, loader, script, work, image, mount_point, with_copy, wait):
    """Plays, cuts the power, mounts again and loads: the status, and how
    long the program took to replace its save file (None if it did not)."""
    save_folder = os.path.join(mount_point, "save")
    os.makedirs(save_folder)
    for name in (SAVE, COPY) if with_copy else (SAVE,):
        with open(os.path.join(save_folder, name), "wb") as out:
            out.write(GOOD)
            out.flush()
            os.fsync(out.fileno())
    folder = os.open(save_folder, os.O_RDONLY | os.O_DIRECTORY)
    os.fsync(folder)
    os.close(folder)
    os.sync()
    first_write = os.stat(os.path.join(save_folder, SAVE)).st_ino

    env = dict(os.environ, ENGINE_SAVE_DIR=save_folder, ENGINE_WRITABLE_PATH=save_folder,
               XDG_DATA_HOME=os.path.join(work, "data"), XDG_CACHE_HOME=os.path.join(work, "cache"),
               # The leak checker cannot run under a tracer.
               ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0")
    delay = "inject=fsync,fdatasync:delay_enter=%d" % (3600 * 1000000)
    command = ["strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=fsync,fdatasync", "-e", delay, program,
               "--headless", "--fixed-step", "--fill-shots-only", "--stage", "1", "--input", script]
    with open(os.path.join(work, "stderr.txt"), "wb") as err:
        run = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=err, start_new_session=True)
    # Until the save file has been replaced (a new file under its name), or
    # the program has waited long enough for a sync it asked for.
    started = time.monotonic()
    deadline = started + wait
    replaced = False
    replaced_after = None
    while time.monotonic() < deadline and run.poll() is None:
        try:
            replaced = os.stat(os.path.join(save_folder, SAVE)).st_ino != first_write
        except FileNotFoundError:
            pass
        if replaced:
            replaced_after = time.monotonic() - started
            time.sleep(0.5)  # anything else it does at once
            break
        time.sleep(0.1)
    os.killpg(run.pid, signal.SIGKILL)
    run.wait()

    disk = os.open(mount_point, os.O_RDONLY | os.O_DIRECTORY)
    try:
        fcntl.ioctl(disk, EXT4_IOC_SHUTDOWN, EXT4_GOING_FLAGS_LOGFLUSH.to_bytes(4, "little"))
    finally:
        os.close(disk)
    unmount(mount_point)
    mounted = quiet(["mount", "-o", "loop", image, mount_point])
    if mounted.returncode != 0:
        sys.exit("save_power_cut: the image does not mount again: " + mounted.stderr)

    listing = sorted(os.listdir(save_folder))
    sizes = {name: os.path.getsize(os.path.join(save_folder, name)) for name in listing}
    loaded = subprocess.run([loader, save_folder], capture_output=True, text=True, check=True)
    values = plistlib.loads(bytes.fromhex(loaded.stdout.split("\t")[1].strip()))
    print("save_power_cut: the save file was %s before the cut, %.1f s after the start; after it the folder "
          "holds %s" % ("replaced" if replaced else "not replaced", time.monotonic() - started, sizes))
    if not values.get("PowerCutGoodSave"):
        print("save_power_cut: the good save is lost: the next start loads %s" % values)
        print(loaded.stderr)
        return 1, replaced_after
    print("save_power_cut: the next start loads the good save or a newer one")
    return 0, replaced_after

if __name__ == "__main__":
    sys.exit(main())
