#!/usr/bin/python3
"""Failures inside the install leave it going: files that cannot be written or
deleted, an event program that hangs or is missing, an uninstall.dat that
cannot be replaced (and what install.log then says). A payload file that cannot
be written makes the run end with exit code 4; each registry value and link is
written exactly when the file it names is in the directory."""

import os
import shutil
import sys

import machine
import product
import winerig
from machine import (ABSENT, FAULTS_INSTALLER, HANDSHAKE, Scenario, earlier_install, faults,
                     handshaking, hold_open, plant, read_only, write_file)

D = r"C:\Faults\DroVan"
ARGS5 = ["/s", "x", D, "0"]


def base(p, **kw):
    return product.installed(p, p.rig.build, D, **kw)


def incomplete(p, failed, **kw):
    return product.incomplete(p, p.rig.build, D, product.payload_order_pairs(p.rig.build, failed),
                              **kw)


# A payload file held open without sharing by another process, a read-only
# payload file, a read-only file of the removal list and a read-only file inside
# a directory of the removal list: each stays as it was.
LOCKED = D + r"\dvcore.dll"
READONLY = D + r"\LinkMedic.exe"
READONLY_REMOVAL = D + r"\uninst.exe"
READONLY_IN_CONFIG = D + r"\config\old-settings.ini"


def expect_unwritable(p):
    # Access denied (5) and a sharing violation (32).
    s = incomplete(p, [("dvcore.dll", 32), ("LinkMedic.exe", 5)],
                   present=["dvcore.dll", "LinkMedic.exe"])
    s.file(LOCKED, b"locked by another program")
    s.file(READONLY, b"read-only old tool")
    s.file(READONLY_REMOVAL, b"read-only old uninstaller")
    s.file(READONLY_IN_CONFIG, b"read-only setting")
    return s


# Upper bounds of the hanging-programs scenario by lane: the whole run, startinstall
# to the install event, the install event to the client. In the 32-bit lanes every
# 32-bit program runs under an emulator and the worker's steps after the event take
# several seconds more; a wait for either program to end (20 s) still exceeds them.
HANGING_BOUNDS = {"x86_64": (20, 7, 8), "wow64": (28, 10, 15), "win32": (28, 10, 15)}


def expect_hanging_programs(p):
    s = base(p, client=True)
    # The reporter and the event program each sleep 20 s. The main thread waits
    # for the reporter 1 s, the worker sleeps 1 s before extracting; the worker
    # waits for the event program 3 s, finishes its steps, and the main thread
    # notices within its 1 s poll and starts the client. The upper bounds leave
    # room for a loaded machine; a wait for either program to end would exceed
    # them by far.
    total, to_event, to_client = HANGING_BOUNDS[p.lane]
    s.max_seconds = total
    s.journal_gaps.append(("startinstall", "event /0 install", 1.9, to_event))
    s.journal_gaps.append(("event /0 install", "client drovan.exe", 2.9, to_client))
    return s


def expect_missing_event(p):
    s = incomplete(p, [("eventpost.exe", 5)])
    s.file(D + r"\eventpost.exe", ("dir",))
    s.rule("event /0 install", product.is_event(D, 0), 0)
    return s


def expect_file_for_dir(p):
    # The removal list's "config/" finds no directory, the payload's config\ files
    # cannot be written, and everything else installs.
    config = [rel for rel, _, _ in product.payload(p.rig.build) if rel.lower().startswith("config\\")]
    s = incomplete(p, [(rel, 3) for rel in config])
    s.file(D + r"\config", b"a file named config")
    return s


def expect_no_log(p):
    # install.log cannot be opened (a directory stands at its path): the steps
    # that log still do their work.
    s = base(p, client=False)
    s.file(r"C:\Windows\install.log", ("dir",))
    return s


def expect_held_client(p):
    # The earlier install's client is held open without sharing (it still runs):
    # everything else is new, and the product stays registered and linked, since
    # its client is there.
    s = incomplete(p, [("drovan.exe", 32)], event=1, present=["drovan.exe"])
    s.rule("startinstall", product.is_reporter(p.facts), 2)
    s.reporter_copies = 2
    s.rule("event /0 install", product.is_event(D, 0), 1)  # the earlier install
    # The old copy stands: the same release's bytes.
    s.trees[D][0]["drovan.exe"] = next(e[1:] for e in product.payload(p.rig.build)
                                       if e[0].lower() == "drovan.exe")
    return s


SCANNED = D + r"\dvcore.dll"


