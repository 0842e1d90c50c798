#!/usr/bin/python3
"""A compressed build (scripts/build --compress) whose stored bytes were damaged after
the build, as a download can be: each row flips one byte of one stored resource of the
installer under test and installs silently. The package check, which covers the
compressed frames and the index like every other resource (by their stored bytes),
refuses the installer before anything is changed: exit 5, install.log holds one line
naming the damaged resource (`package damaged: IDZ 1002`), nothing is written or
registered; the usage reporter, intact, reports the start. Damage the digests do not
show (a copy whose digests were rebuilt after it: the index's file sizes not adding up,
the index counting a frame the file lacks, a frame's header giving another size, a frame without zstd's content checksum)
is found by the worker's judgement of the payload before its first change: over an
earlier install, exit 5, the earlier install whole. (The codec's own content checksum
stays behind both: a frame that passed them but failed to decode would be reported file
by file, exit 4.)

    compressed_damaged.py --installer DIR/DVInstall64.exe --probe probe.exe --build DIR
"""

import os
import shutil
import struct
import subprocess
import sys
import zlib

import machine
import product
from machine import Scenario, earlier_install

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "release"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
import pe  # noqa: E402
from seal_digests import seal  # noqa: E402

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


def expect_earlier_whole(line):
    def state(p):
        # The earlier install as it was, byte for byte, registered and linked; only
        # this run's reporter besides.
        s = product.installed(p, p.rig.build, D, client=False, runs=2)
        s.exit = machine.ExitCode.kPackageDamaged
        s.file(r"C:\Windows\install.log", (line + "\r\n").encode("gbk"))
        return s
    return state


# --- damage the package check cannot see: the digests rebuilt after it ------------

def idz_entries(data):
    """{id: (offset of its id entry, offset of its data entry)} of the IDZ resources."""
    image = pe.PE(bytes(data))
    base = image.rva_to_offset(image.dirs[2][0])

    def entries(at):
        named, ids = struct.unpack_from("<HH", data, at + 12)
        for i in range(named + ids):
            name, target = struct.unpack_from("<II", data, at + 16 + 8 * i)
            if name & 0x80000000:
                n = struct.unpack_from("<H", data, base + (name & 0x7FFFFFFF))[0]
                start = base + (name & 0x7FFFFFFF) + 2
                name = bytes(data[start:start + 2 * n]).decode("utf-16-le")
            yield name, at + 16 + 8 * i, base + (target & 0x7FFFFFFF)

    out = {}
    for kind, _, types in entries(base):
        if kind != "IDZ":
            continue
        for rid, at, langs in entries(types):
            out[rid] = (at, next(leaf for _, _, leaf in entries(langs)))
    return out


def reseal(data, rid, new_rid=None):
    """The digest table's entry of IDZ rid made the resource's as it now is (its id,
    size, CRC-32), then the table's own CRC and the whole file's digest again: a
    package consistent with its digests."""
    image = pe.PE(bytes(data))
    places = image.resource_places()
    table, size = next(v for k, v in places.items() if k[0] == "DIGESTS")
    offset, length = next(v for k, v in places.items() if k[:2] == ("IDZ", new_rid or rid))
    count = struct.unpack_from("<I", data, table + 8)[0]
    for i in range(count):
        entry = table + 16 + 24 * i
        if bytes(data[entry:entry + 8]) == b"IDZ\0\0\0\0\0" and \
                struct.unpack_from("<I", data, entry + 8)[0] == rid:
            body = bytes(data[offset:offset + length])
            struct.pack_into("<III", data, entry + 8, new_rid or rid, len(body), zlib.crc32(body))
            break
    else:
        raise RuntimeError(f"IDZ {rid} not in the digest table")
    return bytearray(seal(bytes(data)))


