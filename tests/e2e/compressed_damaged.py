#!/usr/bin/python3
"""A compressed build (scripts/build --compress) whose stored bytes were damaged after
the build, as a download can be: each row flips one byte of one stored resource of the
installer under test and installs silently. The frame that holds it fails zstd's
content checksum, so no byte of it reaches a file: every payload file from the first
one with bytes in that frame on is reported (`payload file not written: <path>   23`,
ERROR_CRC) and absent, never cut or garbled; install.log names the frame
(`payload data damaged: frame K of N`); the files before it are there byte for byte;
exit 4 and every other step as for any incomplete install.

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
CRC = 23  # ERROR_CRC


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


def frame_size(build):
    """The decoded size of every frame but the last (tools/gen_payload.py's FRAME_BYTES)."""
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
    import gen_payload  # noqa: E402
    return gen_payload.FRAME_BYTES


def failed_from(build, first_byte):
    """The payload files not written when the stream breaks at decoded byte
    first_byte: from the first file with a byte at or after it, every file."""
    failed, at, broken = [], 0, False
    for rel, size, _ in product.payload(build):
        broken = broken or (size > 0 and at + size > first_byte)
        if broken:
            failed.append((rel, CRC))
        at += size
    return failed


def damaged_copy(opts, image, name, offset):
    b = bytearray(image)
    b[offset] ^= 0x5A
    path = os.path.join(os.path.abspath(opts.build), "damaged", name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(b)
    return path


def expect(failed, line):
    def state(p):
        s = product.incomplete(p, p.rig.build, D, failed)
        log = s.files[r"C:\Windows\install.log"].decode("gbk").split("\r\n")
        if line:
            at = next(i for i, l in enumerate(log) if l.startswith("payload file not written"))
            log.insert(at, line)
        s.file(r"C:\Windows\install.log", "\r\n".join(log).encode("gbk"))
        # A missing event program is not started.
        if any(rel.lower() == "eventpost.exe" for rel, _ in failed):
            s.rule("event /0 install", product.is_event(D, 0), 0)
        return s
    return state


def main():
    opts, image = installer_bytes()
    frames, index = frames_of(image)
    n, step = len(frames), frame_size(opts.build)
    if n < 3:
        sys.exit(f"{n} frames: the rows need at least three")
    rows = []
    # (name, resource place, byte within it, the frame that breaks or None for the index)
    for what, (offset, size), at, k in (
        ("the middle of the third frame", frames[2], frames[2][1] // 2, 2),
        ("the content checksum of the last frame", frames[-1], frames[-1][1] - 1, n - 1),
        ("the index", index, index[1] // 2, None),
    ):
        path = damaged_copy(opts, image, f"{k if k is not None else 'index'}.exe", offset + at)
        failed = failed_from(opts.build, 0 if k is None else k * step)
        line = None if k is None else f"payload data damaged: frame {k + 1} of {n}"
        rows.append(Scenario(f"a byte of {what} flipped: {len(failed)} files refused", ARGS,
                             expect(failed, line), installer=path))
    return machine.main("damaged compressed payload", rows)


if __name__ == "__main__":
    sys.exit(main())