def expect_scanned(p):
    # Held by a program that allows deletion (an indexer): the old file is moved
    # aside and the new one written (deleting the old one first would leave its
    # name taken until the holder lets go: neither file).
    return base(p, client=False)


# A library the running client has loaded (mapped): renamed aside and replaced, but
# not deletable while mapped; the next install, once it is free, removes it.
IN_USE = D + r"\dvcore.dll"


def replaced_in_use_then_again(p, ctx, program):
    """The install while the library is mapped, its aside then found there; the
    holder ends; an earlier run's install.log line planted; the install again."""
    rc, _ = p.wine(program, ARGS5, None, timeout=120)
    if rc != machine.ExitCode.kEntryPoint:
        raise RuntimeError(f"the install over the mapped library ended with {rc}")
    left = p.probe([("glob", IN_USE + ".dvold*")])[0]["names"]
    if len(left) != 1:
        raise RuntimeError(f"the library in use was not left renamed aside: {left}")
    for holder in ctx.holders:
        holder.kill()
        holder.wait()
    ctx.holders.clear()
    p.probe([write_file(r"C:\Windows\install.log", b"an earlier run's line\r\n")])
    return p.wine(program, ARGS5, None, timeout=120)


def expect_aside_removed(p):
    # Both installs complete; the second, a reinstall, leaves no aside file, and
    # install.log holds its lines only (base: the exact file).
    s = base(p, client=False, event=1, runs=2)
    s.rule("event /0 install", product.is_event(D, 0), 1)  # the first install
    s.listings[IN_USE + ".dvold*"] = []
    return s


def expect_uninstaller_and_client_missing(p):
    # Neither the client nor the uninstaller could be written (a folder stands at
    # each path): no Uninstall entry, no maker key, no client links; the repair
    # tool's link is there, since the tool is.
    s = incomplete(p, [("drovan.exe", 5), ("uninstall.exe", 5)])
    s.file(D + r"\drovan.exe", ("dir",))
    s.file(D + r"\Uninstall.exe", ("dir",))
    return s


def expect_target_is_file(p):
    # The directory is a file: nothing can be written below it, so nothing is
    # registered and no link is made.
    s = product.nothing_installed(p, D + r"\sub", reporter=1)
    s.file(D, b"a file, not a folder")
    s.file(r"C:\Windows\install.log", None)
    s.exit = 4
    return s


OLD_DAT = product.uninstall_dat("旧版.lnk", "旧版云梭")


def expect_readonly_dat(p):
    # Without its uninstall data the product cannot be removed: incomplete.
    s = base(p, client=False)
    s.exit = machine.ExitCode.kPayloadIncomplete
    s.file(D + r"\uninstall.dat", OLD_DAT)
    s.file(r"C:\Windows\install.log", product.install_log(D, existed=True, failure=5))
    return s


# --- calls that fail on demand: the test build DVInstallFaults.exe -------------------

MB = 1 << 20
DISK_FULL = 112
CRC_ERROR = 23
IO_DEVICE = 1117


