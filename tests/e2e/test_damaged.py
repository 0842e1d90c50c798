#!/usr/bin/python3
"""A damaged download never installs: copies of the installer with one byte flipped
inside a resource it carries (a payload file, the reporter, a skin picture, the digest
table, the last byte of the last payload file) end with exit code 5 and one install.log
line naming the damage. Nothing is written, registered or started (the reporter only
when its own bytes are intact), and an earlier complete install stays byte for byte,
registered and linked.

The copies are made from the installer under test (damaged_copies.py), in
<build>/e2e/damaged-<lane>/, and run from C:\\dl."""

import os
import struct
import sys
import zlib

import machine
import product
from damaged_copies import DAMAGES, damaged_copy
from machine import FAULTS_INSTALLER, Scenario, earlier_install, faults, plant, write_file

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "release"))
import pe  # noqa: E402

D = r"C:\Games\DV"
ARGS = ["/s", "x", D, "0"]
LOG = r"C:\Windows\install.log"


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


# The test build's first two reads of the check fail (the whole check's and the
# reporter's own, whichever comes first): each stops at its first read, the table's.
READ_FAILS = faults("checkread|1|23", "checkread|2|23")


def expect_unreadable(p):
    # Not damage: said in its own words; nothing may be installed from bytes that
    # were not proven, so the run stops as for damage.
    s = product.nothing_installed(p, D, reporter=0)
    s.exit = machine.ExitCode.kPackageDamaged
    s.file(LOG, "installer file not readable: digest table   23\r\n".encode("gbk"))
    return s


SYSTEM32 = r"C:\windows\system32"


def expect_damaged_temp_skipped(damage):
    def expect(p):
        # The reporter (intact, checked alone) skipped its event: TEMP leads into the
        # Windows directory. Its held line follows the damage line, which started the
        # log afresh; the earlier run's line is gone.
        s = product.nothing_installed(p, D, reporter=0)
        s.exit = machine.ExitCode.kPackageDamaged
        s.file(LOG, damage.line + "usage event skipped, TEMP leads into the Windows directory: "
               f"{SYSTEM32}\\\r\n".encode("gbk"))
        return s
    return expect


def scenarios():
    rows = [Scenario("a read of the installer's own file fails: not readable, exit 5, nothing "
                     "written", ARGS, expect_unreadable, installer=FAULTS_INSTALLER, env=READ_FAILS)]
    payload_damage = DAMAGES[0]
    rows.append(Scenario(f"{payload_damage.name}, TEMP in System32: install.log holds the damage "
                         "and the skipped event, nothing of an earlier run", ARGS,
                         expect_damaged_temp_skipped(payload_damage), own_files=True,
                         action=run_damaged(payload_damage),
                         setup=[plant(write_file(LOG, b"an earlier run's line\r\n"),
                                      ("setsz", 64, "HKCU", "Environment", "TEMP", SYSTEM32),
                                      ("setsz", 64, "HKCU", "Environment", "TMP", SYSTEM32))]))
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
    it), and nothing else; the table's own CRC; the FILE entry: the file's length and
    the CRC-32 of every byte but the CheckSum field, the certificate table's entry and
    the table itself."""
    with open(installer, "rb") as f:
        file_bytes = f.read()
    image = pe.PE(file_bytes)
    resources = image.resources()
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
    whole = listed.pop(("FILE", 0), None)
    offset, size = next(v for k, v in image.resource_places().items() if k[0] == "DIGESTS")
    crc, at = 0, 0
    for start, n in sorted([(image.checksum_at, 4), (image.dirs_at + 32, 8), (offset, size)]):
        crc, at = zlib.crc32(file_bytes[at:start], crc), start + n
    crc = zlib.crc32(file_bytes[at:], crc)
    if whole != (len(file_bytes), crc):
        problems.append(f"FILE/0: table has {whole}, the file {len(file_bytes)} bytes "
                        f"CRC {crc:08x}")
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