def frame_without_checksum(image, rid):
    """Frame rid with zstd's content checksum taken out: the descriptor's flag
    cleared, the last four bytes gone (the resource four bytes shorter)."""
    data = bytearray(image)
    _, leaf = idz_entries(data)[rid]
    rva, size = struct.unpack_from("<II", data, leaf)
    at = pe.PE(bytes(data)).rva_to_offset(rva)
    if data[at + 4] & 0x04 == 0:
        raise RuntimeError(f"IDZ {rid} has no content checksum to take out")
    data[at + 4] &= ~0x04 & 0xFF
    data[at + size - 4:at + size] = b"\0\0\0\0"
    struct.pack_into("<I", data, leaf + 4, size - 4)
    return reseal(data, rid)


def frame_size_changed(image, rid):
    """Frame rid's header saying one byte more or less than the index gives it."""
    data = bytearray(image)
    _, leaf = idz_entries(data)[rid]
    at = pe.PE(bytes(data)).rva_to_offset(struct.unpack_from("<I", data, leaf)[0])
    fhd = data[at + 4]
    if fhd >> 6 == 0 and not fhd & 0x20:
        raise RuntimeError(f"IDZ {rid} does not give its content size")
    fcs = at + 5 + (0 if fhd & 0x20 else 1) + (0, 1, 2, 4)[fhd & 3]
    data[fcs] ^= 1
    return reseal(data, rid)


def index_sizes_disagree(image):
    """The index with its first file one byte longer or shorter (the files' bytes no
    longer the frames'), compressed again as the build does it, in the index's place:
    an index whose checksum and digests hold."""
    data = bytearray(image)
    _, leaf = idz_entries(data)[INDEX_ID]
    rva, size = struct.unpack_from("<II", data, leaf)
    at = pe.PE(bytes(data)).rva_to_offset(rva)
    zstd = shutil.which("zstd") or "zstd"
    index = bytearray(subprocess.run([zstd, "-d", "-q", "-c"], input=bytes(data[at:at + size]),
                                     capture_output=True, check=True).stdout)
    frames = struct.unpack_from("<I", index, 8)[0]
    index[20 + 4 * frames] ^= 1
    frame = subprocess.run([zstd, "-19", "--check", "-q", "-c", "--no-progress"],
                           input=bytes(index), capture_output=True, check=True).stdout
    if len(frame) > size:
        raise RuntimeError(f"the changed index compresses to {len(frame)} bytes, "
                           f"more than its place's {size}")
    data[at:at + size] = frame + bytes(size - len(frame))
    struct.pack_into("<I", data, leaf + 4, len(frame))
    return reseal(data, INDEX_ID)


def last_frame_moved(image, last):
    """The last frame's resource given an id past the frames (the index counts a
    frame the file does not have), the table's entry moved with it."""
    data = bytearray(image)
    at, _ = idz_entries(data)[last]
    struct.pack_into("<I", data, at, last + 10)
    return reseal(data, last, last + 10)


def rebuilt_copy(opts, name, data):
    path = os.path.join(os.path.abspath(opts.build), "damaged", name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    return path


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
    # The payload as the worker needs it (the index, every frame it counts, each
    # frame's size and checksum) is judged before anything is changed: damage the
    # digests do not show still leaves an earlier install whole (without the
    # judgement, the removal list has run and the files after the damage are lost).
    last = FIRST_FRAME_ID + n - 1
    for what, data, rid in (
        ("the index's file sizes not adding up to its frames'", index_sizes_disagree(image),
         INDEX_ID),
        ("the index counting a frame the file does not have", last_frame_moved(image, last),
         last),
        ("a frame whose header gives another size than the index", frame_size_changed(
            image, FIRST_FRAME_ID + 2), FIRST_FRAME_ID + 2),
        ("a frame without zstd's content checksum", frame_without_checksum(
            image, FIRST_FRAME_ID + 2), FIRST_FRAME_ID + 2),
    ):
        path = rebuilt_copy(opts, f"rebuilt-{len(rows)}.exe", data)
        rows.append(Scenario(f"{what}, its digests rebuilt, over an earlier install: exit 5, "
                             "the earlier install whole", ARGS,
                             expect_earlier_whole(f"package damaged: IDZ {rid}"),
                             setup=[earlier_install(ARGS)], installer=path))
    return machine.main("damaged compressed payload", rows)


if __name__ == "__main__":
    sys.exit(main())