def middle_of_large_file(build):
    """The read of the installer's own file that brings the second megabyte of the
    first payload file of more than 2 MB, and that file. The reporter's copy is read
    first, then each payload file in resource order, a megabyte a read (empty files
    have no resource and no read)."""
    reads = -(-os.path.getsize(os.path.join(build, "tools", "payload", "reporter.exe")) // MB)
    for rel, size, _ in product.payload(build):
        if size > 2 * MB:
            return reads + 2, rel
        reads += -(-size // MB)
    raise RuntimeError("no payload file of more than 2 MB")


def read_fails_mid_file(p, ctx, program):
    """The read fails where it hurts: after a megabyte of the file was written."""
    n, _ = middle_of_large_file(ctx.build)
    return p.wine(program, ARGS5, faults(f"read|{n}|{CRC_ERROR}|*.exe"))


def expect_read_fails_mid_file(p):
    # The rest of the file comes from the mapped image: the file is whole, the
    # install complete. Written from the entry's first byte instead, the file
    # would be a wrong file reported whole.
    s = base(p, client=False)
    s.fired = [("read", middle_of_large_file(p.rig.build)[0], ".exe")]
    return s


ASIDE = D + r"\dvcore.dll"
ASIDE_OLD = b"the earlier dvcore.dll, not held"


def expect_create_after_aside_fails(p):
    # The old file was renamed aside, the new one could not be created: the old
    # one is back at its name, the file is reported not written, nothing lost.
    s = incomplete(p, [("dvcore.dll", DISK_FULL)], present=["dvcore.dll"])
    s.file(ASIDE, ASIDE_OLD)
    s.listings[ASIDE + ".dvold*"] = []
    s.fired = [("create", 2, r"\dvcore.dll")]
    return s


def uninstall_data_not_written(p, error, kind):
    """uninstall.dat was created but not written whole: it is gone (a cut file
    would tell the uninstaller half a story), install.log says why, exit 4; the
    product is registered and linked, since its files are there."""
    s = base(p, client=False)
    s.exit = machine.ExitCode.kPayloadIncomplete
    s.file(D + r"\uninstall.dat", ABSENT)
    lines = product.log_lines_uninstall_data(D)
    lines += ["write failed", f"error code   {error}"]
    for _, _, data in product.registration(D):
        lines += [f"value data: {data}", f"len :{len(data.encode('utf-16-le')) // 2}"]
    s.file(r"C:\Windows\install.log", "".join(l + "\r\n" for l in lines).encode("gbk"))
    s.fired = [(kind, 1, r"\uninstall.dat")]
    return s


def copy_in(relative, winpath):
    """A file of the build put into the prefix, as another local user would."""
    def step(p, ctx):
        dst = p.unix(winpath)
        shutil.copyfile(os.path.join(ctx.build, relative), dst)
        winerig.hand_over(dst)
    return step


PLANTED = r"C:\planted.exe"
# A Win32 program in the prefix, as a second local user would run one, writing its
# own program over EventPost.exe between the installer's check and its start.
OVERWRITE_EVENTPOST = (r"C:\windows\system32\cmd.exe /c copy /y C:\planted.exe "
                       r"C:\Faults\DroVan\EventPost.exe")


def expect_overwrite_refused(p):
    # EventPost.exe is held sharing reading only from its check to its start: the
    # racer's copy is refused and the payload's own program runs (a planted run
    # would be a journal entry no rule admits).
    s = base(p, client=False)
    s.file(PLANTED, machine.PRESENT)
    s.fired = [("at", 2, "run-checked")]
    return s


def overwrite_in_place(relative, planted):
    """A host program writing its own bytes into the installer's file, in place
    (the same file, new contents): Wine does not stop it as Windows would."""
    def act(p):
        with open(os.path.join(p.rig.build, "tools", "payload", planted), "rb") as f:
            data = f.read()
        with open(p.unix(D + "\\" + relative), "r+b") as f:
            f.write(data)
            f.truncate()
    return act


def expect_overwritten_in_place(p):
    # The event program, started suspended, is read again through the held handle
    # before it is resumed: its new bytes are found and it ends before its first
    # instruction (a planted run would be a journal entry no rule admits). The file
    # keeps its identity (same file, same size: the end check does not read bytes).
    s = machine.without_payload(base(p, client=False), D, "EventPost.exe")
    s.rule("event /0 install", product.is_any_event(0), 0)
    s.journal_order = ["startinstall"]
    s.file(r"C:\Windows\install.log", ("lines", [rf"not as written, not used: {D}\EventPost.exe"]))
    s.fired = [("at", 2, "run-checked")]
    return s


OVERWRITE_ENV = faults(f"at|run-checked|2|handshake:{HANDSHAKE}")

FAULT_ROWS = [
    Scenario("a read of the installer's own file fails mid-file: the file is written whole",
             ARGS5, expect_read_fails_mid_file, installer=FAULTS_INSTALLER,
             action=read_fails_mid_file),
    Scenario("the create after the rename aside fails: the old file is back, exit 4", ARGS5,
             expect_create_after_aside_fails, installer=FAULTS_INSTALLER,
             env=faults(f"create|2|{DISK_FULL}|*\\dvcore.dll"),
             setup=[plant(write_file(ASIDE, ASIDE_OLD))]),
    Scenario("a write of uninstall.dat fails halfway: no cut uninstall.dat, exit 4", ARGS5,
             lambda p: uninstall_data_not_written(p, DISK_FULL, "write"),
             installer=FAULTS_INSTALLER, env=faults(f"write|1|{DISK_FULL}|*\\uninstall.dat")),
    Scenario("the flush of uninstall.dat fails: no uninstall.dat, exit 4", ARGS5,
             lambda p: uninstall_data_not_written(p, IO_DEVICE, "flush"),
             installer=FAULTS_INSTALLER, env=faults(f"flush|1|{IO_DEVICE}|*\\uninstall.dat")),
    Scenario("a program in the prefix overwrites EventPost.exe after its check: refused",
             ARGS5, expect_overwrite_refused, installer=FAULTS_INSTALLER,
             env=faults(f"at|run-checked|2|{OVERWRITE_EVENTPOST}"),
             setup=[copy_in(os.path.join("tools", "payload", "planted.exe"), PLANTED)]),
    Scenario("a host program overwrites EventPost.exe in place after its check: never resumed",
             ARGS5, expect_overwritten_in_place, installer=FAULTS_INSTALLER, env=OVERWRITE_ENV,
             action=handshaking(ARGS5, OVERWRITE_ENV, overwrite_in_place("EventPost.exe",
                                                                          "planted.exe"))),
]

# --- how a run ends: the outcome table in the silent forms ---------------------------

ARGS5_CLIENT = ["/s", "x", D, "1"]


def payload_written_at(build, rel):
    """The passing of the point "payload-written" that follows rel's write, on an
    empty target where every file before it is written."""
    return product.payload_index(build, rel) + 1


def delete_when_written(rel, pattern):
    """The action: a program in the prefix deletes pattern (in every folder) the
    moment rel (None: the last payload file) has been written, as a scanner or a
    second user might; the client is asked for."""
    def action(p, ctx, program):
        n = payload_written_at(ctx.build, rel or product.payload(ctx.build)[-1][0])
        command = rf"C:\windows\system32\cmd.exe /c del /s /q {pattern}"
        return p.wine(program, ARGS5_CLIENT, faults(f"at|payload-written|{n}|{command}"))
    return action


def expect_client_deleted(p):
    # "Complete" is what stands at the end: drovan.exe is gone, so the product
    # has no maker key and no client links, install.log says so, and the client
    # that was asked for is not started.
    s = incomplete(p, [], gone=["drovan.exe"])
    s.fired = [("at", payload_written_at(p.rig.build, "drovan.exe"), "payload-written")]
    return s


def expect_libraries_deleted(p):
    last = product.payload(p.rig.build)[-1][0]
    dlls = [rel for rel, _, _ in product.payload(p.rig.build) if rel.lower().endswith(".dll")]
    s = incomplete(p, [], gone=dlls)
    # The client was written by this run and is still that file: it starts.
    s.rule("client drovan.exe", product.is_client(D), 1)
    s.fired = [("at", payload_written_at(p.rig.build, last), "payload-written")]
    return s


def expect_incomplete_client_started(p):
    # A file held open elsewhere could not be replaced; the client this run wrote
    # is there as written, and the run asked for it: it starts, and the run says
    # the install is incomplete.
    s = incomplete(p, [("dvcore.dll", 32)], present=["dvcore.dll"])
    s.file(D + r"\dvcore.dll", b"locked by another program")
    s.rule("client drovan.exe", product.is_client(D), 1)
    return s


def expect_held_client_not_started(p):
    # The earlier client is held: this run did not write it, so it does not start it.
    s = expect_held_client(p)
    s.rule("client drovan.exe", product.is_client(D), 0)
    return s


def expect_dat_folder(p):
    # A folder stands where uninstall.dat belongs: without its uninstall data the
    # product cannot be removed, so the install is incomplete.
    s = base(p, client=False)
    s.exit = machine.ExitCode.kPayloadIncomplete
    s.file(D + r"\uninstall.dat", ("dir",))
    s.file(r"C:\Windows\install.log", product.install_log(D, failure=5, existed=True))
    return s


OUTCOME_ROWS = [
    Scenario("drovan.exe deleted right after it was written: exit 4, no client though asked",
             ARGS5_CLIENT, expect_client_deleted, installer=FAULTS_INSTALLER,
             action=delete_when_written("drovan.exe", r"C:\Faults\DroVan\drovan.exe")),
    Scenario("every library deleted after the last file: exit 4, each named, the client starts",
             ARGS5_CLIENT, expect_libraries_deleted, installer=FAULTS_INSTALLER,
             action=delete_when_written(None, r"C:\Faults\DroVan\*.dll")),
    Scenario("a payload file held open, the client asked for: exit 4, the client starts",
             ARGS5_CLIENT, expect_incomplete_client_started,
             setup=[plant(write_file(D + r"\dvcore.dll", b"locked by another program")),
                    hold_open(D + r"\dvcore.dll")]),
    Scenario("the earlier client held open, the client asked for: exit 4, not started",
             ARGS5_CLIENT, expect_held_client_not_started,
             setup=[earlier_install(ARGS5), hold_open(D + r"\drovan.exe")]),
    Scenario("a folder where uninstall.dat belongs: exit 4", ARGS5, expect_dat_folder,
             setup=[plant(("mkdir", D + r"\uninstall.dat\x"))]),
]

# --- the directory and the folders above it stay where they were judged ----------------

MOVED = r"C:\Faults\Moved"
MOVED_UP = r"C:\Faults2"
# Win32 programs in the prefix, as a second local user would run them, moving the
# directory and then a folder above it away while the install writes there.
MOVE_TARGET = rf"C:\windows\system32\cmd.exe /c move {D} {MOVED}"
MOVE_ANCESTOR = rf"C:\windows\system32\cmd.exe /c move C:\Faults {MOVED_UP}"


def expect_pinned(p):
    # Both moves are refused: the directory and every folder above it are held
    # without sharing deletion from the worker's judgement to its end, so the
    # install lands, whole, where it was judged.
    s = base(p, client=False)
    s.file(MOVED, ABSENT)
    s.file(MOVED_UP, ABSENT)
    s.fired = [("at", 1, "payload-written"), ("at", 2, "payload-written")]
    return s


PIN_ROWS = [
    Scenario("a program in the prefix moves the directory, then a folder above it: refused",
             ARGS5, expect_pinned, installer=FAULTS_INSTALLER,
             env=faults(f"at|payload-written|1|{MOVE_TARGET}",
                        f"at|payload-written|2|{MOVE_ANCESTOR}")),
]

SCENARIOS = [
    Scenario("locked and read-only files stay, the rest installs, exit 4", ARGS5, expect_unwritable,
             setup=[plant(write_file(LOCKED, b"locked by another program"),
                          write_file(READONLY, b"read-only old tool"),
                          write_file(READONLY_REMOVAL, b"read-only old uninstaller"),
                          write_file(READONLY_IN_CONFIG, b"read-only setting")),
                    read_only(READONLY, READONLY_REMOVAL, READONLY_IN_CONFIG),
                    hold_open(LOCKED)]),
    Scenario("reinstall while the client is held open: registered, linked, exit 4", ARGS5,
             expect_held_client, setup=[earlier_install(ARGS5), hold_open(D + r"\drovan.exe")]),
    Scenario("a payload file held by an indexer that allows deletion is replaced", ARGS5,
             expect_scanned, setup=[plant(write_file(SCANNED, b"old bytes, held by an indexer")),
                                    hold_open(SCANNED, sharing_delete=True)]),
    Scenario("a library in use renamed aside and replaced: gone after the next install", ARGS5,
             expect_aside_removed, action=replaced_in_use_then_again,
             setup=[plant(write_file(IN_USE, b"the library the running client loaded")),
                    hold_open(IN_USE, mapped=True)]),
    Scenario("neither client nor uninstaller written: no entry, no client links", ARGS5,
             expect_uninstaller_and_client_missing,
             setup=[plant(("mkdir", D + r"\drovan.exe"), ("mkdir", D + r"\Uninstall.exe"))]),
    Scenario("a target below a file: nothing registered, no link, exit 4",
             ["/s", "x", D + r"\sub", "0"], expect_target_is_file,
             setup=[plant(write_file(D, b"a file, not a folder"))]),
    Scenario("hanging reporter and event program cost 1 s and 3 s", ["/s", "x", D],
             expect_hanging_programs, env={"DVINSTALL_EVENTPOST_SLEEP_MS": "20000",
                                           "DVINSTALL_REPORTER_SLEEP_MS": "20000"}),
    Scenario("a file where a payload directory belongs", ARGS5, expect_file_for_dir,
             setup=[plant(write_file(D + r"\config", b"a file named config"))]),
    Scenario("event program that could not be written is skipped", ARGS5,
             expect_missing_event, setup=[plant(("mkdir", D + r"\eventpost.exe"))]),
    Scenario("install.log cannot be opened: registration and uninstall data still written",
             ARGS5, expect_no_log, setup=[plant(("mkdir", r"C:\Windows\install.log"))]),
    Scenario("read-only uninstall.dat: install.log says so, the rest installs, exit 4", ARGS5,
             expect_readonly_dat,
             setup=[plant(write_file(D + r"\uninstall.dat", OLD_DAT)),
                    read_only(D + r"\uninstall.dat")]),
] + FAULT_ROWS + OUTCOME_ROWS + PIN_ROWS

if __name__ == "__main__":
    sys.exit(machine.main("failures during the install", SCENARIOS))
