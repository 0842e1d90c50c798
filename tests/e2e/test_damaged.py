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
from damaged_copies import DAMAGES, damaged_copy, payload_key
from machine import (FAULTS_INSTALLER, HANDSHAKE, Scenario, earlier_install, faults,
                     handshaking, plant, write_file)

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "release"))
import pe  # noqa: E402

D = r"C:\Games\DV"
ARGS = ["/s", "x", D, "0"]
LOG = r"C:\Windows\install.log"


def crashed(p, since):
    """Whether the run's process ended by an exception Wine did not hand to a handler
    (its message in the prefix's log after byte `since`). Its exit code is the
    exception's, which the host sees cut to 8 bits (0xC0000005 as 5)."""
    with open(p.logfile, "rb") as f:
        f.seek(since)
        return b"Unhandled " in f.read()


def downloaded(p, ctx, damage, source=None):
    """The damaged copy of the installer (or of test build `source`) in C:\\dl under
    its own name, as a download lands; its Windows path."""
    path, key = damaged_copy(ctx, p.lane, damage, source)
    damage.line = ("package damaged: " + damage.logged(ctx.build, key) + "\r\n").encode("gbk")
    target = p.unix("C:\\") + "/dl"
    os.makedirs(target, exist_ok=True)
    name = os.path.basename(source or ctx.installer)
    os.link(path, os.path.join(target, name))
    os.chmod(target, 0o777)
    return "C:\\dl\\" + name


# How long a code row's run may take before it counts as hung (it ends in a
# second when it does end).
CODE_LIMIT = 30


def run_damaged(damage, source=None, args=ARGS, env=None):
    def action(p, ctx, program):
        program = downloaded(p, ctx, damage, source)
        since = os.path.getsize(p.logfile)
        # A code row's flipped byte may also make a loop of that early code endless:
        # the run is ended after a while, as a deployment tool's limit would end it.
        rc, seconds = p.wine(program, args, env, timeout=CODE_LIMIT if damage.code else 120)
        damage.crashed = damage.code and (rc is None or crashed(p, since))
        # A flipped byte in the code that judges the target (it runs before the
        # verdict) may make it refuse the target: exit 2 before anything was
        # reported or installed.
        damage.refused = damage.code and not damage.crashed and rc == machine.ExitCode.kTargetRefused
        return rc, seconds
    return action


def expect_crash_or_damaged(damage, s, rc_log):
    """A code row: exit 5 and the damage's line, or, where the flipped byte lies in
    code that runs before the verdict, a crash (a code that is neither 0 nor 1, or
    no end at all within CODE_LIMIT) or the target refused (2): install.log as
    before the run, nothing else changed either (docs/deployment.md)."""
    if damage.crashed or damage.refused:
        s.exit = CrashCode() if damage.crashed else machine.ExitCode.kTargetRefused
        s.file(LOG, rc_log)
    else:
        s.exit = machine.ExitCode.kPackageDamaged
        s.file(LOG, damage.line)
    return s


# A machine without a just-in-time debugger: a crash ends the process at once (Wine's
# own debugger would wait with its crash window open). Its command ends at once.
AEDEBUG = r"Software\Microsoft\Windows NT\CurrentVersion\AeDebug"
no_debugger = plant(*[("setsz", view, "HKLM", AEDEBUG, "Debugger", r"C:\windows\system32\cmd.exe /c exit %ld %ld")
                      for view in (64, 32)])


class CrashCode:
    """Any exit code of a crash as the host sees it: never 0 or 1."""

    def __eq__(self, rc):
        return rc not in (machine.ExitCode.kFinished, machine.ExitCode.kEntryPoint)

    def __ne__(self, rc):
        return not self == rc

    def __repr__(self):
        return "a crash's code (neither 0 nor 1)"


def expect_fresh(damage):
    def expect(p):
        s = product.nothing_installed(p, D, reporter=None if damage.crashed
                                      else 0 if damage.refused else damage.reporter_runs)
        if damage.code:
            return expect_crash_or_damaged(damage, s, machine.ABSENT)
        s.exit = machine.ExitCode.kPackageDamaged
        s.file(LOG, damage.line)
        return s
    return expect


def expect_over_earlier(damage):
    def expect(p):
        # The earlier install as it was: files byte for byte, uninstall.dat, the
        # Uninstall entry and maker key, every link; only its own event and client
        # start in the journal, and the damaged run's reporter when it was intact.
        s = product.installed(p, p.rig.build, D, client=False,
                              runs=1 + (0 if damage.refused else damage.reporter_runs))
        if damage.code:
            earlier_log = s.files.get(LOG)
            if damage.crashed:
                # The crash may come before or after the reporter's start.
                s.rule("startinstall", product.is_reporter(p.facts), None)
                s.reporter_copies = None
            return expect_crash_or_damaged(damage, s, earlier_log)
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


# --- a damaged test build: the verdict as the run's other paths must take it ----------

PICTURE = next(d for d in DAMAGES if d.name == "a byte inside a skin picture")
# Found by the check's last reads: a slow check is slow to find it.
LAST = next(d for d in DAMAGES if d.name == "the last byte of the last payload file")
NO_WORKER = os.path.join("tests", "DVInstallNoWorker.exe")
OTHER = r"C:\Other"


def test_build(ctx, relative):
    return os.path.join(ctx.build, relative)


