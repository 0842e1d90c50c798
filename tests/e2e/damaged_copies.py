"""Copies of the installer under test with one byte flipped inside a resource it
carries or elsewhere in its file (read-only data, the section table, the code at a
few seeded places), for the
damaged-installer tests of the silent run (test_damaged.py) and
the wizard (test_wizard_damaged.py). tests/release/pe.py finds each resource's
bytes in the file; the copies are kept in <build>/e2e/damaged-<lane>/."""

import os
import random
import struct
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "release"))
import pe  # noqa: E402


def payload_names(build):
    with open(os.path.join(build, "payload.list"), encoding="utf-8") as f:
        return [line.rstrip("\n") for line in f if line.strip()]


class Damage:
    """Where the byte is flipped, and what install.log must then name.
    key(build, places) -> resource key; at(offset, size) -> file offset."""

    def __init__(self, name, key, at, logged, reporter_runs, outside=None, code=False,
                 edit=None):
        self.name, self.key, self.at = name, key, at
        self.logged, self.reporter_runs = logged, reporter_runs
        # outside(data, image) -> file offset: a byte outside the resources (key and
        # at are then unused).
        self.outside = outside
        # code: a byte of the code, which may run before the check's verdict: the
        # run may then end as a crash instead (docs/deployment.md), never with 0 or 1,
        # and with nothing changed.
        self.code = code
        # edit(data, image): changes the copy's bytes itself instead of flipping one.
        self.edit = edit
        self.crashed = False  # a code row's run ended by a crash (test_damaged.py)
        self.refused = False  # a code row's run refused the target before the verdict
        self.line = None  # install.log's bytes, known once the copy is made


def payload_key(build, places, name):
    index = next(i for i, n in enumerate(payload_names(build)) if n.lower() == name.lower())
    return next(k for k in places if k[0] == "IDV" and k[1] == 5000 + index)


def last_payload_key(build, places):
    return max((k for k in places if k[0] == "IDV"), key=lambda k: k[1])


def idv_logged(build, key):
    return f"IDV {key[1]} ({payload_names(build)[key[1] - 5000]})"


def middle(offset, size):
    return offset + size // 2


def outside_resources(needle):
    """The byte in the middle of the first `needle` that lies outside the resources
    (the program's own read-only data)."""
    def find(data, image):
        res_va, res_size = image.dirs[2]
        at = data.find(needle)
        while at >= 0:
            try:
                rva = next(va + at - rptr for _, va, _, rptr, rsize in image.sections
                           if rptr <= at < rptr + rsize)
            except StopIteration:
                rva = None
            if rva is not None and not res_va <= rva < res_va + res_size:
                return at + len(needle) // 2
            at = data.find(needle, at + 1)
        raise RuntimeError(f"{needle!r} not found outside the resources")
    return find


def section_table(data, image):
    """A byte of the first section's name in the section table (the loader does not
    read it: the program starts, and its check must find it)."""
    return image.headers_end - 40 * len(image.sections) + 2


def whole_file(b, k):
    return "installer file"


def table_short(kind, rid):
    """The digest table's entry of resource kind/rid one byte short, its CRC that of
    the bytes but the last, the table's own CRC again: a table consistent with itself
    and with the file's digest (which leaves the table out), wrong about a size."""
    def edit(data, image):
        places = image.resource_places()
        offset, size = next(v for k, v in places.items() if k[0] == "DIGESTS")
        res_offset, res_size = next(v for k, v in places.items() if k[:2] == (kind, rid))
        count = struct.unpack_from("<I", data, offset + 8)[0]
        name = f"#{kind}" if isinstance(kind, int) else kind
        for i in range(count):
            entry = offset + 16 + 24 * i
            if (bytes(data[entry:entry + 8]).rstrip(b"\0").decode("ascii"), struct.unpack_from(
                    "<I", data, entry + 8)[0]) == (name, rid):
                short = bytes(data[res_offset:res_offset + res_size - 1])
                struct.pack_into("<II", data, entry + 12, len(short), zlib.crc32(short))
                break
        else:
            raise RuntimeError(f"{kind}/{rid} not in the digest table")
        end = offset + size - 4
        struct.pack_into("<I", data, end, zlib.crc32(bytes(data[offset:end])))
    return edit


# Where the code rows flip a byte: the same places in every run of a build (the seed is
# fixed), spread over the code section as a download's damage would be.
CODE_SEED = 39


def code_byte(k):
    """The kth seeded byte of the code section (.text) as stored in the file."""
    def find(data, image):
        _, _, vsize, rptr, rsize = next(s for s in image.sections if s[0] == ".text")
        rng = random.Random(f"{CODE_SEED} {k}")
        return rptr + rng.randrange(min(vsize, rsize))
    return find


DAMAGES = [
    Damage("a byte in the middle of dvcore.dll",
           lambda b, pl: payload_key(b, pl, "dvcore.dll"), middle, idv_logged, 1),
    Damage("a byte inside the reporter",
           lambda b, pl: next(k for k in pl if k[0] == "EXE" and k[1] == 3001), middle,
           lambda b, k: "EXE 3001", 0),
    Damage("a byte inside a skin picture",
           lambda b, pl: next(k for k in pl if k[0] == "PNG" and k[1] == 207), middle,
           lambda b, k: "PNG 207", 1),
    Damage("a byte inside the digest table",
           lambda b, pl: next(k for k in pl if k[0] == "DIGESTS"), middle,
           lambda b, k: "digest table", 0),
    Damage("the last byte of the last payload file", last_payload_key,
           lambda offset, size: offset + size - 1, idv_logged, 1),
    Damage("a byte of a payload-list record in the read-only data (dvcore.dll)", None, None,
           whole_file, 1, outside_resources(b"dvcore.dll\0")),
    Damage("a character of the Uninstall registry path in the read-only data", None, None,
           whole_file, 1, outside_resources("CurrentVersion\\Uninstall".encode("utf-16-le"))),
    Damage("a byte of the section table", None, None, whole_file, 1, section_table),
    Damage("the digest table listing a skin picture one byte short, its CRCs recomputed", None,
           None, lambda b, k: "PNG 207", 1, edit=table_short("PNG", 207)),
] + [Damage(f"a byte of the code at seeded place {k}", None, None, whole_file, 1, code_byte(k),
            code=True) for k in range(4)]


def damaged_copy(ctx, lane, damage, source=None):
    """The installer (or the test build `source`) with one byte of the damaged
    resource flipped; kept per lane."""
    folder = os.path.join(ctx.build, "e2e", "damaged" + ("" if lane == "x86_64" else "-" + lane))
    os.makedirs(folder, exist_ok=True)
    with open(source or ctx.installer, "rb") as f:
        data = bytearray(f.read())
    image = pe.PE(bytes(data))
    if damage.edit:
        key, at = None, None
        damage.edit(data, image)
    elif damage.outside:
        key, at = None, damage.outside(bytes(data), image)
    else:
        places = image.resource_places()
        key = damage.key(ctx.build, places)
        offset, size = places[key]
        at = damage.at(offset, size)
        assert offset <= at < offset + size, (key, at)
    if at is not None:
        data[at] ^= 0x5A
    stem = os.path.splitext(os.path.basename(source))[0] + "-" if source else ""
    path = os.path.join(folder, f"{stem}damage{DAMAGES.index(damage)}.exe")
    # Another table may be running a hard link to the copy of the same name right
    # now: a new file put in its place leaves that one whole, a rewrite would not.
    tmp = f"{path}.{os.getpid()}.tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)
    return path, key
