#!/usr/bin/python3
"""A second local user racing the installer: watches one folder and, the moment
a file whose name matches is closed after writing (inotify IN_CLOSE_WRITE), puts
its own file in that name's place (a copy in the same folder renamed over it,
one atomic step, as a program of the user's would).

    racer.py FOLDER PATTERN PLANTED_FILE REPORT [--min-size N] [--swaps K]

Prints "ready" once it watches; appends one line to REPORT for every swap (the
name and the size the installer had written). Ends after K swaps or when killed.
Standard library only (inotify through ctypes)."""

import ctypes
import ctypes.util
import fnmatch
import os
import shutil
import struct
import sys

IN_CLOSE_WRITE = 0x00000008
EVENT = struct.Struct("iIII")


def main(argv):
    folder, pattern, planted, report = argv[:4]
    min_size, swaps = 1, 1
    rest = argv[4:]
    while rest:
        if rest[0] == "--min-size":
            min_size = int(rest[1])
        elif rest[0] == "--swaps":
            swaps = int(rest[1])
        else:
            raise SystemExit(f"racer: unknown argument {rest[0]}")
        rest = rest[2:]
    libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
    fd = libc.inotify_init()
    if fd < 0 or libc.inotify_add_watch(fd, os.fsencode(folder), IN_CLOSE_WRITE) < 0:
        raise SystemExit(f"racer: cannot watch {folder}: errno {ctypes.get_errno()}")
    with open(planted, "rb") as f:
        plant = f.read()
    print("ready", flush=True)
    done = 0
    while done < swaps:
        data = os.read(fd, 65536)
        i = 0
        while i < len(data):
            _, mask, _, length = EVENT.unpack_from(data, i)
            name = data[i + EVENT.size:i + EVENT.size + length].rstrip(b"\0").decode(
                "utf-8", "replace")
            i += EVENT.size + length
            if not mask & IN_CLOSE_WRITE or not fnmatch.fnmatch(name.lower(), pattern.lower()):
                continue
            target = os.path.join(folder, name)
            try:
                st = os.stat(target)
            except OSError:
                continue
            if st.st_size < min_size:
                continue
            tmp = os.path.join(folder, f".racer{os.getpid()}-{done}")
            with open(tmp, "wb") as f:
                f.write(plant)
            os.chown(tmp, st.st_uid, st.st_gid)
            shutil.copymode(target, tmp)
            os.rename(tmp, target)
            with open(report, "a") as f:
                f.write(f"{name}\t{st.st_size}\n")
            done += 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