def run_damaged_build(relative, damage=PICTURE, env=None, act=None):
    """The damage in a copy of test build `relative`; with act, run as a handshake
    row (act at the rule's point)."""
    def action(p, ctx, program):
        source = test_build(ctx, relative)
        if act is None:
            return run_damaged(damage, source, ARGS, env)(p, ctx, program)
        return handshaking(ARGS, env, act)(p, ctx, downloaded(p, ctx, damage, source))
    return action


def expect_damaged_fresh(damage):
    def expect(p):
        s = product.nothing_installed(p, D, reporter=1)
        s.exit = machine.ExitCode.kPackageDamaged
        s.file(LOG, damage.line)
        return s
    return expect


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


def swap_to_link(p):
    """The directory renamed away and a link to another folder put at its name,
    before the worker judges it."""
    os.rename(p.unix(D), p.unix(D) + ".away")
    os.symlink(os.path.relpath(p.unix(OTHER), os.path.dirname(p.unix(D))), p.unix(D))


def expect_refused_before_verdict(p):
    # The worker's own judgement comes first: the directory is refused (2) whatever
    # the verdict; nothing was written anywhere, and nobody needed the verdict.
    s = product.nothing_installed(p, D, reporter=1)
    del s.files[D]
    s.trees[D + ".away"] = ({}, True)
    s.trees[OTHER] = ({}, True)
    s.exit = machine.ExitCode.kTargetRefused
    s.fired = [("at", 1, "worker-recheck")]
    return s


def test_build_rows():
    slow = {"DVINSTALL_CHECK_DELAY": "40"}
    recheck = faults(f"at|worker-recheck|1|handshake:{HANDSHAKE}")
    return [
        # Each read of the check waits: the worker reaches the verdict long before it
        # is known, and waits for it.
        Scenario("damaged, its check slower than the worker: the worker waits for the "
                 "verdict, exit 5", ARGS, expect_damaged_fresh(LAST),
                 action=run_damaged_build(FAULTS_INSTALLER, LAST, slow)),
        Scenario("damaged, its worker thread cannot start: exit 5, not 3", ARGS,
                 expect_damaged_fresh(PICTURE), action=run_damaged_build(NO_WORKER)),
        Scenario("damaged, the directory made a link before the worker judged it: refused "
                 "(2), the verdict not needed", ARGS, expect_refused_before_verdict,
                 setup=[plant(("mkdir", D), ("mkdir", OTHER))],
                 action=run_damaged_build(FAULTS_INSTALLER, PICTURE, recheck, swap_to_link)),
    ]


def read_fails_mid_file(p, ctx, program):
    """The test build's check read that holds the middle byte of dvcore.dll fails:
    only the whole check reads there (the reporter's own check reads the table and the
    reporter), long after its first read."""
    with open(os.path.join(ctx.build, FAULTS_INSTALLER), "rb") as f:
        places = pe.PE(f.read()).resource_places()
    offset, size = places[payload_key(ctx.build, places, "dvcore.dll")]
    env = faults()
    env["DVINSTALL_CHECK_FAIL_AT"] = str(offset + size // 2)
    return p.wine(program, ARGS, env, timeout=120)


def expect_unreadable_mid_file(p):
    # The reporter, whose own check read nothing there, reports the start.
    s = product.nothing_installed(p, D, reporter=1)
    s.exit = machine.ExitCode.kPackageDamaged
    s.file(LOG, "installer file not readable: installer file   23\r\n".encode("gbk"))
    s.fired = [("checkread-at", 1, "")]
    return s


def scenarios():
    rows = [Scenario("a read of the installer's own file fails: not readable, exit 5, nothing "
                     "written", ARGS, expect_unreadable, installer=FAULTS_INSTALLER, env=READ_FAILS),
            Scenario("a read in the middle of the whole check fails: not readable, exit 5, "
                     "nothing written", ARGS, expect_unreadable_mid_file,
                     installer=FAULTS_INSTALLER, action=read_fails_mid_file)]
    rows += test_build_rows()
    payload_damage = DAMAGES[0]
    rows.append(Scenario(f"{payload_damage.name}, TEMP in System32: install.log holds the damage "
                         "and the skipped event, nothing of an earlier run", ARGS,
                         expect_damaged_temp_skipped(payload_damage), own_files=True,
                         action=run_damaged(payload_damage),
                         setup=[plant(write_file(LOG, b"an earlier run's line\r\n"),
                                      ("setsz", 64, "HKCU", "Environment", "TEMP", SYSTEM32),
                                      ("setsz", 64, "HKCU", "Environment", "TMP", SYSTEM32))]))
    for damage in DAMAGES:
        crash = [no_debugger] if damage.code else []
        ended = "exit 5 or a crash before the verdict" if damage.code else "exit 5"
        rows.append(Scenario(f"{damage.name}: {ended}, nothing written", ARGS,
                             expect_fresh(damage), setup=crash, action=run_damaged(damage),
                             allow_timeout=damage.code))
        rows.append(Scenario(f"{damage.name}, over an earlier install: it stays as it was",
                             ARGS, expect_over_earlier(damage),
                             setup=[earlier_install(ARGS)] + crash, action=run_damaged(damage),
                             allow_timeout=damage.code))
    return rows


# What Windows reads before the program runs: not in the table (docs/releases.md, "The package check").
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
