#!/usr/bin/python3
"""A damaged download never installs: copies of the installer with one byte flipped
inside a resource it carries (a payload file, the reporter, a skin picture, the digest
table, the last byte of the last payload file) end with exit code 5 and one install.log
line naming the damage. Nothing is written, registered or started (the reporter only
when its own bytes are intact), and an earlier complete install stays byte for byte,
registered and linked.

The copies are made here from the installer under test (tests/release/pe.py finds each
resource's bytes in the file), in <build>/e2e/damaged-<lane>/, and run from C:\\dl."""

import os
import struct
import sys
import zlib

import machine
import product
from machine import Scenario, earlier_install

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "release"))
import pe  # noqa: E402

D = r"C:\Games\DV"
ARGS = ["/s", "x", D, "0"]
LOG = r"C:\Windows\install.log"


def payload_names(build):
    with open(os.path.join(build, "payload.list"), encoding="utf-8") as f:
        return [line.rstrip("\n") for line in f if line.strip()]


class Damage:
    """Where the byte is flipped, and what install.log must then name.
    key(build, places) -> resource key; at(offset, size) -> file offset."""

    def __init__(self, name, key, at, logged, reporter_runs):
        self.name, self.key, self.at = name, key, at
        self.logged, self.reporter_runs = logged, reporter_runs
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
]


def damaged_copy(ctx, lane, damage):
    """The installer with one byte of the damaged resource flipped; kept per lane."""
    folder = os.path.join(ctx.build, "e2e", "damaged" + ("" if lane == "x86_64" else "-" + lane))
    os.makedirs(folder, exist_ok=True)
    with open(ctx.installer, "rb") as f:
        data = bytearray(f.read())
    places = pe.PE(bytes(data)).resource_places()
    key = damage.key(ctx.build, places)
    offset, size = places[key]
    at = damage.at(offset, size)
    assert offset <= at < offset + size, (key, at)
    data[at] ^= 0x5A
    path = os.path.join(folder, f"damage{DAMAGES.index(damage)}.exe")
    with open(path, "wb") as f:
        f.write(data)
    return path, key


def run_damaged(damage):
    def action(p, ctx, program):
        path, key = damaged_copy(ctx, p.lane, damage)
        damage.line = ("package damaged: " + damage.logged(ctx.build, key) + "\r\n").encode("gbk")
        target = p.unix("C:\\") + "/dl"
        os.makedirs(target, exist_ok=True)
        os.link(path, os.path.join(target, os.path.basename(ctx.installer)))
        os.chmod(target, 0o777)
        return p.wine("C:\\dl\\" + os.path.basename(ctx.installer), ARGS, None, timeout=120)
    return action


def expect_fresh(damage):
    def expect(p):
        s = product.nothing_installed(p, D, reporter=damage.reporter_runs)
        s.exit = machine.ExitCode.kPackageDamaged
        s.file(LOG, damage.line)
        return s
    return expect


def expect_over_earlier(damage):
    def expect(p):
        # The earlier install as it was: files byte for byte, uninstall.dat, the
        # Uninstall entry and maker key, every link; only its own event and client
        # start in the journal, and the damaged run's reporter when it was intact.
        s = product.installed(p, p.rig.build, D, client=False, runs=1 + damage.reporter_runs)
        s.exit = machine.ExitCode.kPackageDamaged
        s.file(LOG, damage.line)
        return s
    return expect


def scenarios():
    rows = []
    for damage in DAMAGES:
        rows.append(Scenario(f"{damage.name}: exit 5, nothing written", ARGS,
                             expect_fresh(damage), action=run_damaged(damage)))
        rows.append(Scenario(f"{damage.name}, over an earlier install: it stays as it was",
                             ARGS, expect_over_earlier(damage), setup=[earlier_install(ARGS)],
                             action=run_damaged(damage)))
    return rows


# What Windows reads before the program runs: not in the table (README, "The package check").
NOT_LISTED = {3, 14, 16, 24}  # icon, icon group, version, application manifest


def table_problems(installer):
    """The installer's digest table against its resources: every resource but the
    excluded kinds listed once, with its size and CRC-32 (zlib's, as the build computes
    it), and nothing else; the table's own CRC."""
    with open(installer, "rb") as f:
        resources = pe.PE(f.read()).resources()
    table = next((v for (t, n, _), v in resources.items() if t == "DIGESTS" and n == 1), None)
    if table is None:
        return ["no DIGESTS/1 resource"]
    problems = []
    if table[:8] != b"DVDIGST1" or zlib.crc32(table[:-4]) != struct.unpack("<I", table[-4:])[0]:
        problems.append("the table's magic or its own CRC is wrong")
    count = struct.unpack_from("<I", table, 8)[0]
    listed = {}
    for i in range(count):
        raw = table[16 + 24 * i:40 + 24 * i]
        kind = raw[:8].rstrip(b"\0").decode("ascii")
        rid, size, crc = struct.unpack_from("<III", raw, 8)
        listed[(int(kind[1:]) if kind.startswith("#") else kind, rid)] = (size, crc)
    for (kind, rid, _), data in resources.items():
        if kind in NOT_LISTED or kind == "DIGESTS":
            continue
        want = listed.pop((kind, rid), None)
        if want != (len(data), zlib.crc32(data)):
            problems.append(f"{kind}/{rid}: table has {want}, resource {len(data)} bytes "
                            f"CRC {zlib.crc32(data):08x}")
    problems += [f"{k[0]}/{k[1]}: listed, but no such resource" for k in listed]
    return problems


if __name__ == "__main__":
    installer = sys.argv[sys.argv.index("--installer") + 1]
    problems = table_problems(installer)
    for problem in problems:
        print(f"FAIL digest table of {installer}: {problem}", flush=True)
    print(f"digest table of {installer}: {'ok' if not problems else 'wrong'}", flush=True)
    code = machine.main("damaged installers", scenarios())
    sys.exit(code or (1 if problems else 0))
