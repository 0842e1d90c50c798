#!/usr/bin/python3
"""A compressed build (scripts/build --compress) whose stored bytes were damaged after
the build, as a download can be: each row flips one byte of one stored resource of the
installer under test and installs silently. The package check, which covers the
compressed frames and the index like every other resource (by their stored bytes),
refuses the installer before anything is changed: exit 5, install.log holds one line
naming the damaged resource (`package damaged: IDZ 1002`), nothing is written or
registered; the usage reporter, intact, reports the start. (The codec's own content
checksum stays behind it: a frame that passed the check but failed to decode would
be reported file by file, exit 4.)

    compressed_damaged.py --installer DIR/DVInstall64.exe --probe probe.exe --build DIR
"""

import os
import struct
import sys

import machine
import product
from machine import Scenario

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "release"))
import pe  # noqa: E402

D = r"C:\Damaged\DroVan"
ARGS = ["/s", "x", D, "0"]
INDEX_ID, FIRST_FRAME_ID = 1, 1000


def installer_bytes():
    opts = machine.winerig.parse_common_args()
    with open(opts.installer, "rb") as f:
        return opts, f.read()


def frames_of(image):
    """[(file offset, size)] of the frames in stream order, and the index's place."""
    places = {(t, n): at for (t, n, _), at in pe.PE(image).resource_places().items() if t == "IDZ"}
    if (("IDZ", INDEX_ID)) not in places:
        sys.exit("not a compressed build: no IDZ resources (scripts/build --compress)")
    frames = []
    while ("IDZ", FIRST_FRAME_ID + len(frames)) in places:
        frames.append(places[("IDZ", FIRST_FRAME_ID + len(frames))])
    return frames, places[("IDZ", INDEX_ID)]


def damaged_copy(opts, image, name, offset):
    b = bytearray(image)
    b[offset] ^= 0x5A
    path = os.path.join(os.path.abspath(opts.build), "damaged", name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(b)
    return path


def expect(line):
    def state(p):
        s = product.nothing_installed(p, D, reporter=1)
        s.exit = machine.ExitCode.kPackageDamaged
        s.file(r"C:\Windows\install.log", (line + "\r\n").encode("gbk"))
        return s
    return state


def main():
    opts, image = installer_bytes()
    frames, index = frames_of(image)
    n = len(frames)
    if n < 3:
        sys.exit(f"{n} frames: the rows need at least three")
    rows = []
    # (name, resource place, byte within it, its resource id)
    for what, (offset, size), at, rid in (
        ("the middle of the third frame", frames[2], frames[2][1] // 2, FIRST_FRAME_ID + 2),
        ("the content checksum of the last frame", frames[-1], frames[-1][1] - 1,
         FIRST_FRAME_ID + n - 1),
        ("the index", index, index[1] // 2, INDEX_ID),
    ):
        path = damaged_copy(opts, image, f"{rid}.exe", offset + at)
        rows.append(Scenario(f"a byte of {what} flipped: refused, nothing changed", ARGS,
                             expect(f"package damaged: IDZ {rid}"), installer=path))
    return machine.main("damaged compressed payload", rows)


if __name__ == "__main__":
    sys.exit(main())
